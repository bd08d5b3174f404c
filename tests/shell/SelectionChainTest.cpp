#include "shell/SelectionChain.h"

#include "ShellFixtures.h"
#include "base/Messages.h"
#include "shell/AnalysisResultsView.h"

#include <gtest/gtest.h>

namespace {

struct TLog {
  std::vector<std::string> Lines;
};

// A results view that records what the chain asks of it and analyses like the real one.
class TRecordingView : public TAnalysisResultsView {
public:
  TRecordingView(TMessageSink& M, TLog& Log) : TAnalysisResultsView(M), FLog(Log) {}
  bool SaveChanges(bool Show, bool CanCancel) override {
    FLog.Lines.push_back("results.save(" + SessionID() + "," + (Show ? "ask" : "quiet") + ")");
    return !(CanCancel && CancelNext);
  }
  void SetSessionID(const std::string& ID) override {
    FLog.Lines.push_back("results.load(" + ID + ")");
    TAnalysisResultsView::SetSessionID(ID);
  }
  void DiscardChanges() override { FLog.Lines.push_back("results.discard(" + SessionID() + ")"); }
  bool CancelNext = false;

private:
  TLog& FLog;
};

class TRecordingObserver : public TSelectionObserver {
public:
  explicit TRecordingObserver(TLog& Log) : FLog(Log) {}
  void LeavingExamination(const std::string& ID) override {
    FLog.Lines.push_back("page.leave(" + ID + ")");
  }
  void ExaminationSelected(const TSelectedExamination& E, bool SexChange) override {
    FLog.Lines.push_back("page.show(" + E.ExamID + (SexChange ? ",keep" : "") + ")");
    Last = E;
  }
  void ExaminationRenamed(const std::string& Old, const std::string& New) override {
    FLog.Lines.push_back("page.renamed(" + Old + "->" + New + ")");
  }
  void SelectionCleared() override { FLog.Lines.push_back("page.clear"); }
  TSelectedExamination Last;

private:
  TLog& FLog;
};

struct TCollectMessages : TMessageSink {
  std::vector<std::string> Texts;
  void ShowMessage(TMessageKind, TMessageButtons, const std::string& T) override {
    Texts.push_back(T);
  }
};

TSeanceData Exam(const std::string& ID, const std::string& Status = "1") {
  TSeanceData S;
  S.ID = ID;
  S.Status = Status;
  return S;
}

struct TChainFixture : ::testing::Test {
  TTempDir T;
  std::vector<std::string> IDs;
  TDB Db;
  TCollectMessages Messages;
  TLog Log;
  std::unique_ptr<TRecordingView> View;
  std::unique_ptr<TRecordingObserver> Page;
  std::unique_ptr<TExaminationSelection> Chain;
  std::string E1, E2;

  void SetUp() override {
    IDs = MakeFixtureDatabase(T.Dir(), {{"Анна", "W", {{}, {}}, {}}});
    Db.Open(T.Dir());
    E1 = IDs[0] + "Testblock01/";
    E2 = IDs[0] + "Testblock02/";
    View = std::make_unique<TRecordingView>(Messages, Log);
    Page = std::make_unique<TRecordingObserver>(Log);
    Chain = std::make_unique<TExaminationSelection>(Db, Messages);
    Chain->SetResultsView(View.get());
    Chain->AddObserver(Page.get());
  }
};

} // namespace

TEST_F(TChainFixture, LeavingIsSavedBeforeTheNewExaminationLoads) {
  const TSeanceData A = Exam(E1), B = Exam(E2);
  Chain->FocusChanging(nullptr, &A);
  Log.Lines.clear();
  Chain->FocusChanging(&A, &B);
  EXPECT_EQ(Log.Lines,
            (std::vector<std::string>{"page.leave(" + E1 + ")", "results.save(" + E1 + ",ask)",
                                      "results.load(" + E2 + ")", "page.show(" + E2 + ")"}));
  // The pages got the profile computed from the analysis, with the card's sex.
  EXPECT_EQ(Page->Last.ExamID, E2);
  EXPECT_TRUE(Page->Last.Complete);
  EXPECT_EQ(Page->Last.Sex, "W");
  EXPECT_FALSE(Page->Last.MeridianText.empty());
  EXPECT_GT(Page->Last.Profile.V + Page->Last.Profile.P + Page->Last.Profile.K, 0.0f);
  EXPECT_EQ(Page->Last.Dominant, DominantFactor(Page->Last.Profile));
  EXPECT_TRUE(Messages.Texts.empty());

  // The same node again, or none: saved, nothing loaded.
  Log.Lines.clear();
  Chain->FocusChanging(&B, &B);
  Chain->FocusChanging(&B, nullptr);
  for (const auto& L : Log.Lines)
    EXPECT_EQ(L.find("load"), std::string::npos) << L;
}

TEST_F(TChainFixture, DamagedBeatTimesAreToldAndGiveNoResults) {
  WriteSignalRecords(E2 + "RR.bfd", {{0.8f, 0.8f}, {NAN, 0.8f}, {2.4f, 0.8f}});
  const TSeanceData B = Exam(E2);
  Chain->FocusChanging(nullptr, &B);
  EXPECT_EQ(Messages.Texts, std::vector<std::string>{"Файл " + E2 +
                                                     "RR.bfd повреждён: время удара в записи 2 "
                                                     "не является числом. Обследование не "
                                                     "обработано."});
  EXPECT_EQ(View->Result(), nullptr);
  EXPECT_FALSE(View->Factors().has_value());
  EXPECT_EQ(Page->Last.ExamID, E2); // the pages follow, with nothing of an analysis
  EXPECT_EQ(Page->Last.MeridianText, "");
}

TEST_F(TChainFixture, SexChangeFollowsTheCardAndKeepsThePageWithoutAsking) {
  const TSeanceData A = Exam(E1);
  std::string Sex = "W";
  Chain->CardValues = [&] {
    TCardValues C;
    C.Sex = Sex;
    return C;
  };
  Chain->FocusChanging(nullptr, &A);
  Log.Lines.clear();
  Sex = "M";
  Chain->Reselect(A);
  EXPECT_EQ(Log.Lines,
            (std::vector<std::string>{"page.leave(" + E1 + ")", "results.load(" + E1 + ")",
                                      "page.show(" + E1 + ",keep)"}));
  EXPECT_EQ(Page->Last.Sex, "M");
  EXPECT_FALSE(Chain->IsSexChanged());
}

TEST_F(TChainFixture, DeletedExaminationIsNeverSavedUntilTheListsAreRefilled) {
  const TSeanceData A = Exam(E1), B = Exam(E2);
  Chain->FocusChanging(nullptr, &A);
  Log.Lines.clear();
  Chain->Forget(IDs[0]); // the whole participant
  Chain->FocusChanging(&A, nullptr);
  EXPECT_TRUE(Chain->SaveAll());
  EXPECT_EQ(Log.Lines,
            (std::vector<std::string>{"results.discard(" + E1 + ")", "results.load()", "page.clear",
                                      "results.save(,ask)", "results.save(,ask)"}));
  Chain->ClearForgotten();
  Log.Lines.clear();
  Chain->FocusChanging(nullptr, &B);
  Chain->FocusChanging(&B, nullptr);
  EXPECT_EQ(Log.Lines.front(), "results.save(,ask)");
  EXPECT_EQ(Log.Lines.back(), "results.save(" + E2 + ",ask)");
}

TEST_F(TChainFixture, RenamedParticipantMovesTheOpenExamination) {
  const TSeanceData A = Exam(E1);
  Chain->FocusChanging(nullptr, &A);
  const std::string NewPrefix = T.Dir() + "DATA/Student0001_Новое/";
  Chain->PrefixRenamed(IDs[0], NewPrefix);
  EXPECT_EQ(Chain->Current().ExamID, NewPrefix + "Testblock01/");
  EXPECT_EQ(View->SessionID(), NewPrefix + "Testblock01/");
  EXPECT_EQ(Log.Lines.back(), "page.renamed(" + E1 + "->" + NewPrefix + "Testblock01/)");
  // A prefix that only shares letters moves nothing.
  Chain->PrefixRenamed(T.Dir() + "DATA/Student0001_Н", "X/");
  EXPECT_EQ(Chain->Current().ExamID, NewPrefix + "Testblock01/");
}

TEST_F(TChainFixture, CancelAtCloseIsReported) {
  const TSeanceData A = Exam(E1);
  Chain->FocusChanging(nullptr, &A);
  View->CancelNext = true;
  EXPECT_FALSE(Chain->SaveAll(true));
  EXPECT_TRUE(Chain->SaveAll(false));
}
