/*
 * Decodes the byte payloads of a chest strap's notifications, builds the commands that start and
 * stop its ECG stream, and converts between bytes and hex text. Each parser checks the length
 * before it reads and returns either a value or nothing with Error filled in. No state is kept
 * between calls, so the order of calls does not matter here.
 */
#include "acquisition/StrapProtocol.h"

namespace {

// Low byte first: 82 00 gives 130. There is no bounds check, so the caller must know that At + 1
// lies inside B.
std::uint16_t U16(std::span<const std::uint8_t> B, std::size_t At) {
  return static_cast<std::uint16_t>(B[At] | (B[At + 1] << 8));
}

} // namespace

// At moves past each optional field in turn, and the flags decide which fields are there. For 10
// 3c 00 04 the rate is 60 and the one RR value is 0x0400 = 1024, which is 1 s.
std::optional<THeartRateMeasurement> ParseHeartRateMeasurement(std::span<const std::uint8_t> Bytes,
                                                               std::string& Error) {
  // Flags: bit 0 a 16-bit heart rate, bits 1–2 the contact status (bit 2: supported, bit 1:
  // touched), bit 3 the energy expended present, bit 4 RR intervals present.
  if (Bytes.empty()) {
    Error = "пустое измерение пульса";
    return std::nullopt;
  }
  const std::uint8_t Flags = Bytes[0];
  THeartRateMeasurement M;
  std::size_t At = 1;
  const std::size_t RateSize = (Flags & 0x01) ? 2 : 1;
  if (Bytes.size() < At + RateSize) {
    Error = "измерение пульса обрывается на значении пульса";
    return std::nullopt;
  }
  M.HeartRate = RateSize == 2 ? U16(Bytes, At) : Bytes[At];
  At += RateSize;
  M.ContactSupported = (Flags & 0x04) != 0;
  // The touched bit counts only when the strap reports contact at all.
  M.ContactDetected = M.ContactSupported && (Flags & 0x02) != 0;
  if (Flags & 0x08) {
    if (Bytes.size() < At + 2) {
      Error = "измерение пульса обрывается на затраченной энергии";
      return std::nullopt;
    }
    M.EnergyExpended = U16(Bytes, At);
    At += 2;
  }
  if (Flags & 0x10) {
    // The earlier length checks keep At within the size, so this unsigned subtraction cannot wrap.
    // The flag with no bytes after it is accepted and leaves RR empty.
    if ((Bytes.size() - At) % 2 != 0) {
      Error = "RR-интервалы измерения пульса неполные (нечётное число байтов)";
      return std::nullopt;
    }
    for (; At < Bytes.size(); At += 2)
      M.RR.push_back(U16(Bytes, At));
  } else if (At != Bytes.size()) {
    Error = "лишние байты в измерении пульса без RR-интервалов";
    return std::nullopt;
  }
  return M;
}

std::optional<TStrapEcgFrame> ParseStrapEcgFrame(std::span<const std::uint8_t> Bytes,
                                                 std::string& Error) {
  // Byte 0 the measurement type (0: ECG), bytes 1–8 the timestamp, byte 9 the frame type,
  // then the samples.
  constexpr std::size_t HeaderSize = 10;
  if (Bytes.size() < HeaderSize) {
    Error = "кадр ЭКГ короче заголовка (" + std::to_string(Bytes.size()) + " байт)";
    return std::nullopt;
  }
  if (Bytes[0] != 0) {
    Error = "кадр не ЭКГ (тип измерения " + std::to_string(Bytes[0]) + ")";
    return std::nullopt;
  }
  const std::uint8_t FrameType = Bytes[9];
  if (FrameType & 0x80) {
    Error = "сжатый кадр ЭКГ не поддерживается";
    return std::nullopt;
  }
  if (FrameType != 0) {
    Error = "неизвестный тип кадра ЭКГ " + std::to_string(FrameType);
    return std::nullopt;
  }
  // A frame of just the header passes and gives no samples.
  if ((Bytes.size() - HeaderSize) % 3 != 0) {
    Error = "кадр ЭКГ обрывается посреди отсчёта";
    return std::nullopt;
  }
  TStrapEcgFrame F;
  // The timestamp is assembled low byte first, and the OR relies on TimestampNs starting at zero.
  for (int i = 0; i < 8; ++i)
    F.TimestampNs |= static_cast<std::uint64_t>(Bytes[1 + i]) << (8 * i);
  F.Samples.reserve((Bytes.size() - HeaderSize) / 3);
  for (std::size_t At = HeaderSize; At < Bytes.size(); At += 3) {
    // Three bytes, low first: 9c ff ff gives 0xffff9c, which the sign extension turns into -100.
    std::uint32_t V = Bytes[At] | (Bytes[At + 1] << 8) | (Bytes[At + 2] << 16);
    if (V & 0x800000)
      V |= 0xFF000000u; // sign of the 24-bit value
    F.Samples.push_back(static_cast<std::int32_t>(V));
  }
  return F;
}

std::optional<int> ParseBatteryLevel(std::span<const std::uint8_t> Bytes, std::string& Error) {
  if (Bytes.size() != 1 || Bytes[0] > 100) {
    Error = "неверный уровень заряда батареи";
    return std::nullopt;
  }
  return Bytes[0];
}

// The rate bytes 82 00 must agree with StrapEcgSampleRate; change both together.
std::vector<std::uint8_t> StrapEcgStartCommand() {
  // Start (2) the ECG (0): setting 0 (sample rate), one value, 130 (0x0082); setting 1
  // (resolution), one value, 14 bits.
  return {0x02, 0x00, 0x00, 0x01, 0x82, 0x00, 0x01, 0x01, 0x0e, 0x00};
}

std::vector<std::uint8_t> StrapEcgStopCommand() {
  return {0x03, 0x00};
}

std::string HexText(std::span<const std::uint8_t> Bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string S;
  S.reserve(Bytes.size() * 2);
  for (const std::uint8_t B : Bytes) {
    S += Digits[B >> 4];
    S += Digits[B & 15];
  }
  return S;
}

// An empty text gives an empty vector, not a failure. Rejecting odd lengths first keeps Hex[i + 1]
// in range.
std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view Hex) {
  if (Hex.size() % 2 != 0)
    return std::nullopt;
  auto Nibble = [](char C) -> int {
    if (C >= '0' && C <= '9')
      return C - '0';
    if (C >= 'a' && C <= 'f')
      return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
      return C - 'A' + 10;
    return -1;
  };
  std::vector<std::uint8_t> Bytes;
  Bytes.reserve(Hex.size() / 2);
  for (std::size_t i = 0; i < Hex.size(); i += 2) {
    const int Hi = Nibble(Hex[i]), Lo = Nibble(Hex[i + 1]);
    if (Hi < 0 || Lo < 0)
      return std::nullopt;
    Bytes.push_back(static_cast<std::uint8_t>(Hi * 16 + Lo));
  }
  return Bytes;
}
