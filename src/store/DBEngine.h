#pragma once
// The folder database: every record is a folder holding Info.txt; a cursor walks the
// records of one level (the folders of one parent folder) in name order. Record IDs are
// folder paths ending with "/".
#include "store/PathRoutines.h"
#include "store/RecordText.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDB;
class TDBObject;
class TPatientDBObject;
class TSeanceDBObject;

// Called after a record folder was renamed because its "Name" changed.
using TOnIDChanged = std::function<void(const TDBObject& DBObject, const std::string& OldID,
                                        const std::string& NewID)>;
// Called when the values of a record could not be saved while the cursor left it; Message
// names the record and the reason. The cursor has moved on and the values are not saved.
using TOnSaveFailed = std::function<void(const TDBObject& DBObject, const std::string& Message)>;
// Asked before a save writes over a record whose Info.txt changed on disk since the cursor
// read it (another program wrote it): true writes over it, false drops the values. Without
// a handler such a save is refused (std::runtime_error).
using TOnRecordChanged = std::function<bool(const TDBObject& DBObject)>;

// The cursor operations every record level offers.
class TDBCustomObject {
public:
  virtual ~TDBCustomObject() = default;
  virtual std::string GetValue(const std::string& Key) const = 0;
  virtual void SetValue(const std::string& Key, const std::string& Value) = 0;
  virtual std::string ParentID() const = 0;
  virtual void SetParentID(const std::string& Value) = 0;
  // Before the first record, past the last one ("EOF" is a C library macro, hence the names).
  virtual bool IsBOF() const = 0;
  virtual bool IsEOF() const = 0;
  virtual std::string ID() const = 0;
  virtual void SetID(const std::string& Value) = 0;
  virtual bool Add(const std::string& NewName) = 0;
  virtual bool First() = 0;
  virtual bool Last() = 0;
  virtual bool Next() = 0;
  virtual bool Prev() = 0;
  virtual bool Find(const std::string& ID) = 0;
  virtual bool Update() = 0;
  virtual bool Delete() = 0;
  virtual bool Exchange(std::string& ID1, std::string& ID2) = 0;
};

// The IDs of one level, kept in case-insensitive name order (duplicates allowed).
class TDirList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& operator[](int i) const { return FItems[i].ID; }
  void Clear() { FItems.clear(); }
  int Add(const std::string& ID); // returns the index it was inserted at
  void Delete(int i) { FItems.erase(FItems.begin() + i); }
  int IndexOf(const std::string& ID) const; // case-insensitive; -1 when absent
  // Bulk filling: append in any order, then Sort once.
  void Append(const std::string& ID);
  void Sort();

private:
  struct TItem {
    std::string ID;
    std::u32string Key;
  };
  std::vector<TItem> FItems;
};

class TDBObject : public TDBCustomObject {
public:
  explicit TDBObject(TDB* AOwner);
  ~TDBObject() override;
  TDBObject(const TDBObject&) = delete;
  TDBObject& operator=(const TDBObject&) = delete;

  std::string GetValue(const std::string& Key) const override;
  void SetValue(const std::string& Key, const std::string& Value) override;
  std::string ParentID() const override { return FPID; }
  void SetParentID(const std::string& Value) override;
  bool IsBOF() const override;
  bool IsEOF() const override;
  std::string ID() const override { return FID; }
  void SetID(const std::string& Value) override;
  bool Add(const std::string& NewName) override;
  bool First() override;
  bool Last() override;
  bool Next() override;
  bool Prev() override;
  bool Find(const std::string& ID) override;
  // Saves changed values. A save that fails throws std::system_error naming the record, once:
  // the values are then given up, so the next move does not fail on them again. The moves
  // themselves never throw for it (see TOnSaveFailed). A record whose Info.txt could not be
  // read is never written over (what it holds would be lost; std::system_error with the
  // reason it was not read), nor one changed on disk since it was read unless
  // TDB::OnRecordChanged allows it.
  bool Update() override;
  bool Delete() override;
  bool Exchange(std::string& ID1, std::string& ID2) override;

  std::string FullPath() const { return FID; }
  std::string ParentPath() const { return FPID; }

  // Folder of the top level, used when ParentID is set to the empty text.
  void SetDBPath(const std::string& Path) { DBPath = Path; }
  int RecordCount() const { return DirList.Count(); }
  int Position() const { return CurrPos; }
  // The current record's Info.txt exists but could not be read (its values are empty).
  bool LoadFailed() const { return FLoadFailed; }
  // Why it could not be read (errno), 0 when it was.
  int LoadError() const { return FLoadError; }
  // "не удалось прочитать <file>: <reason>" for a record that LoadFailed.
  std::string LoadFailureText() const;
  // The text that names the current record in messages: its "Name", else its folder name.
  std::string RecordTitle() const;
  // The stamp of the current record's Info.txt as it was read or last saved.
  const TFileStamp& LoadStamp() const { return FStamp; }
  // The message of the last save that failed while the cursor moved (empty when none since
  // the last call); taking it clears it.
  std::string TakeSaveFailure();

  std::string MakeID(int Number, const std::string& Name) const;
  int NumberFromID(const std::string& ID) const;
  int NextNumber() const;

protected:
  bool LoadCurrent();
  bool RenameByName(const std::string& NewName);
  // Folder rename used by the record operations; refuses to replace an existing folder.
  virtual bool RenameFolder(const std::string& From, const std::string& To);
  void ClearCurrent();
  // Update before the cursor leaves the record. A failed save never stops the move: it is
  // reported once (OnSaveFailed, TakeSaveFailure) and the unsaved values are dropped.
  void SaveBeforeLeaving();
  // A record folder of this database: a real folder, or a link to a folder that stays
  // inside the database and does not lead back up to the level that lists it.
  bool IsRecordFolder(const std::string& Path) const;
  bool IsFollowableLink(const std::string& Path) const;
  // Moves back a record left in "Tmp" by an interrupted swap of two records.
  void RecoverExchangeLeftover();

  TDB* DB = nullptr;
  std::string DBPath;
  std::string FID;
  std::string FPID;
  bool IsModified = false;
  int CurrPos = -1;
  TRecordText Data;
  TDirList DirList;
  std::string IDPrefix;
  std::string IDNewName;
  int IDNumDigits = 0;
  int IDFullLength = 0;
  bool SmartNum = false;
  bool FLoadFailed = false;
  int FLoadError = 0;
  TFileStamp FStamp;
  std::string FSaveFailure;
};

class TDB {
public:
  TDB();
  ~TDB();
  TDB(const TDB&) = delete;
  TDB& operator=(const TDB&) = delete;

  void Open(const std::string& DBPath);
  void Close() {}
  static std::string GetParentIDFromID(const std::string& ID);
  static bool SessionHasData(const std::string& ID);

  TOnIDChanged OnIDChanged;
  TOnSaveFailed OnSaveFailed;
  TOnRecordChanged OnRecordChanged;
  std::unique_ptr<TPatientDBObject> Patient;
  std::unique_ptr<TSeanceDBObject> Seance;
  std::string Path;
  std::string DataPath;
};
