#include "shell/AnalysisResultsView.h"

#include "recommend/ConstitutionProfile.h"
#include "shell/Messages.h"

void TAnalysisResultsView::SetSessionID(const std::string& ID) {
  if (ID == FID)
    return;
  FID = ID;
  FHasResult = false;
  FResult = {};
  if (ID.empty())
    return;
  FResult = AnalyseExamination(ID);
  if (!FResult.BadBeatTimes.empty()) {
    FMessages.ShowMessage(TMessageKind::Error, TMessageButtons::Ok, FResult.BadBeatTimes);
    return; // no results: the pages show the examination as one without analysis
  }
  BlendProfile(FResult, FMessages);
  FHasResult = true;
}

std::optional<TVPK> TAnalysisResultsView::Factors() const {
  if (!FHasResult)
    return std::nullopt;
  return TVPK{FResult.Factors.V, FResult.Factors.P, FResult.Factors.K};
}

std::string TAnalysisResultsView::GetMeridiansStr() const {
  return FHasResult ? FResult.MeridianText : std::string();
}
