#pragma once
// The results of an examination without a window: the recording's markers analysed as they
// are. Used where no results frame exists (the command line, tests, benchmarks).
#include "results/ExaminationAnalysis.h"
#include "shell/SelectionChain.h"

class TAnalysisResultsView : public TResultsView {
public:
  explicit TAnalysisResultsView(TMessageSink& Messages) : FMessages(Messages) {}

  bool SaveChanges(bool, bool) override { return true; }
  void SetSessionID(const std::string& ID) override;
  std::string SessionID() const override { return FID; }
  void DiscardChanges() override {}
  void FolderRenamed(const std::string&, const std::string& NewID) override { FID = NewID; }
  std::optional<TVPK> Factors() const override;
  std::string GetMeridiansStr() const override;
  void AtlasSetParams(const std::string&, const std::string&) override {}
  void SetAutoExclude(bool On) override;

  const TExaminationResult* Result() const { return FHasResult ? &FResult : nullptr; }

private:
  TMessageSink& FMessages;
  std::string FID;
  bool FHasResult = false;
  TExaminationResult FResult;
};
