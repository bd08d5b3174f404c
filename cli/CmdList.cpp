#include "Commands.h"

#include "store/Data.h"

#include <filesystem>
#include <iostream>

namespace {

void WarnUnreadable(const TDBObject& Cursor, bool& Failed) {
  if (Cursor.LoadFailed()) {
    std::cerr << "kesan-ritm-cli: list: " << Cursor.LoadFailureText() << '\n';
    Failed = true;
  }
}

std::string FolderName(const std::string& ID) {
  return std::filesystem::path(RemoveTrailingBackslash(ID)).filename().string();
}

} // namespace

int CmdList(const TArgs& Args) {
  if (Args.size() != 1)
    return CliError("list", "usage: kesan-ritm-cli list DB_DIR");
  std::error_code Ec;
  if (!std::filesystem::is_directory(Args[0], Ec))
    return CliError("list", "database folder not found: " + Args[0]);
  TDB Database;
  Database.Open(Args[0]);
  bool Failed = false;
  auto& Patient = *Database.Patient;
  auto& Seance = *Database.Seance;
  for (bool On = !Patient.IsEOF() && !Patient.ID().empty(); On; On = Patient.Next()) {
    WarnUnreadable(Patient, Failed);
    TPatientData P;
    ReadCurrentPatient(P, Patient);
    std::cout << FolderName(P.ID) << '\t' << P.Caption << '\n';
    Seance.SetParentID(P.ID);
    for (bool S = !Seance.ID().empty(); S; S = Seance.Next()) {
      WarnUnreadable(Seance, Failed);
      TSeanceData D;
      ReadSeanceRecord(D, Seance);
      std::cout << "  " << FolderName(D.ID) << '\t' << D.Date << '\t' << D.Status << '\t'
                << D.Caption << '\n';
    }
  }
  return Failed ? 1 : 0;
}
