#include "results/VLFLimits.h"

double AnalysedSeconds(const THRVResult& HRV) {
  double Ms = 0;
  for (float L : HRV.Intervals)
    Ms += L;
  return Ms / 1000;
}

bool VLFNotAssessed(const THRVResult& HRV) {
  return HRV.Valid && AnalysedSeconds(HRV) < MinVLFSeconds;
}
