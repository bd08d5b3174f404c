#include "store/DatabaseLock.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// One writer per database: a second holder (another program, or another descriptor of this
// one) is refused until the first lets go; other databases are not affected.
TEST(DatabaseLock, OneHolderPerDatabase) {
  TTempDir Db, Other;
  const std::string Dir = (Db.Path() / "DB").string(); // not there yet: made like a record
  TDatabaseLock First, Second, Third;
  ASSERT_EQ(First.Acquire(Dir), TDatabaseLock::TResult::Locked);
  EXPECT_TRUE(fs::is_regular_file(fs::path(Dir) / ".kesan-ritm.lock"));
  EXPECT_EQ(Second.Acquire(Dir), TDatabaseLock::TResult::Busy);
  EXPECT_FALSE(Second.Held());
  EXPECT_EQ(Third.Acquire(Other.Dir()), TDatabaseLock::TResult::Locked);
  // Another process sees it taken too.
  const pid_t Child = ::fork();
  if (Child == 0) {
    TDatabaseLock InChild;
    std::_Exit(InChild.Acquire(Dir) == TDatabaseLock::TResult::Busy ? 0 : 1);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);

  First.Release();
  EXPECT_EQ(Second.Acquire(Dir), TDatabaseLock::TResult::Locked);
  EXPECT_EQ(TDatabaseLock::BusyText("/x/DB"), "База данных уже открыта в другой программе: /x/DB");
}

// Temporary files of interrupted saves go when the lock is taken, never while another
// program holds it (they may be its saves in progress); nothing else is touched.
TEST(DatabaseLock, TakingItRemovesLeftoversOfInterruptedSaves) {
  TTempDir Db;
  const fs::path Data = Db.Path() / "DATA";
  const fs::path Exam = Data / "Student0001_A" / "Testblock01";
  fs::create_directories(Exam);
  const std::vector<fs::path> Leftovers = {Data / "Student0001_A" / ".Info.txt.a1B2c3",
                                           Exam / ".Info.txt.Zz9yX8", Exam / ".RRedit.txt.q7W3e4",
                                           Exam / ".z.rvf.000000",
                                           Data / "Student0001_A" / ".Epicrisis.rtf.AAAAAA"};
  const std::vector<fs::path> Kept = {Exam / "Info.txt",
                                      Exam / ".Info.txt.tmp",
                                      Exam / "Info.txt.a1B2c3",
                                      Exam / ".Info.txt.a1B2c",
                                      Exam / ".Info.txt.a1B2c3d",
                                      Exam / ".Info.txt.a1B-c3",
                                      Exam / ".notes.backup", // not a file of ours
                                      Db.Path() / ".Info.txt.a1B2c3"};
  for (const auto& F : Leftovers)
    WriteBytes(F, "half a save");
  for (const auto& F : Kept)
    WriteBytes(F, "keep");
  TDatabaseLock Holder;
  ASSERT_EQ(Holder.Acquire(Db.Dir()), TDatabaseLock::TResult::Locked);
  for (const auto& F : Leftovers)
    EXPECT_FALSE(fs::exists(F)) << F;
  for (const auto& F : Kept)
    EXPECT_TRUE(fs::exists(F)) << F;

  // A save of the holder in progress stays when a second program tries to start.
  WriteBytes(Leftovers[1], "a save in progress");
  TDatabaseLock Second;
  EXPECT_EQ(Second.Acquire(Db.Dir()), TDatabaseLock::TResult::Busy);
  EXPECT_TRUE(fs::exists(Leftovers[1]));
}

// A save killed in the middle (here by the file-size limit's signal, as a crash or a power
// loss would stop it) leaves its temporary file; the next writer removes it, and the record
// it was replacing is untouched.
TEST(DatabaseLock, SaveKilledMidwayLeavesATemporaryFileThatTheNextWriterRemoves) {
  TTempDir Db;
  const fs::path Record = Db.Path() / "DATA" / "Student0001_A" / "Info.txt";
  WriteBytes(Record, "Name=A\r\n");
  const pid_t Child = ::fork();
  if (Child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit Limit{};
    ::getrlimit(RLIMIT_FSIZE, &Limit);
    Limit.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    WriteFileAtomic(Record, std::string(1000, 'x'));
    std::_Exit(0); // not reached: the write past the limit ends the process
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGXFSZ);
  std::vector<fs::path> Temps;
  for (const auto& E : fs::directory_iterator(Record.parent_path()))
    if (E.path() != Record) {
      EXPECT_EQ(AtomicWriteTarget(E.path().filename().string()), "Info.txt") << E.path();
      Temps.push_back(E.path());
    }
  ASSERT_EQ(Temps.size(), 1u);
  TDatabaseLock Next;
  ASSERT_EQ(Next.Acquire(Db.Dir()), TDatabaseLock::TResult::Locked);
  EXPECT_FALSE(fs::exists(Temps[0]));
  EXPECT_EQ(ReadBytes(Record), "Name=A\r\n");
}

// A lock file that cannot be made gives the reason instead of a lock.
TEST(DatabaseLock, UnavailableWithTheReason) {
  TTempDir Db;
  WriteBytes(Db.Path() / "file", "a file where the database folder should be");
  TDatabaseLock Lock;
  int Error = 0;
  EXPECT_EQ(Lock.Acquire((Db.Path() / "file").string(), &Error),
            TDatabaseLock::TResult::Unavailable);
  EXPECT_EQ(Error, ENOTDIR);
  EXPECT_FALSE(Lock.Held());
}
