#pragma once
// Power (or amplitude) spectrum of equally spaced samples: a discrete Fourier transform
// evaluated by direct summation, optionally after a periodic Hann window scaled by 1.633
// (~sqrt(8/3)) to restore the energy the window removes. No FFT, no padding, no resampling.
//
// Precision: the angle step, every bin's angle, every argument j * angle and the running
// sums are 32-bit floats, rounded as they are stored; cosine and sine are taken at full
// (double) precision of those rounded arguments, and every other step is done in double and
// rounded to float when stored. The summation order is the plain one (j = 0 .. N - 1 per bin),
// so the result does not depend on how the loops are arranged internally.
//
// Bins are summed side by side in vector lanes, with the widest instruction set the processor
// has; large transforms share their bins out over a pool of threads. Neither changes a bit.
#include <vector>

class TWorkerPool;

// Fast: the bins shared out over the threads of a pool, as far as the work keeps them busy.
// Plain: the same evaluation on the calling thread alone.
// Baseline: on the calling thread with the plain x86-64 instruction set (no AVX, no fused
//   multiply-add), whatever the processor has.
// All three give the same floats, bit for bit; Plain and Baseline are kept for the checks.
enum class TFourierEvaluation { Fast, Plain, Baseline };

// Fast evaluation gives each thread about this many (bin, sample) pairs at least: below twice
// as many, the transform stays on the calling thread (waking another costs more than it saves).
inline constexpr long long FourierWorkPerThread = 1 << 15;

// Data: the N samples; overwritten by the windowed samples when Window == 1.
// Spectrum: receives M = N div 2 values, bin k standing for the frequency
//   k / (N * sample spacing); powers in (unit of Data)^2, or amplitudes when Amplitude.
//   Bin 0 is halved in both modes.
// Window: the Hann window is applied only when it equals 1.
// Pool: the threads of the Fast evaluation; null for the program's pool (TWorkerPool::Shared).
// Returns M. For N < 2 (or a null array) nothing is read or written and 0 is returned.
int FourierSpectrum(float* Data, float* Spectrum, int N, bool Amplitude, int Window,
                    TFourierEvaluation How = TFourierEvaluation::Fast, TWorkerPool* Pool = nullptr);

// The same on a vector; returns the M values.
std::vector<float> FourierSpectrum(std::vector<float>& Data, bool Amplitude, int Window,
                                   TFourierEvaluation How = TFourierEvaluation::Fast,
                                   TWorkerPool* Pool = nullptr);
