#include "store/DBEngine.h"

#include "base/AnsiText.h"
#include "base/SystemErrors.h"
#include "store/Data.h"

#include "FileFaults.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DBEngine : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string Data() const { return Dir.Dir() + "DATA/"; }
  void MakeFolders(const std::string& Parent, std::initializer_list<const char*> Names) {
    for (const char* N : Names)
      fs::create_directories(Parent + N);
  }
  static std::vector<std::string> Walk(TDBObject& C) {
    std::vector<std::string> Names;
    for (bool On = C.First(); On; On = C.Next())
      Names.push_back(fs::path(RemoveTrailingBackslash(C.ID())).filename().string());
    return Names;
  }
  // Every path under the temporary folder, to prove nothing was made outside DATA/.
  std::vector<std::string> Tree() const {
    std::vector<std::string> All;
    for (auto& E : fs::recursive_directory_iterator(Dir.Path()))
      All.push_back(fs::relative(E.path(), Dir.Path()).string());
    std::sort(All.begin(), All.end());
    return All;
  }
};

} // namespace

TEST_F(DBEngine, AddOnEmptyDatabaseCreatesFirstParticipant) {
  TDB Db;
  Db.Open(Dir.Path().string()); // no trailing "/": Open adds it
  EXPECT_EQ(Db.Path, Dir.Dir());
  EXPECT_EQ(Db.DataPath, Data());
  EXPECT_EQ(Db.Patient->RecordCount(), 0);
  EXPECT_FALSE(fs::exists(Data())); // opening creates nothing

  ASSERT_TRUE(Db.Patient->Add(""));
  EXPECT_EQ(Db.Patient->ID(), Data() + "Student0001_Новый/");
  EXPECT_EQ(ReadBytes(Data() + "Student0001_Новый/Info.txt"), "Name=\xCD\xEE\xE2\xFB\xE9\r\n");
  EXPECT_EQ(Db.Patient->GetValue("name"), "Новый");
}

TEST_F(DBEngine, NextNumberFillsGapsOnlyWithSmartNum) {
  struct TCase {
    std::initializer_list<const char*> Folders;
    bool Patients;
    std::string Expected;
  };
  const TCase Cases[] = {
      {{"Student0001_A", "Student0002_B", "Student0005_C"}, true, "Student0004_X/"},
      {{"Student0003_A", "Student0004_B"}, true, "Student0002_X/"},
      {{"Student0001_A", "Student0002_B", "Student0003_C"}, true, "Student0004_X/"},
      {{"Student0001", "Student0002", "Student0010_Z"}, true, "Student0009_X/"},
      {{"Student9999_A", "Student10000_B"}, true, "Student9998_X/"},
      {{"Testblock07"}, false, "Testblock08_X/"},
      // Numbers compare as numbers, whatever sorts last by name.
      {{"Testblock99", "Testblock100"}, false, "Testblock101_X/"},
      {{"Testblock01", "Zeta"}, false, "Testblock02_X/"},
      {{"Testblock05", "Tmp", "Ёлка"}, false, "Testblock06_X/"},
      {{"Zeta"}, false, "Testblock02_X/"},
      {{}, false, "Testblock01_X/"},
  };
  for (const auto& C : Cases) {
    TTempDir Level;
    MakeFolders(Level.Dir(), C.Folders);
    TDB Db;
    TDBObject& Cursor = C.Patients ? static_cast<TDBObject&>(*Db.Patient) : *Db.Seance;
    Cursor.SetParentID(Level.Dir());
    ASSERT_TRUE(Cursor.Add("X"));
    EXPECT_EQ(Cursor.ID(), Level.Dir() + C.Expected);
    EXPECT_TRUE(fs::is_directory(Cursor.ID()));
  }
}

TEST_F(DBEngine, AddNeverTakesOverAnExistingFolder) {
  const std::string P = Data() + "Student0001_A/";
  MakeFolders(P, {"Testblock99"});
  WriteBytes(P + "Testblock99/Info.txt", "Date=1\r\nStatus=1\r\n");
  TDB Db;
  Db.Open(Dir.Dir());
  auto& S = *Db.Seance;
  S.SetParentID(P);
  std::vector<std::string> Added;
  for (const char* Date : {"2", "3"}) {
    TSeanceData New;
    New.Date = Date;
    ASSERT_TRUE(AddSeanceRecord(P, New, S));
    Added.push_back(New.ID);
  }
  EXPECT_EQ(Added, (std::vector<std::string>{P + "Testblock100/", P + "Testblock101/"}));
  EXPECT_EQ(ReadBytes(P + "Testblock100/Info.txt"), "Date=2\r\n");

  // A folder that appeared after the level was listed is not taken over either.
  MakeFolders(P, {"Testblock102"});
  WriteBytes(P + "Testblock102/Info.txt", "Date=elsewhere\r\nStatus=1\r\n");
  WriteBytes(P + "Testblock102/ECG.bfd", "signal");
  ASSERT_TRUE(S.Add(""));
  EXPECT_EQ(S.ID(), P + "Testblock103/");
  EXPECT_EQ(ReadBytes(P + "Testblock102/Info.txt"), "Date=elsewhere\r\nStatus=1\r\n");
  EXPECT_EQ(ReadBytes(P + "Testblock99/Info.txt"), "Date=1\r\nStatus=1\r\n");
}

TEST_F(DBEngine, ListingSkipsDotFoldersFilesAndLinksAndSortsIgnoringCase) {
  MakeFolders(Data(), {"Student0002_b", ".hidden", "Student0001_Б", "student0003_A", "Tmp2"});
  WriteBytes(Data() + "Student0009_file", "not a folder");
  fs::create_directory_symlink(Dir.Path(), Data() + "Student0004_link");
  TDB Db;
  Db.Open(Dir.Dir());
  EXPECT_EQ(Walk(*Db.Patient),
            (std::vector<std::string>{"Student0001_Б", "Student0002_b", "student0003_A", "Tmp2"}));
}

TEST_F(DBEngine, CursorMovesAtTheEnds) {
  MakeFolders(Data(), {"Student0001_A", "Student0002_B"});
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  EXPECT_FALSE(P.IsBOF());
  EXPECT_TRUE(P.Prev()); // on the first record: stays there
  EXPECT_EQ(P.Position(), 0);
  EXPECT_TRUE(P.Last());
  EXPECT_FALSE(P.Next()); // past the last: on no record
  EXPECT_TRUE(P.IsEOF());
  EXPECT_EQ(P.ID(), "");
  EXPECT_EQ(P.GetValue("Name"), "");
  EXPECT_FALSE(P.Delete()); // nothing to delete
  EXPECT_TRUE(fs::exists(Data() + "Student0002_B"));
  EXPECT_TRUE(P.Find(Data() + "STUDENT0002_b/")); // letter case does not matter
  EXPECT_EQ(P.ID(), Data() + "Student0002_B/");
  EXPECT_FALSE(P.Find(Data() + "Student0003/"));
  EXPECT_EQ(P.ID(), Data() + "Student0002_B/"); // a failed Find moves nothing

  TDB Empty;
  Empty.Open(Dir.Dir() + "nowhere");
  EXPECT_FALSE(Empty.Patient->First());
  EXPECT_FALSE(Empty.Patient->Last());
  EXPECT_FALSE(Empty.Patient->Prev());
  EXPECT_TRUE(Empty.Patient->IsBOF() && Empty.Patient->IsEOF());
}

TEST_F(DBEngine, MakeIdSanitisesAndCutsNames) {
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  EXPECT_EQ(P.MakeID(3, "  Ivanov: A/B  "), Data() + "Student0003_Ivanov_ A_B/");
  EXPECT_EQ(P.MakeID(3, "a\"*<>?\\|b"), Data() + "Student0003_a_______b/");
  EXPECT_EQ(P.MakeID(3, "   "), Data() + "Student0003/");
  EXPECT_EQ(P.MakeID(3, "Zoë 😀 Ёж"), Data() + "Student0003_Zo_ _ Ёж/"); // beyond Windows-1251
  EXPECT_EQ(P.MakeID(3, std::string(40, 'x')),
            Data() + "Student0003_" + std::string(28, 'x') + "/");
  // Forty Cyrillic letters are cut by characters, not bytes.
  std::string Long;
  for (int i = 0; i < 40; ++i)
    Long += "ж";
  const std::string Id = P.MakeID(12, Long);
  EXPECT_EQ(Utf8Length(fs::path(RemoveTrailingBackslash(Id)).filename().string()), 40u);
  EXPECT_EQ(P.NumberFromID(Data() + "Student0042_x/"), 42);
  EXPECT_EQ(P.NumberFromID(Data() + "Studentxx"), -1);
  EXPECT_EQ(P.NumberFromID("short"), -1);
}

TEST_F(DBEngine, StoringNameRenamesFolderAndKeepsCursor) {
  TDB Db;
  std::vector<std::pair<std::string, std::string>> Changes;
  Db.OnIDChanged = [&](const TDBObject&, const std::string& Old, const std::string& New) {
    Changes.emplace_back(Old, New);
  };
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  ASSERT_TRUE(P.Add("Петров"));
  P.SetValue("Age", "30");
  P.SetValue("NAME", "Иванов");
  EXPECT_EQ(P.ID(), Data() + "Student0001_Иванов/");
  EXPECT_TRUE(fs::is_directory(Data() + "Student0001_Иванов"));
  EXPECT_FALSE(fs::exists(Data() + "Student0001_Петров"));
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(Changes[0].first, Data() + "Student0001_Петров/");
  P.SetValue("Name", "Иванов"); // same name: nothing moves
  EXPECT_EQ(Changes.size(), 1u);
  ASSERT_TRUE(P.Update());
  TDB Again;
  Again.Open(Dir.Dir());
  EXPECT_EQ(Again.Patient->GetValue("Age"), "30");
  EXPECT_EQ(Again.Patient->GetValue("Name"), "Иванов");
}

TEST_F(DBEngine, FailedRenameKeepsValuesInTheRecordsOwnFolder) {
  // Two folders with the same number: renaming the first onto the second's name must fail
  // without the record losing its values.
  MakeFolders(Data(), {"Student0001_A", "Student0001_B"});
  WriteBytes(Data() + "Student0001_B/Info.txt", "Name=B\r\n");
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  ASSERT_EQ(P.ID(), Data() + "Student0001_A/");
  P.SetValue("Name", "B");
  P.SetValue("Age", "55");
  EXPECT_EQ(P.ID(), Data() + "Student0001_A/");
  EXPECT_TRUE(P.Update());
  EXPECT_EQ(ReadBytes(Data() + "Student0001_A/Info.txt"), "Name=B\r\nAge=55\r\n");
  EXPECT_EQ(ReadBytes(Data() + "Student0001_B/Info.txt"), "Name=B\r\n");
}

TEST_F(DBEngine, HostileNamesStayInsideTheDatabase) {
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  for (const char* Name : {"../../evil", "/etc/passwd", "..", "a\\b:c", " . ", "x\ny"}) {
    ASSERT_TRUE(P.Add(Name)) << Name;
    P.SetValue("Name", std::string(Name) + "/..");
  }
  P.Update();
  for (const auto& Path : Tree())
    EXPECT_EQ(Path.rfind("DATA", 0), 0u) << Path;
  EXPECT_EQ(P.RecordCount(), 6);
}

TEST_F(DBEngine, FailedSaveIsReportedOnceAndNeverBlocksTheCursor) {
  MakeFolders(Data(), {"Student0001_A", "Student0002_B"});
  WriteBytes(Data() + "Student0001_A/Info.txt", "Name=Anna\r\n");
  TDB Db;
  std::vector<std::string> Reported;
  Db.OnSaveFailed = [&](const TDBObject&, const std::string& Message) {
    Reported.push_back(Message);
  };
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  // A folder where Info.txt belongs: the save cannot replace it, whoever runs the test.
  fs::remove(Data() + "Student0001_A/Info.txt");
  MakeFolders(Data(), {"Student0001_A/Info.txt/x"});

  P.SetValue("Age", "30");
  EXPECT_TRUE(P.Next()); // the move happens although the save failed
  EXPECT_EQ(P.ID(), Data() + "Student0002_B/");
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_NE(Reported[0].find("«Anna»"), std::string::npos) << Reported[0];
  EXPECT_EQ(P.TakeSaveFailure(), Reported[0]);
  EXPECT_EQ(P.TakeSaveFailure(), "");
  EXPECT_TRUE(P.Prev());
  EXPECT_TRUE(P.First());
  EXPECT_EQ(Reported.size(), 1u);

  // Saved directly, the failure reaches the caller, once. The record's file cannot be read
  // now, so the folder names the record.
  P.SetValue("Age", "31");
  try {
    P.Update();
    ADD_FAILURE() << "a failed save must be reported";
  } catch (const std::system_error& E) {
    EXPECT_NE(std::string(E.what()).find("«Student0001_A»"), std::string::npos) << E.what();
  }
  EXPECT_FALSE(P.Update());
  EXPECT_TRUE(P.Last());
  EXPECT_EQ(Reported.size(), 1u);
}

TEST_F(DBEngine, FifosInPlaceOfRecordFilesAreRefusedWithoutWaiting) {
  MakeFolders(Data(), {"Student0001_A", "Student0002_B", "Tmp"});
  const std::string A = Data() + "Student0001_A/";
  const std::vector<std::string> Fifos = {A + "Info.txt", A + "Options.txt", A + "Epicrisis.rtf",
                                          Data() + "Tmp/.exchange-origin"};
  for (const auto& F : Fifos)
    ASSERT_EQ(::mkfifo(F.c_str(), 0644), 0) << F;
  // A reader stuck on a FIFO is let go by opening it for writing, so that a fault fails
  // this test instead of hanging the run.
  std::atomic<bool> Done = false, Stuck = false;
  std::thread Watchdog([&] {
    for (int i = 0; i < 200 && !Done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (!Done) {
      Stuck = true;
      for (const auto& F : Fifos)
        if (const int Fd = ::open(F.c_str(), O_WRONLY | O_NONBLOCK); Fd >= 0)
          ::close(Fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  {
    TDB Db;
    Db.Open(Dir.Dir());
    auto& P = *Db.Patient;
    EXPECT_EQ(P.ID(), A);
    EXPECT_TRUE(P.LoadFailed());
    EXPECT_EQ(P.GetValue("Name"), "");
    EXPECT_THROW(P.GetValue("Options"), std::system_error);
    EXPECT_THROW(P.GetValue("Epicrisis"), std::system_error);
    EXPECT_TRUE(P.Next());
  }
  Done = true;
  Watchdog.join();
  EXPECT_FALSE(Stuck);
}

TEST_F(DBEngine, LinkedFoldersInsideTheDatabaseAreListedButNeverFollowedByDelete) {
  TTempDir Outside;
  MakeFolders(Data(), {"Student0001_A"});
  MakeFolders(Dir.Dir(), {"Archive/Student0002", "Archive/Student0003/Testblock01"});
  WriteBytes(Dir.Dir() + "Archive/Student0002/Info.txt", "Name=L\r\n");
  WriteBytes(Dir.Dir() + "Archive/Student0002/keep.rtf", "precious");
  fs::create_directory_symlink(Dir.Dir() + "Archive/Student0002", Data() + "Student0002_L");
  fs::create_directory_symlink("../Archive/Student0003", Data() + "Student0003_R");
  fs::create_directory_symlink(Outside.Path(), Data() + "Student0004_out");
  fs::create_directory_symlink(Data(), Data() + "Student0005_self");
  fs::create_directory_symlink(Dir.Dir() + "Archive", Data() + "Student0006_up");
  fs::create_directory_symlink(Dir.Dir() + "missing", Data() + "Student0007_dangling");
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  EXPECT_EQ(Walk(P), (std::vector<std::string>{"Student0001_A", "Student0002_L", "Student0003_R",
                                               "Student0006_up"}));
  ASSERT_TRUE(P.Find(Data() + "Student0003_R/"));
  Db.Seance->SetParentID(P.ID());
  EXPECT_EQ(Db.Seance->RecordCount(), 1);

  ASSERT_TRUE(P.Find(Data() + "Student0002_L/"));
  EXPECT_EQ(P.GetValue("Name"), "L");
  P.SetValue("Age", "7");
  EXPECT_TRUE(P.Update());
  EXPECT_EQ(ReadBytes(Dir.Dir() + "Archive/Student0002/Info.txt"), "Name=L\r\nAge=7\r\n");

  EXPECT_TRUE(P.Delete()); // the link goes, never what it leads to
  EXPECT_FALSE(fs::exists(fs::symlink_status(Data() + "Student0002_L")));
  EXPECT_EQ(ReadBytes(Dir.Dir() + "Archive/Student0002/keep.rtf"), "precious");
  EXPECT_EQ(P.RecordCount(), 3);
}

TEST_F(DBEngine, UpdateDoesNotRecreateAVanishedRecord) {
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  ASSERT_TRUE(P.Add("A"));
  P.SetValue("Age", "1");
  fs::remove_all(Data() + "Student0001_A");
  EXPECT_FALSE(P.Update());
  EXPECT_FALSE(fs::exists(Data() + "Student0001_A"));
}

TEST_F(DBEngine, UnreadableOrMisplacedInfoReadsAsEmpty) {
  MakeFolders(Data(), {"Student0001_A/Info.txt", "Student0002_B"});
  WriteBytes(Data() + "Student0002_B/Info.txt", "Name=B\r\n");
  WriteBytes(Dir.Dir() + "DATA2", "a file where a folder is expected");
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  EXPECT_TRUE(P.LoadFailed());
  EXPECT_EQ(P.GetValue("Name"), "");
  ASSERT_TRUE(P.Next());
  EXPECT_FALSE(P.LoadFailed());
  EXPECT_EQ(P.GetValue("Name"), "B");

  TDB OnFile;
  OnFile.Open(Dir.Dir() + "DATA2");
  EXPECT_EQ(OnFile.Patient->RecordCount(), 0);
  EXPECT_FALSE(OnFile.Patient->Add("X")); // cannot create a folder inside a file
}

TEST_F(DBEngine, DeleteRemovesTheWholeFolderButNeverFollowsLinks) {
  TTempDir Outside;
  WriteBytes(Outside.Path() / "keep.txt", "precious");
  MakeFolders(Data(), {"Student0001_A/sub/deeper", "Student0002_B"});
  WriteBytes(Data() + "Student0001_A/sub/deeper/f.txt", "x");
  fs::create_directory_symlink(Outside.Path(), Data() + "Student0001_A/link");
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  EXPECT_TRUE(P.Delete());
  EXPECT_FALSE(fs::exists(Data() + "Student0001_A"));
  EXPECT_EQ(ReadBytes(Outside.Path() / "keep.txt"), "precious");
  EXPECT_EQ(P.ID(), Data() + "Student0002_B/"); // back on the first record
  EXPECT_EQ(P.RecordCount(), 1);
}

TEST_F(DBEngine, ExchangeSwapsNumbersKeepingNames) {
  MakeFolders(Data(), {"Student0001_A", "Student0002_B", "Student0003_C"});
  WriteBytes(Data() + "Student0001_A/Info.txt", "Name=A\r\n");
  WriteBytes(Data() + "Student0001_A/a.rtf", "doc of A");
  WriteBytes(Data() + "Student0003_C/Info.txt", "Name=C\r\n");
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  std::string Id1 = Data() + "Student0001_A/", Id3 = Data() + "Student0003_C/";
  ASSERT_TRUE(P.Exchange(Id1, Id3));
  EXPECT_EQ(Id1, Data() + "Student0003_A/");
  EXPECT_EQ(Id3, Data() + "Student0001_C/");
  EXPECT_EQ(ReadBytes(Data() + "Student0003_A/a.rtf"), "doc of A");
  EXPECT_EQ(ReadBytes(Data() + "Student0001_C/Info.txt"), "Name=C\r\n");
  EXPECT_FALSE(fs::exists(Data() + "Tmp"));
  P.SetParentID("");
  EXPECT_EQ(Walk(P), (std::vector<std::string>{"Student0001_C", "Student0002_B", "Student0003_A"}));
  for (const auto& Path : Tree())
    EXPECT_EQ(Path.find(".exchange"), std::string::npos) << Path;
}

namespace {
// A participant cursor whose folder renames fail on chosen calls.
class TFlakyCursor : public TPatientDBObject {
public:
  TFlakyCursor() : TPatientDBObject(nullptr) {}
  std::function<bool(int Call)> Allow = [](int) { return true; };
  int Calls = 0;
  std::vector<std::string> Targets; // every folder a rename was asked to create

protected:
  bool RenameFolder(const std::string& From, const std::string& To) override {
    Targets.push_back(To);
    return Allow(++Calls) && TPatientDBObject::RenameFolder(From, To);
  }
};
} // namespace

TEST_F(DBEngine, ExchangeWithFailedRollbackLeavesARecoverableRecord) {
  MakeFolders(Data(), {"Student0001_A", "Student0002_B"});
  WriteBytes(Data() + "Student0001_A/Info.txt", "Name=A\r\nAge=41\r\n");
  WriteBytes(Data() + "Student0002_B/Info.txt", "Name=B\r\n");
  {
    TFlakyCursor P;
    P.SetDBPath(Data());
    P.SetParentID("");
    // Call 1 moves A to Tmp, call 2 (B to its new name) fails, call 3 (the roll-back) fails.
    P.Allow = [](int Call) { return Call == 1; };
    std::string Id1 = Data() + "Student0001_A/", Id2 = Data() + "Student0002_B/";
    EXPECT_FALSE(P.Exchange(Id1, Id2));
    EXPECT_TRUE(fs::exists(Data() + "Tmp/Info.txt")); // A waits in Tmp, not lost
    EXPECT_FALSE(fs::exists(Data() + "Student0001_A"));
  }
  // The next listing of the level moves the record back to its own folder.
  TDB Db;
  Db.Open(Dir.Dir());
  EXPECT_EQ(Walk(*Db.Patient), (std::vector<std::string>{"Student0001_A", "Student0002_B"}));
  ASSERT_TRUE(Db.Patient->First());
  EXPECT_EQ(Db.Patient->GetValue("Age"), "41");
  EXPECT_FALSE(fs::exists(Data() + "Student0001_A/.exchange-origin"));
}

TEST_F(DBEngine, ExchangeNeverTouchesARecordWaitingInTmp) {
  // Tmp holds a record that cannot be put back (no note says where it belongs).
  MakeFolders(Data(), {"Student0001_A", "Student0002_B", "Tmp"});
  WriteBytes(Data() + "Tmp/Info.txt", "Name=Waiting\r\n");
  TFlakyCursor P;
  P.SetDBPath(Data());
  P.SetParentID("");
  P.Targets.clear();
  std::string Id1 = Data() + "Student0001_A/", Id2 = Data() + "Student0002_B/";
  EXPECT_FALSE(P.Exchange(Id1, Id2));
  EXPECT_EQ(P.Targets, std::vector<std::string>{}); // nothing was moved, nor tried
  EXPECT_EQ(ReadBytes(Data() + "Tmp/Info.txt"), "Name=Waiting\r\n");
  EXPECT_TRUE(fs::exists(Data() + "Student0001_A"));
  EXPECT_TRUE(fs::exists(Data() + "Student0002_B"));
}

TEST_F(DBEngine, ExchangeStoppedBetweenItsTwoMovesIsCompletedLater) {
  MakeFolders(Data(), {"Student0001_A", "Student0002_B"});
  WriteBytes(Data() + "Student0001_A/Info.txt", "Name=A\r\n");
  WriteBytes(Data() + "Student0002_B/Info.txt", "Name=B\r\n");
  {
    // B gets its new number, then every later move fails (as if the program stopped there).
    TFlakyCursor P;
    P.SetDBPath(Data());
    P.SetParentID("");
    P.Allow = [](int Call) { return Call <= 2; };
    std::string Id1 = Data() + "Student0001_A/", Id2 = Data() + "Student0002_B/";
    EXPECT_FALSE(P.Exchange(Id1, Id2));
    EXPECT_TRUE(fs::exists(Data() + "Tmp/Info.txt"));
    EXPECT_TRUE(fs::exists(Data() + "Student0001_B"));
  }
  TDB Db;
  Db.Open(Dir.Dir());
  EXPECT_EQ(Walk(*Db.Patient), (std::vector<std::string>{"Student0001_B", "Student0002_A"}));
  EXPECT_EQ(ReadBytes(Data() + "Student0002_A/Info.txt"), "Name=A\r\n");
  EXPECT_FALSE(fs::exists(Data() + "Student0002_A/.exchange-origin"));
}

TEST_F(DBEngine, ExchangeRollsBackWhenTheSecondMoveFails) {
  MakeFolders(Data(), {"Student0001_A", "Student0002_B"});
  TFlakyCursor P;
  P.SetDBPath(Data());
  P.SetParentID("");
  P.Allow = [](int Call) { return Call != 2; };
  std::string Id1 = Data() + "Student0001_A/", Id2 = Data() + "Student0002_B/";
  EXPECT_FALSE(P.Exchange(Id1, Id2));
  EXPECT_TRUE(fs::exists(Data() + "Student0001_A"));
  EXPECT_TRUE(fs::exists(Data() + "Student0002_B"));
  EXPECT_FALSE(fs::exists(Data() + "Tmp"));
  EXPECT_FALSE(fs::exists(Data() + "Student0001_A/.exchange-origin"));
}

TEST_F(DBEngine, ThousandsOfRecordsListInOrderAndAreFound) {
  for (int i = 3000; i >= 1; --i)
    fs::create_directories(Data() + "Student" + ZeroPadNumber(i, 4) + "_N" + std::to_string(i));
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  ASSERT_EQ(P.RecordCount(), 3000);
  int Expected = 1;
  for (bool On = P.First(); On; On = P.Next(), ++Expected)
    ASSERT_EQ(P.NumberFromID(P.ID()), Expected);
  EXPECT_TRUE(P.Find(Data() + "student1234_n1234/"));
  EXPECT_EQ(P.NextNumber(), 3001);
}

TEST(DBRoutines, ParentIDs) {
  EXPECT_EQ(TDB::GetParentIDFromID("/db/DATA/Student0001_A/Testblock01/"),
            "/db/DATA/Student0001_A/");
  EXPECT_EQ(TDB::GetParentIDFromID("/db/"), "/");
  EXPECT_EQ(TDB::GetParentIDFromID("abc/"), "");
}

TEST(DBRoutines, SessionHasData) {
  TTempDir Dir;
  EXPECT_FALSE(TDB::SessionHasData(Dir.Dir()));
  WriteBytes(Dir.Path() / "x.DAT", "");
  EXPECT_TRUE(TDB::SessionHasData(Dir.Dir()));
}

// A record whose Info.txt cannot be read shows empty; saving the few values typed since
// would replace everything it holds, so the save is refused with the reason it was not read.
TEST_F(DBEngine, UnreadableRecordIsNeverWrittenOver) {
  struct TCase {
    const char* What;
    std::function<void(const std::string& Info)> Make;
    int Errno;
  };
  TTempDir Elsewhere;
  std::vector<TCase> Cases = {
      {"I/O error", [](const std::string& Info) { fs::create_symlink(IOErrorFile, Info); }, EIO},
      {"a folder",
       [&](const std::string& Info) {
         fs::create_directories(Elsewhere.Path() / "folder");
         fs::create_directory_symlink(Elsewhere.Path() / "folder", Info);
       },
       EISDIR},
  };
  if (::geteuid() != 0) // the superuser reads whatever the permissions say
    Cases.push_back({"no permission",
                     [](const std::string& Info) {
                       WriteBytes(Info, "Name=A\r\nAge=40\r\nPhone=1\r\n");
                       ::chmod(Info.c_str(), 0);
                     },
                     EACCES});
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    fs::remove_all(Data());
    MakeFolders(Data(), {"Student0001_A", "Student0002_B"});
    const std::string Info = Data() + "Student0001_A/Info.txt";
    C.Make(Info);
    const auto Before = fs::symlink_status(Info).type();
    TDB Db;
    std::vector<std::string> Reported;
    Db.OnSaveFailed = [&](const TDBObject&, const std::string& M) { Reported.push_back(M); };
    Db.Open(Dir.Dir());
    auto& P = *Db.Patient;
    ASSERT_TRUE(P.LoadFailed());
    EXPECT_EQ(P.LoadError(), C.Errno);
    EXPECT_NE(P.LoadFailureText().find(Info), std::string::npos) << P.LoadFailureText();
    EXPECT_NE(P.LoadFailureText().find(SystemErrorText(C.Errno)), std::string::npos);

    P.SetValue("Phone", "555-1234");
    try {
      P.Update();
      ADD_FAILURE() << "a record that was not read must not be written";
    } catch (const std::system_error& E) {
      EXPECT_EQ(E.code().value(), C.Errno);
      EXPECT_NE(ExceptionText(E).find(SystemErrorText(C.Errno)), std::string::npos)
          << ExceptionText(E);
    }
    P.SetValue("Phone", "555-1234");
    EXPECT_TRUE(P.Next()); // a move saves first: refused and reported, the move goes on
    EXPECT_EQ(Reported.size(), 1u);
    EXPECT_EQ(fs::symlink_status(Info).type(), Before);
    if (Before == fs::file_type::regular) {
      ::chmod(Info.c_str(), 0644);
      EXPECT_EQ(ReadBytes(Info), "Name=A\r\nAge=40\r\nPhone=1\r\n");
    }
    for (const auto& E : fs::directory_iterator(Data() + "Student0001_A"))
      EXPECT_EQ(E.path().filename(), "Info.txt"); // no temporary file either
  }
}

// Another program wrote the record after this cursor read it: its values are not replaced
// by this cursor's stale copy unless the handler (the user) says so.
TEST_F(DBEngine, RecordChangedOnDiskIsNotWrittenOverUnasked) {
  const std::string Info = Data() + "Student0001_A/Info.txt";
  WriteBytes(Info, "Name=A\r\nAge=40\r\n");
  TDB Db;
  Db.Open(Dir.Dir());
  auto& P = *Db.Patient;
  ASSERT_FALSE(P.LoadFailed());
  // Same size, one nanosecond later: only the stamp tells the versions apart.
  auto Rewrite = [&](const std::string& Bytes) {
    const TFileStamp Old = FileStampOf(Info);
    WriteBytes(Info, Bytes);
    const timespec Times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(Old.MTimeSec), Old.MTimeNsec + 1}};
    ::utimensat(AT_FDCWD, Info.c_str(), Times, 0);
  };
  Rewrite("Name=A\r\nAge=41\r\n");

  P.SetValue("Phone", "1");
  EXPECT_THROW(P.Update(), std::runtime_error); // no one to ask: refused
  EXPECT_EQ(ReadBytes(Info), "Name=A\r\nAge=41\r\n");

  int Asked = 0;
  bool Answer = false;
  Db.OnRecordChanged = [&](const TDBObject& O) {
    EXPECT_EQ(&O, &P);
    ++Asked;
    return Answer;
  };
  P.SetValue("Phone", "2");
  EXPECT_FALSE(P.Update()); // the user keeps the other program's version
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(ReadBytes(Info), "Name=A\r\nAge=41\r\n");

  Answer = true;
  P.SetValue("Phone", "3");
  EXPECT_TRUE(P.Update());
  EXPECT_EQ(Asked, 2);
  EXPECT_EQ(ReadBytes(Info), "Name=A\r\nAge=40\r\nPhone=3\r\n");
  // Its own save is the version it knows: the next save asks nothing.
  P.SetValue("Phone", "4");
  EXPECT_TRUE(P.Update());
  EXPECT_EQ(Asked, 2);
  // A record read again is the version read.
  Rewrite("Name=A\r\nAge=42\r\nPhone=4\r\n");
  ASSERT_TRUE(P.First());
  P.SetValue("Phone", "5");
  EXPECT_TRUE(P.Update());
  EXPECT_EQ(Asked, 2);
  EXPECT_EQ(ReadBytes(Info), "Name=A\r\nAge=42\r\nPhone=5\r\n");
}

// A full disk between making a record's folder and writing its Info.txt: the folder goes
// again instead of staying as a nameless participant or an empty examination.
TEST_F(DBEngine, AddThatCannotWriteTheRecordLeavesNoFolder) {
  TDB Db;
  Db.Open(Dir.Dir());
  {
    TFileSizeLimit Full(0);
    EXPECT_THROW(Db.Patient->Add("Иванов"), std::system_error);
  }
  EXPECT_TRUE(fs::is_empty(Data()));
  EXPECT_EQ(Db.Patient->RecordCount(), 0);

  ASSERT_TRUE(Db.Patient->Add("Иванов"));
  const std::string PatientID = Db.Patient->ID();
  TSeanceData S;
  S.Date = "05-03-2010 14:07";
  {
    TFileSizeLimit Full(0);
    EXPECT_THROW(AddSeanceRecord(PatientID, S, *Db.Seance), std::system_error);
  }
  EXPECT_EQ(S.ID, "");
  EXPECT_EQ(Db.Seance->RecordCount(), 0);
  std::vector<std::string> Left;
  for (const auto& E : fs::directory_iterator(PatientID))
    Left.push_back(E.path().filename().string());
  EXPECT_EQ(Left, std::vector<std::string>{"Info.txt"});
  ASSERT_TRUE(AddSeanceRecord(PatientID, S, *Db.Seance));
  EXPECT_EQ(S.ID, PatientID + "Testblock01/");
}
