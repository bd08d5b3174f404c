/*
 * Turns detector kinds into words and back; both directions must use the same spellings.
 */
#include "acquisition/BeatDetector.h"

const char* DetectorKindText(TDetectorKind Kind) {
  return Kind == TDetectorKind::Threshold ? "threshold" : "qrs";
}

std::optional<TDetectorKind> DetectorKindFromText(const std::string& Text) {
  if (Text == "qrs")
    return TDetectorKind::Qrs;
  if (Text == "threshold")
    return TDetectorKind::Threshold;
  // The match is case-sensitive, so "QRS" ends here too.
  return std::nullopt;
}
