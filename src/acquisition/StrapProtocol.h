#pragma once
// What Bluetooth chest straps send: the standard Heart Rate Measurement (heart rate and RR
// intervals in 1/1024 s), the battery level, and the ECG data frames of the straps that stream
// their raw signal through the manufacturer's measurement-data service. Decoding only: no
// Bluetooth here, so everything is tested on byte strings.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Characteristics and services in their 36-character lower-case form.
namespace StrapUuid {
inline constexpr std::string_view HeartRateService = "0000180d-0000-1000-8000-00805f9b34fb";
inline constexpr std::string_view HeartRateMeasurement = "00002a37-0000-1000-8000-00805f9b34fb";
inline constexpr std::string_view BatteryService = "0000180f-0000-1000-8000-00805f9b34fb";
inline constexpr std::string_view BatteryLevel = "00002a19-0000-1000-8000-00805f9b34fb";
inline constexpr std::string_view EcgService = "fb005c80-02e7-f387-1cad-8acd2d8df0c8";
inline constexpr std::string_view EcgControlPoint = "fb005c81-02e7-f387-1cad-8acd2d8df0c8";
inline constexpr std::string_view EcgData = "fb005c82-02e7-f387-1cad-8acd2d8df0c8";
} // namespace StrapUuid

// Samples per second of the ECG stream the start command asks for.
inline constexpr int StrapEcgSampleRate = 130;
// RR values of the Heart Rate Measurement count in 1/1024 s.
inline constexpr double StrapRRUnit = 1.0 / 1024;

// One Heart Rate Measurement notification.
struct THeartRateMeasurement {
  int HeartRate = 0; // beats per minute, as the strap counts them
  // Sensor contact: whether the strap reports it at all, and then whether the skin is touched.
  bool ContactSupported = false;
  bool ContactDetected = false;
  std::optional<int> EnergyExpended; // kJ since the strap's last reset
  // The intervals that ended since the previous notification, in 1/1024 s, oldest first.
  std::vector<std::uint16_t> RR;
};

// One ECG data notification, uncompressed.
struct TStrapEcgFrame {
  std::uint64_t TimestampNs = 0;     // strap clock at the frame's last sample
  std::vector<std::int32_t> Samples; // µV, oldest first
};

// Decoders: the value, or nothing with Error set to a Russian reason.
std::optional<THeartRateMeasurement> ParseHeartRateMeasurement(std::span<const std::uint8_t> Bytes,
                                                               std::string& Error);
std::optional<TStrapEcgFrame> ParseStrapEcgFrame(std::span<const std::uint8_t> Bytes,
                                                 std::string& Error);
// Percent 0…100.
std::optional<int> ParseBatteryLevel(std::span<const std::uint8_t> Bytes, std::string& Error);

// The control-point commands that start the ECG stream at 130 samples/s and stop it.
std::vector<std::uint8_t> StrapEcgStartCommand();
std::vector<std::uint8_t> StrapEcgStopCommand();

// "02a0ff" ↔ bytes; the hex form of a capture file (either case, no separators).
std::string HexText(std::span<const std::uint8_t> Bytes);
std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view Hex);
