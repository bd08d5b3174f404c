/*
 * Converts a stream of float samples from one rate to another through soxr and keeps the output
 * length tied to the input length. Push cuts its input into chunks and counts each in FIn before
 * Run feeds it to soxr; Run appends what comes out, up to the count OutputCountFor gives for FIn.
 * Flush drains the filter and fills any shortfall, so it must come last, and once. With equal
 * rates there is no soxr handle and samples are copied straight through. Resample runs the same
 * path over a whole array.
 */
#include "acquisition/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr double kMinRate = 1;       // samples/s
constexpr double kMaxRate = 1e6;     // samples/s
constexpr double kMaxRatio = 4096;   // either way
// Bounds the temporary buffer in Run: at 360 → 512 a full chunk needs 11651 + 1024 floats.
constexpr std::size_t kChunk = 8192; // input samples handed to soxr at a time

soxr_t Handle(void* P) {
  return static_cast<soxr_t>(P);
}

} // namespace

std::int64_t OutputCountFor(std::int64_t InputCount, double InputRate, double OutputRate) {
  if (InputCount <= 0)
    return 0;
  if (InputRate == OutputRate)
    return InputCount;
  // The small allowance keeps an exact product (360 → 512 for a multiple of 45 samples)
  // from rounding up past itself.
  const double Exact = static_cast<double>(InputCount) * OutputRate / InputRate;
  // Rounds up, since a started output interval still has its sample: 100 samples at 360 → 512 give
  // 142.2, so 143. The allowance grows with the product because rounding error does too.
  return static_cast<std::int64_t>(std::ceil(Exact - 1e-9 * std::max(1.0, Exact)));
}

bool ResampleRatesUsable(double InputRate, double OutputRate) {
  auto Usable = [](double R) { return std::isfinite(R) && R >= kMinRate && R <= kMaxRate; };
  if (!Usable(InputRate) || !Usable(OutputRate))
    return false;
  // Two rates can each be in range and still be refused together: 1 → 5000 exceeds the ratio
  // limit.
  const double Ratio = OutputRate / InputRate;
  return Ratio <= kMaxRatio && Ratio >= 1 / kMaxRatio;
}

TResampler::TResampler(double InputRate, double OutputRate)
    : FInputRate(InputRate), FOutputRate(OutputRate) {
  if (!ResampleRatesUsable(InputRate, OutputRate))
    throw std::invalid_argument("unusable sample rates for resampling");
  if (InputRate == OutputRate)
    return;
  soxr_error_t Error = nullptr;
  const soxr_io_spec_t Io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t Quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t Runtime = soxr_runtime_spec(1); // one thread: callers run several
  FSoxr = soxr_create(InputRate, OutputRate, 1, &Error, &Io, &Quality, &Runtime);
  if (Error || !FSoxr) {
    // The destructor does not run when a constructor throws, so the handle is freed here.
    if (FSoxr)
      soxr_delete(Handle(FSoxr));
    throw std::runtime_error(std::string("soxr: ") + (Error ? Error : "cannot be set up"));
  }
}

TResampler::~TResampler() {
  if (FSoxr)
    soxr_delete(Handle(FSoxr));
}

void TResampler::Run(const float* In, std::size_t Count, std::vector<float>& Out) {
  // FIn must already include this block, or the limit would cut off samples that belong to it.
  const std::int64_t Allowed = OutputCountFor(FIn, FInputRate, FOutputRate);
  // soxr gives at most about ratio × input per call, plus what its filter held.
  const std::size_t Room =
      static_cast<std::size_t>(std::ceil(static_cast<double>(Count) * FOutputRate / FInputRate)) +
      1024;
  std::vector<float> Buffer(Room);
  std::size_t Offset = 0;
  for (;;) {
    std::size_t Used = 0, Made = 0;
    const soxr_error_t Error =
        soxr_process(Handle(FSoxr), In ? In + Offset : nullptr, In ? Count - Offset : 0, &Used,
                     Buffer.data(), Buffer.size(), &Made);
    if (Error)
      throw std::runtime_error(std::string("soxr: ") + Error);
    Offset += Used;
    const std::int64_t Keep = std::min<std::int64_t>(static_cast<std::int64_t>(Made),
                                                     std::max<std::int64_t>(0, Allowed - FOut));
    Out.insert(Out.end(), Buffer.begin(), Buffer.begin() + Keep);
    FOut += Keep;
    if (Keep > 0)
      FLast = Out.back();
    // Input left over, or a full buffer (more may be waiting): go on; else done.
    if (In ? Offset < Count : Made == Buffer.size())
      continue;
    // At the end of input a partly filled buffer does not prove the filter empty, so soxr is asked
    // again until it makes nothing.
    if (In || Made == 0)
      break;
  }
}

void TResampler::Push(const float* In, std::size_t Count, std::vector<float>& Out) {
  if (FFlushed)
    throw std::logic_error("TResampler::Push after Flush");
  if (!FSoxr) {
    Out.insert(Out.end(), In, In + Count);
    FIn += static_cast<std::int64_t>(Count);
    FOut = FIn;
    return;
  }
  for (std::size_t Done = 0; Done < Count;) {
    const std::size_t N = std::min(kChunk, Count - Done);
    FIn += static_cast<std::int64_t>(N);
    Run(In + Done, N, Out);
    Done += N;
  }
}

void TResampler::Flush(std::vector<float>& Out) {
  if (FFlushed)
    return;
  FFlushed = true;
  if (!FSoxr)
    return;
  Run(nullptr, 0, Out);
  const std::int64_t Wanted = OutputCountFor(FIn, FInputRate, FOutputRate);
  // FLast is still 0 if soxr gave no sample at all, so the padding is then zeros.
  for (; FOut < Wanted; ++FOut)
    Out.push_back(FLast);
}

std::vector<float> Resample(const float* Samples, std::size_t Count, double InputRate,
                            double OutputRate) {
  std::vector<float> Out;
  Out.reserve(static_cast<std::size_t>(
      OutputCountFor(static_cast<std::int64_t>(Count), InputRate, OutputRate)));
  TResampler R(InputRate, OutputRate);
  R.Push(Samples, Count, Out);
  R.Flush(Out);
  return Out;
}
