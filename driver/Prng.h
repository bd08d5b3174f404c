#pragma once
// xoshiro256** (Blackman and Vigna 2018) seeded through SplitMix64. Our own generator and our
// own Gaussian transform, so a seed gives the same stream with any compiler or library.
#include <cmath>
#include <cstdint>
#include <numbers>

namespace hrvlink {

inline std::uint64_t SplitMix64(std::uint64_t& State) {
  std::uint64_t Z = (State += 0x9E3779B97F4A7C15ull);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  return Z ^ (Z >> 31);
}

class TPrng {
public:
  // Stream separates independent uses of one seed (noise, rhythm, faults ...), so switching
  // one feature on or off never changes the numbers another feature draws.
  TPrng(std::uint64_t Seed, std::uint64_t Stream) {
    std::uint64_t State = Seed ^ (Stream * 0xD1B54A32D192ED03ull);
    for (auto& Word : FState)
      Word = SplitMix64(State);
  }

  std::uint64_t Next() {
    const std::uint64_t Result = Rotl(FState[1] * 5, 7) * 9;
    const std::uint64_t T = FState[1] << 17;
    FState[2] ^= FState[0];
    FState[3] ^= FState[1];
    FState[1] ^= FState[2];
    FState[0] ^= FState[3];
    FState[2] ^= T;
    FState[3] = Rotl(FState[3], 45);
    return Result;
  }

  // Uniform in [0, 1), 53 random bits.
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Uniform(double Low, double High) { return Low + (High - Low) * Uniform(); }

  // Standard normal (Box-Muller; the second value of each pair is kept for the next call).
  double Gauss() {
    if (FHasSpare) {
      FHasSpare = false;
      return FSpare;
    }
    const double R = std::sqrt(-2.0 * std::log(1.0 - Uniform())); // 1 - U is never 0
    const double Phi = 2.0 * std::numbers::pi * Uniform();
    FSpare = R * std::sin(Phi);
    FHasSpare = true;
    return R * std::cos(Phi);
  }

private:
  static std::uint64_t Rotl(std::uint64_t X, int K) { return (X << K) | (X >> (64 - K)); }

  std::uint64_t FState[4];
  double FSpare = 0;
  bool FHasSpare = false;
};

} // namespace hrvlink
