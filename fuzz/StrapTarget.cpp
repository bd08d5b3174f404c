// The reader of strap captures (record --bluetooth-replay, a capture as the recording window's
// sensor): any bytes read without a crash; every event written back reads the same; the
// notifications decoded and turned into beats and 512-Hz samples give finite values, beats in
// time order and sample counters that only go forward.
#include "FuzzTargets.h"

#include "acquisition/NotificationCapture.h"
#include "acquisition/StrapBeats.h"
#include "acquisition/StrapEcgStream.h"
#include "acquisition/StrapProtocol.h"

#include <cmath>
#include <sstream>

std::string FuzzStrapCaptures(std::string_view Input) {
  std::istringstream In{std::string(Input)};
  const TCapture C = ParseCapture(In);
  TStrapBeats Beats;
  TStrapEcgStream Ecg;
  std::vector<TStrapBeat> Out;
  double LastBeat = -1;
  for (const TCaptureEvent& E : C.Events) {
    std::string Error;
    const auto Again = ParseCaptureLine(CaptureLine(E), Error);
    if (!Again || Again->Kind != E.Kind || Again->Payload != E.Payload || Again->Uuid != E.Uuid ||
        std::fabs(Again->Seconds - E.Seconds) > 0.0005 + E.Seconds * 1e-15)
      return "line " + std::to_string(E.Line) + " does not read back the same: " + CaptureLine(E);
    if (E.Kind == TCaptureEvent::TKind::Disconnect) {
      Beats.Disconnected();
      Ecg.Disconnected();
      continue;
    }
    if (E.Kind != TCaptureEvent::TKind::Notification)
      continue;
    if (E.Uuid == StrapUuid::HeartRateMeasurement) {
      if (const auto M = ParseHeartRateMeasurement(E.Payload, Error)) {
        Out.clear();
        Beats.Add(E.Seconds, *M, E.Payload, Out);
        for (const TStrapBeat& B : Out) {
          if (!std::isfinite(B.Time) || B.Time < LastBeat || B.Interval < 0)
            return "beat out of order at line " + std::to_string(E.Line);
          LastBeat = B.Time;
        }
      }
    } else if (E.Uuid == StrapUuid::EcgData) {
      if (const auto F = ParseStrapEcgFrame(E.Payload, Error))
        Ecg.AddFrame(*F);
    }
  }
  Ecg.Finish();
  float V = 0;
  std::uint32_t Counter = 0;
  std::int64_t Last = -1;
  while (Ecg.Next(V, Counter)) {
    if (!std::isfinite(V))
      return "a sample that is not finite";
    if (static_cast<std::int64_t>(Counter) <= Last && Last - Counter < (1ll << 31))
      return "sample counter went back";
    Last = Counter;
  }
  return {};
}
