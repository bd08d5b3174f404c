#pragma once
// The two record levels of the database (participants, and their examinations), their keys,
// and the small payload objects the lists carry for each record.
#include "store/DBEngine.h"

#include <string>

// Participants: DATA/Student0001_Name/.
class TPatientDBObject : public TDBObject {
public:
  explicit TPatientDBObject(TDB* AOwner);
  // The four documents and "Options" are files of their own beside Info.txt.
  std::string GetValue(const std::string& Key) const override;
  void SetValue(const std::string& Key, const std::string& Value) override;
  bool Add(const std::string& NewName) override { return TDBObject::Add(NewName); }

  // Keys whose value is the whole content of the file ID + key + ".rtf" (exact spelling).
  static bool IsDocumentKey(const std::string& Key);
};

// Examinations: participant folder + Testblock01/.
class TSeanceDBObject : public TDBObject {
public:
  explicit TSeanceDBObject(TDB* AOwner);
  // "Description" is escaped twice on store and unescaped twice on read.
  std::string GetValue(const std::string& Key) const override;
  void SetValue(const std::string& Key, const std::string& Value) override;
};

// Keys of the participant record.
namespace PatientKey {
inline const char* const Name = "Name";
inline const char* const Surname = "Surname";
inline const char* const Age = "Age";
inline const char* const Address = "Address";
inline const char* const Phone = "Phone";
inline const char* const Education = "Education";
inline const char* const Occupation = "Occupation";
inline const char* const Job = "Job";
inline const char* const Gender = "Gender";                       // "M" or "W"
inline const char* const Antro1 = "Antro1";                       // height, cm
inline const char* const Antro2 = "Antro2";                       // arm span, cm
inline const char* const Antro3_M = "Antro3_M";                   // shoulder width, cm (men)
inline const char* const Antro3_W = "Antro3_W";                   // clothing size 44..54 (women)
inline const char* const Antro4 = "Antro4";                       // distance between the pupils, mm
inline const char* const Antro5 = "Antro5";                       // weight, kg
inline const char* const ScaleMinimum = "Training.Scale.Minimum"; // µV, default -800
inline const char* const ScaleMaximum = "Training.Scale.Maximum"; // µV, default 800
inline const char* const ScaleTime = "Training.Scale.Time";       // s, default 5
inline const char* const Threshold = "Training.Algorithm.Threshold"; // µV, default 100
inline const char* const SkipTime = "Training.Algorithm.SkipTime";   // ms, default 400
// "1": threshold and refractory time from the signal; "0": the two values above. Missing: "1"
// unless a threshold is stored.
inline const char* const AutoThreshold = "Training.Algorithm.Auto";
// "0": the analysis takes every interval the practitioner did not exclude; missing or "1":
// intervals the classification finds not normal are excluded as well.
inline const char* const AutoExclude = "Analysis.AutoExclude";
// "qrs" or "threshold" (the rise threshold above). Missing: "qrs" unless a fixed threshold is
// stored.
inline const char* const Detector = "Training.Algorithm.Detector";
// The sensor recorded from: "hrvlink", "ble:<address>" or "capture:<file>", and its name.
inline const char* const Sensor = "Training.Sensor";
inline const char* const SensorName = "Training.Sensor.Name";
inline const char* const Options = "Options";
} // namespace PatientKey

// Keys of the examination record.
namespace SeanceKey {
inline const char* const Date = "Date";     // "dd-mm-yyyy hh:nn"
inline const char* const Status = "Status"; // "1" when complete
// "1": the recording stopped before its duration or holds fewer than 3 intervals; with
// Status "1" it shows its results, flagged, and can be recorded again.
inline const char* const Aborted = "Aborted";
inline const char* const Name = "Name";
inline const char* const DataType = "DataType";
inline const char* const Description = "Description";
// "<format>:<file name>" of an examination imported from another program's file.
inline const char* const Source = "Source";
} // namespace SeanceKey

enum class TDataKind { dkPatient, dkSeance };

// Payload of one list node.
class TDataObject {
public:
  virtual ~TDataObject() = default;
  std::string ID;      // the record ID
  std::string Caption; // the record's Name value
  bool Modify = false; // the record's card was edited since it was loaded
  virtual TDataKind Kind() const = 0;
};

class TPatientData : public TDataObject {
public:
  TDataKind Kind() const override { return TDataKind::dkPatient; }
};

class TSeanceData : public TDataObject {
public:
  std::string Date;
  std::string Status;
  bool Aborted = false; // "Aborted" is "1"
  int DataType = 0;
  TDataKind Kind() const override { return TDataKind::dkSeance; }
};

bool ReadCurrentPatient(TPatientData& PatientData, const TDBObject& Cursor);
bool ReadSeanceRecord(TSeanceData& SeanceData, const TDBObject& Cursor);
// Creates an examination under PatientID with the date, status and caption of SeanceData;
// SeanceData.ID receives the new record's ID.
bool AddSeanceRecord(const std::string& PatientID, TSeanceData& SeanceData, TDBObject& Cursor);

// Why Name cannot be a participant's name, in Russian; empty when it can. A line break or
// another control character would split the record's line, and a character that
// Windows-1251 lacks would read back as "?": the participant would not be found again
// under the name given.
std::string ParticipantNameProblem(const std::string& Name);

// An examination is complete when its "Status" is "1".
inline bool IsSeanceComplete(const TSeanceData& S) {
  return S.Status == "1";
}
// A complete examination whose recording was cut short.
inline bool IsSeanceAborted(const TSeanceData& S) {
  return IsSeanceComplete(S) && S.Aborted;
}
