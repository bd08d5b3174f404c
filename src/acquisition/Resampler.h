#pragma once
// Sample-rate conversion of a signal to another rate (an imported ECG, or a chest strap's
// stream, to the recording's 512 samples/s), with soxr at its high-quality setting: a
// linear-phase filter whose delay soxr takes out, so the output's first sample lies at the
// input's first sample's time.
//
// Output sample k stands for the time k / OutputRate from the first input sample. For n
// input samples there are exactly OutputCountFor(n) output samples: every output time
// before the input's end, n / InputRate.
#include <cstddef>
#include <cstdint>
#include <vector>

// Output samples for InputCount input samples: ceil(InputCount × OutputRate / InputRate).
std::int64_t OutputCountFor(std::int64_t InputCount, double InputRate, double OutputRate);

// The rates soxr is given: from 1 sample/s up to a million, and an output rate within
// 1 : 4096 of the input rate either way.
bool ResampleRatesUsable(double InputRate, double OutputRate);

// A stream: push blocks as they come, flush once at the end. Memory stays that of the filter
// and of one block, whatever the stream's length.
class TResampler {
public:
  // Rates in samples/s. Throws std::invalid_argument on rates ResampleRatesUsable refuses,
  // std::runtime_error when soxr cannot be set up.
  TResampler(double InputRate, double OutputRate);
  ~TResampler();
  TResampler(const TResampler&) = delete;
  TResampler& operator=(const TResampler&) = delete;

  // Takes Count input samples and appends to Out the output samples that are ready.
  void Push(const float* In, std::size_t Count, std::vector<float>& Out);
  // The end of the input: appends the rest, so that the stream has given exactly
  // OutputCountFor(pushed input) samples. Nothing may be pushed after it.
  void Flush(std::vector<float>& Out);

  std::int64_t InputCount() const { return FIn; }
  std::int64_t OutputCount() const { return FOut; }

private:
  // Appends soxr's output for In (nullptr: the end), holding back what lies past the
  // output count of the input so far.
  void Run(const float* In, std::size_t Count, std::vector<float>& Out);

  double FInputRate, FOutputRate;
  void* FSoxr = nullptr; // soxr_t; nullptr when the rates are equal (samples pass through)
  std::int64_t FIn = 0, FOut = 0;
  bool FFlushed = false;
  float FLast = 0; // the latest output sample, repeated should soxr end a sample short
};

// The whole of Samples at once.
std::vector<float> Resample(const float* Samples, std::size_t Count, double InputRate,
                            double OutputRate);
