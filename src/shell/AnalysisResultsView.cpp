#include "shell/AnalysisResultsView.h"

#include "analysis/IntervalClassification.h"
#include "base/Messages.h"
#include "recommend/ConstitutionProfile.h"
#include "results/MarkerEdits.h"

void TAnalysisResultsView::SetSessionID(const std::string& ID) {
  if (ID == FID)
    return;
  FID = ID;
  FHasResult = false;
  FResult = {};
  if (ID.empty())
    return;
  // The default analysis, as the results frame shows it: corrections and automatic
  // exclusions.
  FResult = AnalyseExamination(ID);
  if (!FResult.BadBeatTimes.empty()) {
    FMessages.ShowMessage(TMessageKind::Error, TMessageButtons::Ok, FResult.BadBeatTimes);
    return; // no results: the pages show the examination as one without analysis
  }
  // Damaged corrections are told by ApplyMarkerEdits and leave no results either.
  if (FResult.HasRR && ApplyMarkerEdits(FResult, FMessages) == TEditsStatus::BadTimes)
    return;
  BlendProfile(FResult, FMessages);
  FHasResult = true;
}

void TAnalysisResultsView::SetAutoExclude(bool On) {
  if (!FHasResult)
    return;
  ClassifyMarkers(FResult.Markers, On);
  FResult.Options = AnalysisOptions(On);
  ReanalyseMarkers(FResult);
  BlendProfile(FResult, FMessages);
}

std::optional<TVPK> TAnalysisResultsView::Factors() const {
  if (!FHasResult)
    return std::nullopt;
  return TVPK{FResult.Factors.V, FResult.Factors.P, FResult.Factors.K};
}

std::string TAnalysisResultsView::GetMeridiansStr() const {
  return FHasResult ? FResult.MeridianText : std::string();
}
