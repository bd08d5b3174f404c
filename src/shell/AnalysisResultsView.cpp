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
  FRun.Cancel();
  if (ID.empty())
    return;
  FRun.Start(
      FExecutor,
      [ID] {
        TRun Run;
        // The default analysis, as the results frame shows it: corrections and automatic
        // exclusions.
        Run.Result = AnalyseExamination(ID);
        if (!Run.Result.BadBeatTimes.empty()) {
          Run.Messages.ShowMessage(TMessageKind::Error, TMessageButtons::Ok,
                                   Run.Result.BadBeatTimes);
          return Run; // no results: the pages show the examination as one without analysis
        }
        // Damaged corrections are told by ApplyMarkerEdits and leave no results either.
        Run.Usable = !Run.Result.HasRR ||
                     ApplyMarkerEdits(Run.Result, Run.Messages) != TEditsStatus::BadTimes;
        return Run;
      },
      [this](TRun&& Run) { Arrived(std::move(Run)); });
}

void TAnalysisResultsView::Arrived(TRun&& Run) {
  Run.Messages.ReplayTo(FMessages);
  FResult = std::move(Run.Result);
  if (Run.Usable) {
    // The examination record's questionnaire is read here, on the caller's thread, which
    // owns the database.
    BlendProfile(FResult, FMessages);
    FHasResult = true;
  }
  if (OnAnalysed)
    OnAnalysed();
}

void TAnalysisResultsView::SetAutoExclude(bool On) {
  if (!FHasResult)
    return;
  // The results shown stay until the new analysis arrives; a later change overtakes it.
  TExaminationResult Work = FResult;
  FRun.Start(
      FExecutor,
      [Work = std::move(Work), On]() mutable {
        TRun Run;
        ClassifyMarkers(Work.Markers, On);
        Work.Options = AnalysisOptions(On);
        ReanalyseMarkers(Work);
        Run.Result = std::move(Work);
        Run.Usable = true;
        return Run;
      },
      [this](TRun&& Run) { Arrived(std::move(Run)); });
}

std::optional<TVPK> TAnalysisResultsView::Factors() const {
  if (!FHasResult)
    return std::nullopt;
  return TVPK{FResult.Factors.V, FResult.Factors.P, FResult.Factors.K};
}

std::string TAnalysisResultsView::GetMeridiansStr() const {
  return FHasResult ? FResult.MeridianText : std::string();
}
