#include "analysis/BeatTimes.h"

#include <cmath>

TBeatTimeFault CheckBeatTimes(const TRRList& Markers) {
  for (std::size_t i = 0; i < Markers.size(); ++i) {
    const float T = Markers[i].Rtime;
    if (std::isnan(T))
      return {TBeatTimeProblem::NotANumber, i + 1};
    if (std::isinf(T))
      return {TBeatTimeProblem::Infinite, i + 1};
    if (i > 0 && !(T > Markers[i - 1].Rtime))
      return {TBeatTimeProblem::NotIncreasing, i + 1};
  }
  return {};
}

std::string BeatTimeProblemText(const TBeatTimeFault& Fault) {
  const std::string Start = "время удара в записи " + std::to_string(Fault.Record);
  switch (Fault.Problem) {
  case TBeatTimeProblem::NotANumber:
    return Start + " не является числом";
  case TBeatTimeProblem::Infinite:
    return Start + " бесконечно";
  case TBeatTimeProblem::NotIncreasing:
    return Start + " не больше, чем в записи " + std::to_string(Fault.Record - 1);
  case TBeatTimeProblem::None:
    break;
  }
  return {};
}

std::string BeatTimeFaultText(const std::string& File, const TBeatTimeFault& Fault) {
  if (!Fault)
    return {};
  return "Файл " + File + " повреждён: " + BeatTimeProblemText(Fault) +
         ". Обследование не обработано.";
}
