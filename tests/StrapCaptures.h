#pragma once
// Captures of chest straps made by hand from the published notification layouts: a heart-rate
// strap's RR values, and an ECG strap's frames of a simple ECG.
#include "acquisition/StrapProtocol.h"

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// RR values of 1/1024 s, two or three a notification, each sent as its last beat ends.
inline std::string HeartRateCapture(const std::vector<int>& RR) {
  std::string C = "# heart-rate strap\n";
  double T = 0;
  for (std::size_t i = 0; i < RR.size();) {
    std::vector<std::uint8_t> B{0x16, 75}; // 8-bit rate, contact, RR values
    for (std::size_t k = 0; k < 2 + i % 2 && i < RR.size(); ++k, ++i) {
      T += RR[i] / 1024.0;
      B.push_back(static_cast<std::uint8_t>(RR[i] & 0xFF));
      B.push_back(static_cast<std::uint8_t>(RR[i] >> 8));
    }
    std::ostringstream L;
    L << T + 0.05 << ' ' << StrapUuid::HeartRateMeasurement << ' ' << HexText(B) << '\n';
    C += L.str();
  }
  return C;
}

// Seconds of a 130-samples/s ECG: a narrow R wave every 0.8 s (the first at 0.4 s) and a T
// wave after it, in frames of 73 samples stamped with their last sample's time. The frames
// numbered in Lost never arrive; a disconnect line comes before frame DisconnectAt and a
// connect line with it (−1: none).
inline std::string EcgStrapCapture(double Seconds, const std::set<int>& Lost = {},
                                   int DisconnectAt = -1, int ConnectAt = -1) {
  std::string C = "# ECG strap\n";
  std::vector<int> Frame;
  for (int n = 0; n < Seconds * 130; ++n) {
    const double T = n / 130.0, Phase = std::fmod(T, 0.8);
    const double V = 1200 * std::exp(-std::pow((Phase - 0.4) / 0.012, 2)) +
                     250 * std::exp(-std::pow((Phase - 0.65) / 0.05, 2));
    Frame.push_back(static_cast<int>(std::lround(V)));
    if (Frame.size() < 73)
      continue;
    const int Number = n / 73;
    std::ostringstream L;
    if (Number == DisconnectAt)
      L << T << " disconnect\n";
    if (Number == ConnectAt)
      L << T << " connect\n";
    std::vector<std::uint8_t> B{0};
    const auto Ns = static_cast<std::uint64_t>(1e12 + n * 1e9 / 130);
    for (int i = 0; i < 8; ++i)
      B.push_back(static_cast<std::uint8_t>(Ns >> (8 * i)));
    B.push_back(0);
    for (const int S : Frame)
      for (int i = 0; i < 3; ++i)
        B.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(S) >> (8 * i)));
    if (!Lost.count(Number) && !(DisconnectAt >= 0 && Number >= DisconnectAt && Number < ConnectAt))
      L << T + 0.02 << ' ' << StrapUuid::EcgData << ' ' << HexText(B) << '\n';
    C += L.str();
    Frame.clear();
  }
  return C;
}
