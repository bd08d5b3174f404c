#include "acquisition/RecordingFilters.h"

namespace {

TdspIIRFilterParams Butterworth(TdspIIRFilterResponse Response, int Order, long double F1,
                                long double F2, long double SampleRate) {
  TdspIIRFilterParams P;
  P.Kind = fkButterworth;
  P.Response = Response;
  P.Order = Order;
  P.Frequency1 = F1;
  P.Frequency2 = F2;
  P.SampleRate = SampleRate;
  return P;
}

} // namespace

void TRecordingFilters::Reset() {
  dspIIRFilter1.Reset();
  dspIIRFilter2.Reset();
  dspIIRFilter3.Reset();
}

void TRecordingFilters::SetSampleRate(float SampleRate) {
  dspIIRFilter1.SetSampleRate(SampleRate);
  dspIIRFilter2.SetSampleRate(SampleRate);
  dspIIRFilter3.SetSampleRate(SampleRate);
}

TRecordingFilters MakeRecordingFilters(float SampleRate) {
  return {TdspIIRFilter(Butterworth(ftBandstop, 2, 44, 56, SampleRate)),
          TdspIIRFilter(Butterworth(ftHighpass, 1, 0.2L, 0.2L, SampleRate)),
          TdspIIRFilter(Butterworth(ftLowpass, 4, 36, 36, SampleRate))};
}
