#include "shell/SelectionChain.h"

#include "ShellFixtures.h"
#include "base/Messages.h"
#include "shell/AnalysisResultsView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct TLog {
  std::vector<std::string> Lines;
};

// A results view that records what the chain asks of it and analyses like the real one.
class TRecordingView : public TAnalysisResultsView {
public:
  TRecordingView(TMessageSink& M, TLog& Log, TWorkExecutor* Executor = nullptr)
      : TAnalysisResultsView(M, Executor), FLog(Log) {}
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
    View->OnAnalysed = [this] { Chain->AnalysisArrived(); };
  }
  // The view's loads and analyses from now on go to Worker, stepped by the test.
  void UseWorker() {
    View = std::make_unique<TRecordingView>(Messages, Log, &Worker);
    View->OnAnalysed = [this] { Chain->AnalysisArrived(); };
    Chain->SetResultsView(View.get());
  }
  // What the pages are told for Exam when everything runs at once.
  TSelectedExamination AtOnce(const TSeanceData& E) {
    TLog Quiet;
    TRecordingView V(Messages, Quiet);
    TRecordingObserver O(Quiet);
    TExaminationSelection C(Db, Messages);
    C.SetResultsView(&V);
    C.AddObserver(&O);
    C.FocusChanging(nullptr, &E);
    return O.Last;
  }
  TManualExecutor Worker; // outlives the views that post to it
};

void ExpectSameSelection(const TSelectedExamination& A, const TSelectedExamination& B) {
  EXPECT_EQ(A.ExamID, B.ExamID);
  EXPECT_EQ(A.Complete, B.Complete);
  EXPECT_EQ(A.Profile.V, B.Profile.V);
  EXPECT_EQ(A.Profile.P, B.Profile.P);
  EXPECT_EQ(A.Profile.K, B.Profile.K);
  EXPECT_EQ(A.FactorOrder, B.FactorOrder);
  EXPECT_EQ(A.Dominant, B.Dominant);
  EXPECT_EQ(A.MeridianText, B.MeridianText);
  EXPECT_EQ(A.Sex, B.Sex);
}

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

// With the analysis on a worker the chain keeps its order: the examination left is saved and
// the new one asked for at once, and the pages are told only when its analysis arrives, with
// exactly what they are told when it runs at once.
TEST_F(TChainFixture, WorkerKeepsTheOrderAndTheResults) {
  const TSeanceData A = Exam(E1), B = Exam(E2);
  const TSelectedExamination Reference = AtOnce(B);
  ASSERT_FALSE(Reference.MeridianText.empty());
  UseWorker();
  Chain->FocusChanging(nullptr, &A);
  Worker.Drain();
  Log.Lines.clear();
  Chain->FocusChanging(&A, &B);
  const std::vector<std::string> Asked{"page.leave(" + E1 + ")", "results.save(" + E1 + ",ask)",
                                       "results.load(" + E2 + ")"};
  EXPECT_EQ(Log.Lines, Asked);
  EXPECT_TRUE(Chain->Awaiting());
  ASSERT_TRUE(Worker.RunNext());
  EXPECT_EQ(Log.Lines, Asked); // done on the worker, not yet applied
  ASSERT_TRUE(Worker.DeliverNext());
  std::vector<std::string> Told = Asked;
  Told.push_back("page.show(" + E2 + ")");
  EXPECT_EQ(Log.Lines, Told);
  EXPECT_FALSE(Chain->Awaiting());
  ExpectSameSelection(Page->Last, Reference);

  // A change of the automatic exclusion is an edit: the page stays.
  Log.Lines.clear();
  View->SetAutoExclude(false);
  Worker.Drain();
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"page.show(" + E2 + ",keep)"});
}

// A selection, or an edit, that a newer one overtakes while its analysis runs is never told,
// whichever order the worker finishes them in.
TEST_F(TChainFixture, OvertakenResultsAreDropped) {
  const TSeanceData A = Exam(E1), B = Exam(E2);
  const TSelectedExamination Reference = AtOnce(B);
  UseWorker();
  Chain->FocusChanging(nullptr, &A);
  Chain->FocusChanging(&A, &B);
  ASSERT_TRUE(Worker.RunNext()); // A's analysis finishes first and is delivered first
  Worker.Drain();
  EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), "page.show(" + E1 + ")"), 0);
  EXPECT_EQ(Log.Lines.back(), "page.show(" + E2 + ")");
  ExpectSameSelection(Page->Last, Reference);
  ASSERT_NE(View->Result(), nullptr);
  EXPECT_EQ(View->Result()->ExamID, E2);

  // Two edits in a row: only the second one's results are told.
  Log.Lines.clear();
  View->SetAutoExclude(false);
  View->SetAutoExclude(true);
  Worker.Drain();
  EXPECT_EQ(Log.Lines, std::vector<std::string>{"page.show(" + E2 + ",keep)"});
  ExpectSameSelection(Page->Last, Reference);

  // A change of sex while the examination still loads leaves it a selection.
  Log.Lines.clear();
  Chain->FocusChanging(&B, &A);
  Chain->Reselect(A);
  Worker.Drain();
  EXPECT_EQ(Log.Lines.back(), "page.show(" + E1 + ")");
  EXPECT_EQ(std::count_if(Log.Lines.begin(), Log.Lines.end(),
                          [](const std::string& L) { return L.rfind("page.show", 0) == 0; }),
            1);
}

// Leaving the examination, deleting it or closing the program while its analysis runs: the
// late result reaches nobody.
TEST_F(TChainFixture, LeavingOrClosingDuringAnalysisIsSafe) {
  const TSeanceData A = Exam(E1), B = Exam(E2);
  UseWorker();
  Chain->FocusChanging(nullptr, &A);
  Chain->Forget(IDs[0]);
  Chain->ClearForgotten();
  Chain->FocusChanging(nullptr, &B);
  Chain->Clear();
  Worker.Drain();
  for (const auto& L : Log.Lines)
    EXPECT_EQ(L.rfind("page.show", 0), std::string::npos) << L;
  EXPECT_EQ(View->Result(), nullptr);
  EXPECT_FALSE(Chain->Awaiting());

  // Closing: everything is saved at once, and the window-side objects go before the worker
  // is done.
  Chain->FocusChanging(nullptr, &B);
  Log.Lines.clear();
  EXPECT_TRUE(Chain->SaveAll(true));
  EXPECT_EQ(Log.Lines,
            (std::vector<std::string>{"page.leave(" + E2 + ")", "results.save(" + E2 + ",ask)"}));
  Chain.reset();
  View.reset();
  Log.Lines.clear();
  Worker.Drain();
  EXPECT_TRUE(Log.Lines.empty());
}
