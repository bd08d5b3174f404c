#include "results/ExaminationAnalysis.h"

#include "acquisition/SignalFiles.h"
#include "store/AnsiText.h"
#include "store/Data.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

int LastSampleSeconds(const std::string& ECGFile, bool& Readable) {
  TSignalFileHolder View(OpenSignalFile(ECGFile));
  Readable = View != nullptr;
  if (!View || View->Count == 0)
    return 0;
  const float T = SignalRecordAt(*View, View->Count - 1).First;
  return std::isfinite(T) && T > 0 && T < 1e9f ? static_cast<int>(T) : 0;
}

void AppendJsonString(std::string& Out, std::string_view S) {
  Out += '"';
  for (char C : S) {
    switch (C) {
    case '"':
      Out += "\\\"";
      break;
    case '\\':
      Out += "\\\\";
      break;
    case '\r':
      Out += "\\r";
      break;
    case '\n':
      Out += "\\n";
      break;
    case '\t':
      Out += "\\t";
      break;
    default:
      if (static_cast<unsigned char>(C) < 0x20) {
        char Buf[8];
        std::snprintf(Buf, sizeof Buf, "\\u%04x", C);
        Out += Buf;
      } else {
        Out += C;
      }
    }
  }
  Out += '"';
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?: the plain decimal numbers the index record writes.
bool IsJsonNumber(std::string_view S) {
  std::size_t i = 0;
  if (i < S.size() && S[i] == '-')
    ++i;
  auto Digit = [&](std::size_t k) { return k < S.size() && S[k] >= '0' && S[k] <= '9'; };
  if (!Digit(i))
    return false;
  if (S[i] == '0')
    ++i;
  else
    while (Digit(i))
      ++i;
  if (i < S.size() && S[i] == '.') {
    ++i;
    if (!Digit(i))
      return false;
    while (Digit(i))
      ++i;
  }
  return i == S.size();
}

} // namespace

void ReanalyseMarkers(TExaminationResult& R) {
  R.HRV = CalcHRVIndices(R.Markers);
  R.Index = TIndexRecord(R.HRV.Record().Lines);
  R.Factors = CalcConstitutionFactors(R.Index);
  R.Meridians = CalcMeridians(R.Index);
  R.MeridianText = GetMeridiansStr(R.Meridians);
}

TExaminationResult AnalyseExamination(const std::string& ExamDir, TMessageSink& Messages) {
  TExaminationResult R;
  R.ExamID = AddTrailingBackslash(ExamDir);
  R.PatientID = TDB::GetParentIDFromID(R.ExamID);

  R.HasRR = LoadRRMarkers(R.ExamID + "RR.bfd", R.Markers);
  R.RealSessionDuration = LastSampleSeconds(R.ExamID + "ECG.bfd", R.HasECG);
  ReanalyseMarkers(R);

  // The participant card: the examination's parent folder.
  TDB Db;
  if (!R.PatientID.empty()) {
    auto& Patient = *Db.Patient;
    Patient.SetParentID(TDB::GetParentIDFromID(R.PatientID));
    if (Patient.Find(R.PatientID)) {
      R.Sex = ReadPatientSex(Patient);
      R.Age = Patient.GetValue(PatientKey::Age);
      R.Body = ReadAnthropometry(Patient);
    }
  }
  R.Profile =
      GetVPK(Db, R.ExamID, R.Body, R.Sex, TVPK{R.Factors.V, R.Factors.P, R.Factors.K}, Messages);
  R.FactorOrder = FactorOrder(R.Profile);
  R.Dominant = DominantFactor(R.Profile);
  return R;
}

std::string IndexRecordJson(const TRecordText& Record) {
  std::string Out = "{";
  bool First = true;
  for (const auto& Line : Record.Lines) {
    const auto Eq = Line.find('=');
    if (Eq == std::string::npos)
      continue;
    Out += First ? "\n  " : ",\n  ";
    First = false;
    AppendJsonString(Out, std::string_view(Line).substr(0, Eq));
    Out += ": ";
    const std::string_view Value = std::string_view(Line).substr(Eq + 1);
    if (IsJsonNumber(Value))
      Out += Value;
    else
      AppendJsonString(Out, Value);
  }
  Out += First ? "}" : "\n}";
  return Out;
}
