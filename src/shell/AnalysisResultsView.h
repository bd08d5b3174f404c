#pragma once
// The results of an examination without a window: the recording's markers analysed as they
// are. Used where no results frame exists (the command line, tests, benchmarks). The loading
// and the analysis run on the executor given (at once without one); OnAnalysed follows every
// run whose results were kept.
#include "base/WorkExecutor.h"
#include "results/ExaminationAnalysis.h"
#include "shell/SelectionChain.h"

#include <functional>

class TAnalysisResultsView : public TResultsView {
public:
  explicit TAnalysisResultsView(TMessageSink& Messages, TWorkExecutor* Executor = nullptr)
      : FMessages(Messages), FExecutor(Executor ? *Executor : FInline) {}

  bool SaveChanges(bool, bool) override { return true; }
  void SetSessionID(const std::string& ID) override;
  bool Analysing() const override { return FRun.Running(); }
  std::string SessionID() const override { return FID; }
  void DiscardChanges() override {}
  void FolderRenamed(const std::string&, const std::string& NewID) override { FID = NewID; }
  std::optional<TVPK> Factors() const override;
  std::string GetMeridiansStr() const override;
  void AtlasSetParams(const std::string&, const std::string&) override {}
  void SetAutoExclude(bool On) override;

  const TExaminationResult* Result() const { return FHasResult ? &FResult : nullptr; }
  std::function<void()> OnAnalysed;

private:
  struct TRun {
    TExaminationResult Result;
    bool Usable = false;
    TMessageLog Messages;
  };
  void Arrived(TRun&& Run);

  TMessageSink& FMessages;
  TInlineExecutor FInline;
  TWorkExecutor& FExecutor;
  TLatestRun<TRun> FRun;
  std::string FID;
  bool FHasResult = false;
  TExaminationResult FResult;
};
