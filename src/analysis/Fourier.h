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
// Large transforms are shared between two threads, each summing its own bins.
#include <vector>

// Fast: samples outside, bins inside in vector lanes, large transforms on two threads.
// Plain: one thread, bin after bin; the same floats, bit for bit (kept for the checks).
enum class TFourierEvaluation { Fast, Plain };

// Data: the N samples; overwritten by the windowed samples when Window == 1.
// Spectrum: receives M = N div 2 values, bin k standing for the frequency
//   k / (N * sample spacing); powers in (unit of Data)^2, or amplitudes when Amplitude.
//   Bin 0 is halved in both modes.
// Window: the Hann window is applied only when it equals 1.
// Returns M. For N < 2 (or a null array) nothing is read or written and 0 is returned.
int FourierSpectrum(float* Data, float* Spectrum, int N, bool Amplitude, int Window,
                    TFourierEvaluation How = TFourierEvaluation::Fast);

// The same on a vector; returns the M values.
std::vector<float> FourierSpectrum(std::vector<float>& Data, bool Amplitude, int Window,
                                   TFourierEvaluation How = TFourierEvaluation::Fast);
