#include "store/DBEngine.h"

#include "base/AnsiText.h"
#include "base/FileUtils.h"
#include "base/SystemErrors.h"
#include "store/Data.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kSep = '/';
const char* const kInfoFile = "Info.txt";
// Written into a record before it is moved to "Tmp" during a swap, so that a record left
// there by a failed roll-back can be moved back to its own folder name.
const char* const kExchangeNote = ".exchange-origin";
const char* const kExchangeTmp = "Tmp";

bool IsPlainFolderName(const std::string& Name) {
  return !Name.empty() && Name != "." && Name != ".." &&
         Name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool PathExists(const std::string& Path) {
  std::error_code Ec;
  return fs::exists(fs::symlink_status(Path, Ec));
}

// Whether Inner lies inside Outer or is Outer itself (both canonical).
bool IsWithin(const fs::path& Inner, const fs::path& Outer) {
  auto I = Inner.begin();
  for (auto O = Outer.begin(); O != Outer.end(); ++O, ++I) {
    if (O->empty() && std::next(O) == Outer.end())
      break; // a trailing separator
    if (I == Inner.end() || *I != *O)
      return false;
  }
  return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TDirList

int TDirList::Add(const std::string& ID) {
  TItem Item{ID, CollationKey(ID)};
  auto Pos = std::upper_bound(FItems.begin(), FItems.end(), Item,
                              [](const TItem& A, const TItem& B) { return A.Key < B.Key; });
  Pos = FItems.insert(Pos, std::move(Item));
  return static_cast<int>(Pos - FItems.begin());
}

void TDirList::Append(const std::string& ID) {
  FItems.push_back({ID, CollationKey(ID)});
}

void TDirList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TItem& A, const TItem& B) { return A.Key < B.Key; });
}

int TDirList::IndexOf(const std::string& ID) const {
  const std::u32string Key = CollationKey(ID);
  auto Pos = std::lower_bound(FItems.begin(), FItems.end(), Key,
                              [](const TItem& A, const std::u32string& K) { return A.Key < K; });
  if (Pos == FItems.end() || Pos->Key != Key)
    return -1;
  // Among entries that differ only in letter case, prefer the exact spelling.
  for (auto It = Pos; It != FItems.end() && It->Key == Key; ++It)
    if (It->ID == ID)
      return static_cast<int>(It - FItems.begin());
  return static_cast<int>(Pos - FItems.begin());
}

// ---------------------------------------------------------------------------------------
// TDBObject

TDBObject::TDBObject(TDB* AOwner) : DB(AOwner) {}

TDBObject::~TDBObject() {
  try {
    Update();
  } catch (...) {
    // Nowhere to report it while the cursor goes away (its owner may be going too); the
    // values stay unsaved.
  }
}

std::string TDBObject::TakeSaveFailure() {
  std::string Message;
  Message.swap(FSaveFailure);
  return Message;
}

void TDBObject::SaveBeforeLeaving() {
  try {
    Update();
  } catch (const std::exception& E) {
    FSaveFailure = E.what();
    if (DB && DB->OnSaveFailed)
      DB->OnSaveFailed(*this, FSaveFailure);
  }
}

std::string TDBObject::RecordTitle() const {
  std::string Title = Data.Read("Name");
  if (Title.empty())
    Title = fs::path(RemoveTrailingBackslash(FID)).filename().string();
  return Title;
}

bool TDBObject::IsFollowableLink(const std::string& Path) const {
  const std::string Root = DB && !DB->Path.empty() ? DB->Path : DBPath;
  if (Root.empty())
    return false;
  std::error_code Ec;
  const fs::path Link = RemoveTrailingBackslash(Path);
  if (!fs::is_symlink(fs::symlink_status(Link, Ec)))
    return false;
  const fs::path Target = fs::canonical(Link, Ec);
  if (Ec || !fs::is_directory(Target, Ec))
    return false;
  const fs::path RootDir = fs::canonical(Root, Ec);
  if (Ec || Target == RootDir || !IsWithin(Target, RootDir))
    return false;
  // A link to its own level or above would list the level inside itself.
  const fs::path Level = fs::canonical(Link.parent_path(), Ec);
  return !Ec && !IsWithin(Level, Target);
}

bool TDBObject::IsRecordFolder(const std::string& Path) const {
  const std::string Dir = RemoveTrailingBackslash(Path);
  return IsRealDirectory(Dir) || IsFollowableLink(Dir);
}

void TDBObject::ClearCurrent() {
  FID.clear();
  Data.Clear();
  FLoadFailed = false;
  FLoadError = 0;
  FStamp = {};
}

bool TDBObject::LoadCurrent() {
  Data.Clear();
  FID = DirList[CurrPos];
  const bool Exists = Data.LoadFromFile(fs::path(FullPath() + kInfoFile), &FLoadFailed, &FStamp);
  FLoadError = FLoadFailed ? (errno != 0 ? errno : EIO) : 0;
  return Exists;
}

std::string TDBObject::LoadFailureText() const {
  return "не удалось прочитать " + FullPath() + kInfoFile + ": " + SystemErrorText(FLoadError);
}

std::string TDBObject::GetValue(const std::string& Key) const {
  return Data.Read(Key);
}

void TDBObject::SetValue(const std::string& Key, const std::string& Value) {
  IsModified = true;
  Data.Write(Key, Value);
  if (SameText(Key, "Name"))
    RenameByName(Value);
}

void TDBObject::SetParentID(const std::string& Value) {
  SaveBeforeLeaving();
  DirList.Clear();
  Data.Clear();
  CurrPos = -1;
  FPID = AddTrailingBackslash(Value.empty() ? DBPath : Value);
  RecoverExchangeLeftover();
  std::error_code Ec;
  for (fs::directory_iterator It(FPID, Ec), End; !Ec && It != End; It.increment(Ec)) {
    const std::string Name = It->path().filename().string();
    if (Name.empty() || Name[0] == '.')
      continue;
    std::error_code TypeEc;
    const fs::file_type Type = It->symlink_status(TypeEc).type();
    if (Type != fs::file_type::directory &&
        !(Type == fs::file_type::symlink && IsFollowableLink(FPID + Name)))
      continue;
    DirList.Append(FPID + Name + kSep);
  }
  DirList.Sort();
  First();
}

bool TDBObject::IsBOF() const {
  return CurrPos < 0 || DirList.Count() == 0;
}

bool TDBObject::IsEOF() const {
  return CurrPos >= DirList.Count() || DirList.Count() == 0;
}

void TDBObject::SetID(const std::string& Value) {
  SaveBeforeLeaving();
  FID = Value;
}

bool TDBObject::First() {
  SaveBeforeLeaving();
  CurrPos = DirList.Count() > 0 ? 0 : -1;
  if (CurrPos == 0) {
    LoadCurrent();
    return true;
  }
  ClearCurrent();
  return false;
}

bool TDBObject::Last() {
  SaveBeforeLeaving();
  CurrPos = DirList.Count() > 0 ? DirList.Count() - 1 : 0;
  if (DirList.Count() > 0) {
    LoadCurrent();
    return true;
  }
  ClearCurrent();
  return false;
}

bool TDBObject::Next() {
  SaveBeforeLeaving();
  CurrPos = std::min(CurrPos + 1, DirList.Count());
  if (IsEOF()) {
    ClearCurrent();
    return false;
  }
  LoadCurrent();
  return true;
}

bool TDBObject::Prev() {
  SaveBeforeLeaving();
  CurrPos = CurrPos - 1 > 0 ? CurrPos - 1 : 0;
  if (IsBOF()) {
    ClearCurrent();
    return false;
  }
  LoadCurrent();
  return true;
}

bool TDBObject::Find(const std::string& ID) {
  SaveBeforeLeaving();
  const int i = DirList.IndexOf(ID);
  if (i < 0)
    return false;
  CurrPos = i;
  LoadCurrent();
  return true;
}

bool TDBObject::Update() {
  if (!IsModified)
    return false;
  // Cleared before saving: a save that failed is reported once, and the next move does not
  // fail again on the same values.
  IsModified = false;
  if (FID.empty() || !IsRecordFolder(FullPath()))
    return false;
  const std::string File = FullPath() + kInfoFile;
  // The few values set since would replace everything the file holds.
  if (FLoadFailed)
    throw std::system_error(FLoadError, std::generic_category(),
                            "запись «" + RecordTitle() + "» не сохранена: её файл " + File +
                                " не удалось прочитать");
  // Another program wrote it since: this cursor's copy is stale.
  if (FileStampOf(File) != FStamp) {
    if (!DB || !DB->OnRecordChanged)
      throw std::runtime_error("запись «" + RecordTitle() + "» не сохранена: файл " + File +
                               " изменён другой программой после того, как был прочитан");
    if (!DB->OnRecordChanged(*this))
      return false; // the user keeps what the other program wrote
  }
  try {
    Data.SaveToFile(fs::path(File), &FStamp);
  } catch (const std::system_error& E) {
    throw std::system_error(E.code(), "запись «" + RecordTitle() + "» не сохранена (" + File + ")");
  }
  return true;
}

bool TDBObject::Add(const std::string& NewName) {
  SaveBeforeLeaving();
  const std::string Name = NewName.empty() ? IDNewName : NewName;
  std::error_code Ec;
  fs::create_directories(RemoveTrailingBackslash(FPID), Ec);
  if (Ec || !fs::is_directory(RemoveTrailingBackslash(FPID), Ec))
    return false;
  std::unordered_set<int> Used;
  for (int i = 0; i < DirList.Count(); ++i)
    Used.insert(NumberFromID(DirList[i]));
  // The folder is made here and now, never taken over: a folder of that name that is not
  // listed (made meanwhile, a link that is not followed) moves the new record on to the
  // next number nobody uses.
  std::string NewID;
  for (int Number = NextNumber(), Tries = 0;; ++Number) {
    if (Used.count(Number))
      continue;
    NewID = MakeID(Number, Name);
    if (::mkdir(RemoveTrailingBackslash(NewID).c_str(), 0777) == 0)
      break;
    if (errno != EEXIST || ++Tries > 1000 || Number >= 999999999)
      return false;
  }
  FID = NewID;
  CurrPos = DirList.Add(NewID);
  LoadCurrent();
  try {
    SetValue("Name", Name);
    Update();
  } catch (...) {
    // A folder without its Info.txt would be listed as a nameless record: the new folder
    // goes again.
    IsModified = false;
    const std::string Made = FID;
    if (const int i = DirList.IndexOf(Made); i >= 0 && DirList[i] == Made)
      DirList.Delete(i);
    std::error_code Ec;
    fs::remove(RemoveTrailingBackslash(Made), Ec); // only while it is empty
    First();
    throw;
  }
  return true;
}

bool TDBObject::Delete() {
  SaveBeforeLeaving();
  if (IsBOF() || IsEOF())
    return false;
  const std::string Victim = DirList[CurrPos];
  std::error_code Ec;
  // A record reached through a link loses the link only; what it leads to is never touched.
  const bool Deleted = fs::is_symlink(fs::symlink_status(RemoveTrailingBackslash(Victim), Ec))
                           ? fs::remove(RemoveTrailingBackslash(Victim), Ec) && !Ec
                           : DeleteFolderTree(Victim);
  // A folder that could not be removed stays listed, as it stays on disk.
  if (!fs::exists(fs::symlink_status(RemoveTrailingBackslash(Victim))))
    DirList.Delete(CurrPos);
  First();
  return Deleted;
}

std::string TDBObject::MakeID(int Number, const std::string& Name) const {
  // The folder name holds only what the record text can hold (Windows-1251), so a name
  // with other characters gets the same "?" - here "_" - in both places.
  const std::string S = MakeSafeFileName(Cp1251ToUtf8(Utf8ToCp1251(TrimText(Name))));
  std::string Folder = IDPrefix + ZeroPadNumber(Number, IDNumDigits);
  if (!S.empty())
    Folder = Utf8Left(Folder + "_" + S, static_cast<std::size_t>(IDFullLength));
  return FPID + TrimText(Folder) + kSep;
}

int TDBObject::NumberFromID(const std::string& ID) const {
  std::size_t Pos = FPID.size() + IDPrefix.size();
  long long N = 0;
  std::size_t Digits = 0;
  while (Pos < ID.size() && ID[Pos] >= '0' && ID[Pos] <= '9') {
    N = N * 10 + (ID[Pos++] - '0');
    if (++Digits > 9)
      return -1; // not a number this program writes
  }
  return Digits == 0 ? -1 : static_cast<int>(N);
}

int TDBObject::NextNumber() const {
  // Numbers compared as numbers: in name order Testblock100 comes before Testblock99, and
  // a folder without a number may come last.
  std::vector<int> Numbers;
  Numbers.reserve(static_cast<std::size_t>(DirList.Count()));
  for (int i = 0; i < DirList.Count(); ++i) {
    const int N = NumberFromID(DirList[i]);
    if (N != -1)
      Numbers.push_back(N);
  }
  std::sort(Numbers.begin(), Numbers.end());
  Numbers.erase(std::unique(Numbers.begin(), Numbers.end()), Numbers.end());
  if (SmartNum) {
    int Prev = 0;
    for (const int N : Numbers) {
      if (N - Prev > 1)
        return N - 1;
      Prev = N;
    }
  } else if (!Numbers.empty()) {
    return Numbers.back() + 1;
  }
  return DirList.Count() + 1;
}

bool TDBObject::RenameFolder(const std::string& From, const std::string& To) {
  return RenameNoReplace(From, To);
}

bool TDBObject::RenameByName(const std::string& NewName) {
  const int N = NumberFromID(FID);
  if (N == -1)
    return false;
  const std::string OldPath = RemoveTrailingBackslash(FullPath());
  const std::string OldID = FID;
  const std::string NewID = MakeID(N, NewName);
  if (NewID == OldID)
    return true;
  // The cursor follows the folder only when the folder really moved: otherwise the record
  // would point at a folder that does not exist and its later saves would be lost.
  if (!RenameFolder(OldPath, RemoveTrailingBackslash(NewID)))
    return false;
  FID = NewID;
  int i = DirList.IndexOf(OldID);
  if (i >= 0 && DirList[i] == OldID)
    DirList.Delete(i);
  CurrPos = DirList.Add(NewID);
  if (DB && DB->OnIDChanged)
    DB->OnIDChanged(*this, OldID, NewID);
  return true;
}

void TDBObject::RecoverExchangeLeftover() {
  const std::string Tmp = FPID + kExchangeTmp;
  if (!IsRealDirectory(Tmp))
    return;
  std::string Note;
  if (ReadWholeFile(Tmp + kSep + kExchangeNote, Note) != TReadResult::Ok)
    return;
  // The note holds the record's own folder name, the name the swap meant to give it, and the
  // other record's folder name before and after the swap.
  std::vector<std::string> Names;
  for (std::size_t Start = 0; Start < Note.size();) {
    std::size_t End = Note.find('\n', Start);
    if (End == std::string::npos)
      End = Note.size();
    Names.push_back(Note.substr(Start, End - Start));
    Start = End + 1;
  }
  for (const auto& Name : Names)
    if (!IsPlainFolderName(Name) || Name[0] == '.')
      return;
  std::vector<std::string> Targets = Names;
  if (Names.size() >= 4 && !PathExists(FPID + Names[2]) && PathExists(FPID + Names[3])) {
    // The other record already carries its new number: the swap stopped between its two
    // moves, and finishing it leaves every number with one record.
    Targets = {Names[1], Names[0]};
  } else if (Names.size() >= 4) {
    Targets = {Names[0], Names[1]};
  }
  for (const auto& Name : Targets) {
    if (RenameFolder(Tmp, FPID + Name)) {
      std::error_code Ec;
      fs::remove(FPID + Name + kSep + kExchangeNote, Ec);
      return;
    }
  }
}

bool TDBObject::Exchange(std::string& ID1, std::string& ID2) {
  if (!Find(ID1))
    return false;
  const std::string Name1 = GetValue("Name");
  const int N1 = NumberFromID(ID1);
  const std::string Path1 = RemoveTrailingBackslash(FullPath());
  if (!Find(ID2))
    return false;
  const std::string Name2 = GetValue("Name");
  const int N2 = NumberFromID(ID2);
  const std::string Path2 = RemoveTrailingBackslash(FullPath());
  ID1 = MakeID(N2, Name1);
  ID2 = MakeID(N1, Name2);
  const std::string New1 = RemoveTrailingBackslash(ID1);
  const std::string New2 = RemoveTrailingBackslash(ID2);
  const std::string Tmp = ParentPath() + kExchangeTmp;

  // A record left in Tmp by an earlier failure must never be overwritten or deleted.
  RecoverExchangeLeftover();
  if (fs::exists(fs::symlink_status(Tmp)))
    return false;
  const std::string Note = Path1 + kSep + kExchangeNote;
  try {
    WriteFileAtomic(Note, fs::path(Path1).filename().string() + "\n" +
                              fs::path(New1).filename().string() + "\n" +
                              fs::path(Path2).filename().string() + "\n" +
                              fs::path(New2).filename().string() + "\n");
  } catch (const std::system_error&) {
    return false;
  }
  auto DropNote = [](const std::string& Folder) {
    std::error_code Ec;
    fs::remove(Folder + kSep + kExchangeNote, Ec);
  };

  if (!RenameFolder(Path1, Tmp)) {
    DropNote(Path1);
    return false;
  }
  if (!RenameFolder(Path2, New2)) {
    if (RenameFolder(Tmp, Path1))
      DropNote(Path1);
    return false;
  }
  if (!RenameFolder(Tmp, New1)) {
    RenameFolder(New2, Path2);
    if (RenameFolder(Tmp, Path1))
      DropNote(Path1);
    return false;
  }
  DropNote(New1);
  return true;
}

// ---------------------------------------------------------------------------------------
// TDB

TDB::TDB()
    : Patient(std::make_unique<TPatientDBObject>(this)),
      Seance(std::make_unique<TSeanceDBObject>(this)) {}

TDB::~TDB() {
  Close();
  Seance.reset();
  Patient.reset();
}

void TDB::Open(const std::string& DBPath) {
  Close();
  Path = AddTrailingBackslash(DBPath);
  DataPath = Path + "DATA" + kSep;
  Patient->SetDBPath(DataPath);
  Seance->SetDBPath(DataPath);
  Patient->SetParentID("");
}

std::string TDB::GetParentIDFromID(const std::string& ID) {
  if (ID.size() < 2)
    return {};
  const auto Pos = ID.rfind(kSep, ID.size() - 2);
  return Pos == std::string::npos ? std::string() : ID.substr(0, Pos + 1);
}

bool TDB::SessionHasData(const std::string& ID) {
  std::error_code Ec;
  for (fs::directory_iterator It(ID, Ec), End; !Ec && It != End; It.increment(Ec)) {
    const std::string Name = It->path().filename().string();
    if (Name.size() >= 4 && SameText(std::string_view(Name).substr(Name.size() - 4), ".dat"))
      return true;
  }
  return false;
}
