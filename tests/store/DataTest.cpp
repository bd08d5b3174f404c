#include "store/Data.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
class Records : public ::testing::Test {
protected:
  TTempDir Dir;
  TDB Db;
  void SetUp() override { Db.Open(Dir.Dir()); }
};
} // namespace

TEST_F(Records, AddSeanceRecordWritesOnlyWhatIsGiven) {
  ASSERT_TRUE(Db.Patient->Add("Иванов"));
  const std::string PatientID = Db.Patient->ID();
  TSeanceData S;
  S.Date = "05-03-2010 14:07";
  ASSERT_TRUE(AddSeanceRecord(PatientID, S, *Db.Seance));
  EXPECT_EQ(S.ID, PatientID + "Testblock01/");
  EXPECT_EQ(ReadBytes(S.ID + "Info.txt"), "Date=05-03-2010 14:07\r\n");

  TSeanceData Named;
  Named.Date = "06-03-2010 10:00";
  Named.Status = "1";
  Named.Caption = "Утро";
  ASSERT_TRUE(AddSeanceRecord(PatientID, Named, *Db.Seance));
  EXPECT_EQ(Named.ID, PatientID + "Testblock02_Утро/");

  TSeanceData Read;
  ASSERT_TRUE(Db.Seance->Find(Named.ID));
  Db.Seance->SetValue("DataType", "x");
  ReadSeanceRecord(Read, *Db.Seance);
  EXPECT_EQ(Read.Date, "06-03-2010 10:00");
  EXPECT_EQ(Read.Status, "1");
  EXPECT_EQ(Read.Caption, "Утро");
  EXPECT_EQ(Read.DataType, 0); // not a number
  EXPECT_TRUE(IsSeanceComplete(Read));
  EXPECT_EQ(Read.Kind(), TDataKind::dkSeance);

  TPatientData P;
  ReadCurrentPatient(P, *Db.Patient);
  EXPECT_EQ(P.ID, PatientID);
  EXPECT_EQ(P.Caption, "Иванов");
  EXPECT_EQ(P.Kind(), TDataKind::dkPatient);

  EXPECT_FALSE(AddSeanceRecord("", S, *Db.Seance));
  EXPECT_EQ(TDB::GetParentIDFromID(Named.ID), PatientID);
}

TEST_F(Records, DescriptionIsEscapedTwice) {
  ASSERT_TRUE(Db.Patient->Add("A"));
  TSeanceData S;
  ASSERT_TRUE(AddSeanceRecord(Db.Patient->ID(), S, *Db.Seance));
  Db.Seance->SetValue("description", "x\r\ny");
  Db.Seance->Update();
  EXPECT_EQ(ReadBytes(S.ID + "Info.txt"), "description=x^^y\r\n");
  TDB Again;
  Again.Open(Dir.Dir());
  Again.Seance->SetParentID(Again.Patient->ID());
  EXPECT_EQ(Again.Seance->GetValue("DESCRIPTION"), "x\r\ny");
}

TEST_F(Records, DocumentsAndOptionsAreFilesOfTheirOwn) {
  ASSERT_TRUE(Db.Patient->Add("A"));
  auto& P = *Db.Patient;
  const std::string ID = P.ID();
  EXPECT_EQ(P.GetValue("Epicrisis"), "");
  P.SetValue("Epicrisis", std::string("{\\rtf1 long document}\0tail", 27));
  P.SetValue("Epicrisis", "{\\rtf1 short}");
  EXPECT_EQ(ReadBytes(ID + "Epicrisis.rtf"), "{\\rtf1 short}");
  EXPECT_EQ(P.GetValue("Epicrisis"), "{\\rtf1 short}");
  P.SetValue("General Info", "g");
  P.SetValue("Objective Research", "o");
  P.SetValue("Additional Research", "a");
  EXPECT_EQ(ReadBytes(ID + "Additional Research.rtf"), "a");

  P.SetValue("options", "opaque\r\nbytes");
  EXPECT_EQ(P.GetValue("OPTIONS"), "opaque\r\nbytes");
  EXPECT_EQ(ReadBytes(ID + "Options.txt"), "opaque\r\nbytes");

  // Only the exact spelling reaches the document; other spellings are record keys.
  P.SetValue("epicrisis", "in Info.txt");
  P.Update();
  EXPECT_EQ(ReadBytes(ID + "Info.txt"), "Name=A\r\nepicrisis=in Info.txt\r\n");
  EXPECT_EQ(P.GetValue("Epicrisis"), "{\\rtf1 short}");
}

TEST_F(Records, RecordingSettingsFallBackToDefaults) {
  ASSERT_TRUE(Db.Patient->Add("A"));
  auto& P = *Db.Patient;
  EXPECT_EQ(StrToFloatDotDef(P.GetValue(PatientKey::ScaleMinimum), -800), -800.0f);
  P.SetValue(PatientKey::Threshold, FloatToStrDot(0.08f));
  P.SetValue(PatientKey::SkipTime, "abc");
  EXPECT_EQ(P.GetValue(PatientKey::Threshold), "0.0799999982118607");
  EXPECT_EQ(StrToFloatDotDef(P.GetValue(PatientKey::Threshold), 100), 0.08f);
  EXPECT_EQ(StrToFloatDotDef(P.GetValue(PatientKey::SkipTime), 400), 400.0f);
}
