#include "store/DBEngine.h"

#include "platform/FileUtils.h"
#include "store/AnsiText.h"
#include "store/Data.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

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

} // namespace

// ---------------------------------------------------------------------------------------
// Shared routines

std::string AddTrailingBackslash(const std::string& Text) {
  if (Text.empty() || Text.back() == kSep)
    return Text;
  return Text + kSep;
}

std::string RemoveTrailingBackslash(const std::string& Text) {
  if (Text.size() <= 1 || Text.back() != kSep)
    return Text;
  const bool DriveRoot = Text.size() == 3 && Text[1] == ':' &&
                         ((Text[0] >= 'A' && Text[0] <= 'Z') || (Text[0] >= 'a' && Text[0] <= 'z'));
  return DriveRoot ? Text : Text.substr(0, Text.size() - 1);
}

std::string ZeroPadNumber(int N, int Width) {
  std::string S = std::to_string(N);
  if (static_cast<int>(S.size()) < Width)
    S.insert(0, static_cast<std::size_t>(Width) - S.size(), '0');
  return S;
}

std::string MakeSafeFileName(const std::string& Text) {
  std::string S = Text;
  for (char& C : S) {
    switch (C) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      C = '_';
      break;
    default:
      // Control characters cannot be part of a folder name on Windows either, and a NUL
      // would cut the path short here.
      if (static_cast<unsigned char>(C) < 0x20)
        C = '_';
    }
  }
  return S;
}

bool DeleteFolderTree(const std::string& Folder) {
  const std::string Dir = RemoveTrailingBackslash(Folder);
  if (Dir.empty() || !IsRealDirectory(Dir))
    return false;
  std::error_code Ec;
  bool Ok = true;
  for (fs::directory_iterator It(Dir, Ec), End; Ok && !Ec && It != End; It.increment(Ec)) {
    const fs::path P = It->path();
    // Links are removed themselves, never followed: a link must not lead the deletion
    // out of the record's folder.
    if (It->symlink_status(Ec).type() == fs::file_type::directory)
      Ok = DeleteFolderTree(P.string());
    else
      Ok = fs::remove(P, Ec) && !Ec;
  }
  if (Ec)
    return false;
  return fs::remove(Dir, Ec) && !Ec;
}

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
    // Nowhere to report it while the cursor goes away; the values stay unsaved.
  }
}

void TDBObject::ClearCurrent() {
  FID.clear();
  Data.Clear();
  FLoadFailed = false;
}

bool TDBObject::LoadCurrent() {
  Data.Clear();
  FID = DirList[CurrPos];
  return Data.LoadFromFile(fs::path(FullPath() + kInfoFile), &FLoadFailed);
}

std::string TDBObject::GetValue(const std::string& Key) {
  return Data.Read(Key);
}

void TDBObject::SetValue(const std::string& Key, const std::string& Value) {
  IsModified = true;
  Data.Write(Key, Value);
  if (SameText(Key, "Name"))
    RenameByName(Value);
}

void TDBObject::SetParentID(const std::string& Value) {
  Update();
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
    if (It->symlink_status(TypeEc).type() != fs::file_type::directory)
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
  Update();
  FID = Value;
}

bool TDBObject::First() {
  Update();
  CurrPos = DirList.Count() > 0 ? 0 : -1;
  if (CurrPos == 0) {
    LoadCurrent();
    return true;
  }
  ClearCurrent();
  return false;
}

bool TDBObject::Last() {
  Update();
  CurrPos = DirList.Count() > 0 ? DirList.Count() - 1 : 0;
  if (DirList.Count() > 0) {
    LoadCurrent();
    return true;
  }
  ClearCurrent();
  return false;
}

bool TDBObject::Next() {
  Update();
  CurrPos = std::min(CurrPos + 1, DirList.Count());
  if (IsEOF()) {
    ClearCurrent();
    return false;
  }
  LoadCurrent();
  return true;
}

bool TDBObject::Prev() {
  Update();
  CurrPos = CurrPos - 1 > 0 ? CurrPos - 1 : 0;
  if (IsBOF()) {
    ClearCurrent();
    return false;
  }
  LoadCurrent();
  return true;
}

bool TDBObject::Find(const std::string& ID) {
  Update();
  const int i = DirList.IndexOf(ID);
  if (i < 0)
    return false;
  CurrPos = i;
  LoadCurrent();
  return true;
}

bool TDBObject::Update() {
  bool Saved = false;
  if (IsModified && !FID.empty() && IsRealDirectory(RemoveTrailingBackslash(FullPath()))) {
    // A failed save throws and keeps IsModified, so the values are not silently dropped.
    Data.SaveToFile(fs::path(FullPath() + kInfoFile));
    Saved = true;
  }
  IsModified = false;
  return Saved;
}

bool TDBObject::Add(const std::string& NewName) {
  Update();
  const std::string Name = NewName.empty() ? IDNewName : NewName;
  const int Number = NextNumber();
  const std::string NewID = MakeID(Number, Name);
  std::error_code Ec;
  fs::create_directories(RemoveTrailingBackslash(NewID), Ec);
  if (Ec || !IsRealDirectory(RemoveTrailingBackslash(NewID)))
    return false;
  FID = NewID;
  CurrPos = DirList.Add(NewID);
  LoadCurrent();
  SetValue("Name", Name);
  Update();
  return true;
}

bool TDBObject::Delete() {
  Update();
  if (IsBOF() || IsEOF())
    return false;
  const std::string Victim = DirList[CurrPos];
  const bool Deleted = DeleteFolderTree(Victim);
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
  int Result = -1;
  if (SmartNum) {
    int Prev = 0;
    for (int i = 0; i < DirList.Count(); ++i) {
      const int N = NumberFromID(DirList[i]);
      if (N == -1)
        continue;
      if (N - Prev > 1) {
        Result = N - 1;
        break;
      }
      Prev = N;
    }
  } else if (DirList.Count() > 0) {
    Result = NumberFromID(DirList[DirList.Count() - 1]) + 1;
  }
  if (Result == -1)
    Result = DirList.Count() + 1;
  return Result;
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
  // The note holds the record's own folder name and the name the swap meant to give it.
  std::size_t Start = 0;
  while (Start < Note.size()) {
    std::size_t End = Note.find('\n', Start);
    if (End == std::string::npos)
      End = Note.size();
    const std::string Name = Note.substr(Start, End - Start);
    Start = End + 1;
    if (!IsPlainFolderName(Name) || Name[0] == '.')
      continue;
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
                              fs::path(New1).filename().string() + "\n");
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
