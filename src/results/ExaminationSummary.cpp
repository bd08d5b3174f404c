#include "results/ExaminationSummary.h"

#include "base/AnsiText.h"
#include "results/IndexTables.h"
#include "results/ParticipantCard.h"
#include "results/Verdicts.h"
#include "store/Data.h"

#include <cstdio>

namespace {

// A verdict is written to follow the conclusion's words; standing alone it starts with a
// capital letter.
std::string Capitalised(const std::string& S) {
  if (S.empty())
    return S;
  std::size_t Pos = 0;
  char32_t C = NextCodePoint(S, Pos);
  if ((C >= U'a' && C <= U'z') || (C >= U'а' && C <= U'я'))
    C -= 0x20;
  else if (C == U'ё')
    C = U'Ё';
  else
    return S;
  std::string Out;
  AppendUtf8(Out, C);
  return Out + S.substr(Pos);
}

std::string OneLine(const std::string& S) {
  std::string Out;
  for (char C : S) {
    if (C == '\r')
      continue;
    Out += C == '\n' ? ' ' : C;
  }
  return Out;
}

} // namespace

std::string SexText(const std::string& Sex) {
  return Sex == "M" ? "мужской" : Sex == "W" ? "женский" : "";
}

TExaminationSummary SummariseExamination(const TExaminationResult& R,
                                         const TSummaryParticipant& Participant,
                                         const std::string& RecordDate) {
  TExaminationSummary S;
  S.Participant = Participant;
  S.SexText = SexText(Participant.Sex);
  S.Date = ExportDateText(RecordDate);
  S.Duration = GetDurationText(R.RealSessionDuration);
  S.Intervals = R.Markers.size() > 1 ? static_cast<int>(R.Markers.size()) - 1 : 0;
  S.Used = static_cast<int>(R.Index.Float("N"));
  for (int i = 0; i < S.Intervals; ++i)
    if (R.Markers[static_cast<std::size_t>(i)].IsBad &&
        R.Markers[static_cast<std::size_t>(i)].AutoBad)
      ++S.AutoExcluded;

  const TIndexRecord& I = R.Index;
  const auto Row = [&](const char* Caption, const char* Key, std::string Verdict) {
    S.Indices.push_back({Caption, I.Text(Key), Capitalised(Verdict)});
  };
  // Without indices there is nothing to judge: the verdicts would read a zero.
  const bool Analysed = I.Has("Mean");
  const auto V = [&](std::string (*Verdict)(const TIndexRecord&)) {
    return Analysed ? Verdict(I) : std::string();
  };
  Row("HR, уд./мин.", "Pulse", V(GetHeartRateVerdict));
  Row("SDNN, мс", "StdDev", "");
  Row("RMSSD, мс", "RMSSD", "");
  Row("ИН, у.е.", "IN", V(GetINVerdict));
  Row("ИЦ, у.е.", "IC", V(GetICVerdict));
  Row("TP, мс^2", "TP", V(GetAdaptationVerdict));
  Row("HF, %", "%HF", V(GetHFVerdict));
  Row("LF, %", "%LF", V(GetLFVerdict));
  Row("VLF, %", "%VLF", V(GetVLFVerdict));
  Row("LF/HF, у.е.", "LF/HF", V(GetBalanceVerdict));

  if (Analysed)
    for (std::size_t Zone : {0u, 1u, 3u, 4u}) {
      TSummaryMeridians Z{MeridiansZone[Zone].Name, {}};
      for (std::size_t j = 0; j < R.Meridians.size(); ++j)
        if (MeridianZoneOf(R.Meridians[j]) == static_cast<int>(Zone)) {
          char Value[32];
          std::snprintf(Value, sizeof Value, " — %.0f %%", static_cast<double>(R.Meridians[j]));
          Z.Meridians.push_back(OneLine(MeridianNames[j]) + Value);
        }
      if (!Z.Meridians.empty())
        S.Meridians.push_back(std::move(Z));
    }
  return S;
}

std::string ExaminationRecordDate(const std::string& ExamID) {
  TDB Db;
  const std::string PatientID = TDB::GetParentIDFromID(ExamID);
  Db.Seance->SetParentID(PatientID);
  return Db.Seance->Find(ExamID) ? Db.Seance->GetValue(SeanceKey::Date) : std::string();
}

TSummaryParticipant ReadSummaryParticipant(const std::string& PatientID) {
  TSummaryParticipant P;
  TDB Db;
  Db.Patient->SetParentID(TDB::GetParentIDFromID(PatientID));
  if (!Db.Patient->Find(PatientID))
    return P;
  P.Name = Db.Patient->GetValue(PatientKey::Name);
  P.Surname = Db.Patient->GetValue(PatientKey::Surname);
  P.Sex = ReadPatientSex(*Db.Patient);
  P.Age = Db.Patient->GetValue(PatientKey::Age);
  return P;
}
