#include "store/RecordText.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace std::string_literals;

struct TEscapeCase {
  std::string Value;
  std::string Stored;
  std::string ReadBack;
};

TEST(RecordText, EscapingTable) {
  const TEscapeCase Cases[] = {
      {"a\r\nb", "a^nb", "a\r\nb"}, {"^n", "^^", "^n"},
      {"^^", "^^", "^n"}, // a stored "^^" always reads back as "^n"
      {"^N", "^^", "^n"}, // patterns ignore the case of Latin letters
      {"a\tb", "a^tb", "a\tb"},     {"a\0b"s, "a^zb", "a\0b"s},
      {"^t", "^t", "\t"}, // "^t" typed into a value reads back as a TAB
      {"^z", "^z", "\0"s},          {"plain = text ", "plain = text ", "plain = text "},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    EXPECT_EQ(EscapeValue(C.Value), C.Stored);
    EXPECT_EQ(UnescapeValue(C.Stored), C.ReadBack);
  }
  EXPECT_EQ(UnescapeValue("^N^T^Z"), "\r\n\t\0"s);
}

TEST(RecordText, EntriesKeysAndValues) {
  TRecordText R;
  R.SetFileBytes("Age=30\r\nage=31\r\nKey=a=b\r\n Name=x\r\nno key here\r\n\r\nName= y \r\n");
  EXPECT_EQ(R.Read("AGE"), "30");   // first of duplicate keys wins
  EXPECT_EQ(R.Read("Key"), "a=b");  // value keeps further "="
  EXPECT_EQ(R.Read("Name"), " y "); // " Name" is another key; blanks are never trimmed
  EXPECT_EQ(R.Read(" name"), "x");
  EXPECT_EQ(R.Read("no key here"), "");
  EXPECT_EQ(R.Lines.size(), 7u); // lines without "=" and empty lines stay

  R.Write("AGE", "40"); // replaced in place, spelled as in the call
  EXPECT_EQ(R.Lines[0], "AGE=40");
  R.Write("age", ""); // the empty value removes the first entry only
  EXPECT_EQ(R.Read("Age"), "31");
  R.Write("New", "v");
  EXPECT_EQ(R.Lines.back(), "New=v");
}

TEST(RecordText, CyrillicKeysFoldCase) {
  TRecordText R;
  R.Write("Ёмкость", "1");
  EXPECT_EQ(R.Read("ёМКОСТЬ"), "1");
}

TEST(RecordText, SavesCrLfWindows1251AndLoadsEveryLineBreak) {
  TTempDir Dir;
  const auto File = Dir.Path() / "Info.txt";
  TRecordText R;
  R.Write("A", "1");
  R.Write("B", "2");
  R.SaveToFile(File);
  EXPECT_EQ(ReadBytes(File), "A=1\r\nB=2\r\n");

  R.Clear();
  R.Write("Name", "Иванов\u00E9");
  R.SaveToFile(File);
  EXPECT_EQ(ReadBytes(File), "Name=\xC8\xE2\xE0\xED\xEE\xE2?\r\n");

  WriteBytes(File, "a=1\r\nb=2\rc=3\nd=4");
  TRecordText L;
  EXPECT_TRUE(L.LoadFromFile(File));
  EXPECT_EQ(L.Lines, (std::vector<std::string>{"a=1", "b=2", "c=3", "d=4"}));
}

TEST(RecordText, RawLineBreakInValueSplitsAfterReload) {
  TTempDir Dir;
  const auto File = Dir.Path() / "Info.txt";
  // Only CR LF is escaped: a lone LF or a lone CR stays raw and ends the line on reload.
  for (const char* Value : {"x\ny", "x\ry"}) {
    TRecordText R;
    R.Write("K", Value);
    EXPECT_EQ(R.StoredValue("K"), Value);
    R.Write("Next", "z");
    R.SaveToFile(File);
    TRecordText L;
    L.LoadFromFile(File);
    EXPECT_EQ(L.Read("K"), "x");
    EXPECT_EQ(L.Lines, (std::vector<std::string>{"K=x", "y", "Next=z"}));
  }
}

TEST(RecordText, HostileFilesLoadWithoutFailing) {
  TTempDir Dir;
  const auto File = Dir.Path() / "Info.txt";

  // UTF-16 with Latin text: the zero bytes are dropped, the BOM becomes part of the key.
  WriteBytes(File, "\xFF\xFE"
                   "A\0=\0"
                   "1\0\r\0\n\0"s);
  TRecordText U;
  EXPECT_TRUE(U.LoadFromFile(File));
  EXPECT_EQ(U.Read("A"), "");
  EXPECT_EQ(U.Read("\u044F\u044EA"), "1"); // 0xFF 0xFE decode as "яю"

  // Binary garbage: decodes to something, never throws.
  std::string Garbage;
  for (int i = 0; i < 100000; ++i)
    Garbage += static_cast<char>((i * 7919) & 0xFF);
  WriteBytes(File, Garbage);
  TRecordText G;
  EXPECT_TRUE(G.LoadFromFile(File));
  EXPECT_FALSE(G.Lines.empty());

  // Tens of megabytes with a key at the very end.
  {
    std::string Big(30u << 20, 'x');
    for (std::size_t i = 1000; i < Big.size(); i += 1000)
      Big[i] = '\n';
    Big += "\r\nLast=ok\r\n";
    WriteBytes(File, Big);
  }
  TRecordText B;
  EXPECT_TRUE(B.LoadFromFile(File));
  EXPECT_EQ(B.Read("Last"), "ok");

  // A folder where the file is expected: it exists, but reads as an empty record.
  std::filesystem::remove(File);
  std::filesystem::create_directory(File);
  bool Failed = false;
  TRecordText D;
  D.Lines = {"stale=1"};
  EXPECT_TRUE(D.LoadFromFile(File, &Failed));
  EXPECT_TRUE(Failed);
  EXPECT_TRUE(D.Empty());
  // ... and saving over it is an error that reaches the caller.
  D.Write("A", "1");
  EXPECT_THROW(D.SaveToFile(File), std::system_error);

  TRecordText M;
  EXPECT_FALSE(M.LoadFromFile(Dir.Path() / "missing.txt"));
}

TEST(RecordText, UnreadableFileIsAnEmptyRecord) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not stop the superuser";
  TTempDir Dir;
  const auto File = Dir.Path() / "Info.txt";
  WriteBytes(File, "A=1\r\n");
  ::chmod(File.c_str(), 0);
  bool Failed = false;
  TRecordText R;
  EXPECT_TRUE(R.LoadFromFile(File, &Failed));
  EXPECT_TRUE(Failed);
  EXPECT_TRUE(R.Empty());
}

TEST(RecordText, FailedSaveLeavesOldFileIntact) {
  TTempDir Dir;
  const auto File = Dir.Path() / "sub" / "Info.txt";
  TRecordText R;
  R.Write("A", "1");
  EXPECT_THROW(R.SaveToFile(File), std::system_error); // folder missing
  EXPECT_FALSE(std::filesystem::exists(File));
  std::filesystem::create_directory(Dir.Path() / "sub");
  R.SaveToFile(File);
  R.Write("A", "2");
  R.SaveToFile(File);
  EXPECT_EQ(ReadBytes(File), "A=2\r\n");
  // No temporary files are left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path() / "sub"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(RecordText, FloatToStrDot) {
  const std::pair<float, const char*> Cases[] = {
      {5.0f, "5"},
      {-800.0f, "-800"},
      {0.08f, "0.0799999982118607"},
      {0.5f, "0.5"},
      {100.0f, "100"},
      {0.0f, "0"},
      {1e-4f, "9.99999974737875E-5"},
      {0.001f, "0.00100000004749745"},
      {1e20f, "1.00000002004088E20"},
      {123456.0f, "123456"},
  };
  for (const auto& [V, Text] : Cases)
    EXPECT_EQ(FloatToStrDot(V), Text) << V;
}

TEST(RecordText, StrToFloatDotDef) {
  EXPECT_EQ(StrToFloatDotDef("0.0799999982118607", 1), 0.08f);
  EXPECT_EQ(StrToFloatDotDef("-800", 1), -800.0f);
  EXPECT_EQ(StrToFloatDotDef(" 2.5e1 ", 1), 25.0f);
  EXPECT_EQ(StrToFloatDotDef(".5", 1), 0.5f);
  EXPECT_EQ(StrToFloatDotDef("+3.", 1), 3.0f);
  EXPECT_EQ(StrToFloatDotDef("1e-999", 1), 0.0f);
  EXPECT_EQ(StrToFloatDotDef("0.0000000000000000000000000000000000000000000000001", 1), 0.0f);
  EXPECT_EQ(StrToFloatDotDef("1e999", 1), 1.0f);
  for (const char* Bad : {"", " ", "0,5", "abc", "1e", "--1", "inf", "nan", "0x10", "1e99", "5 5"})
    EXPECT_EQ(StrToFloatDotDef(Bad, -7.0f), -7.0f) << Bad;
  for (const auto& [Text, V] :
       std::initializer_list<std::pair<const char*, int>>{{"42", 42},
                                                          {"-3", -3},
                                                          {" 7", 7},
                                                          {"+1", 1},
                                                          {"", -1},
                                                          {"1.5", -1},
                                                          {"x", -1},
                                                          {"99999999999", -1},
                                                          {"7 ", -1}})
    EXPECT_EQ(StrToIntDef(Text, -1), V) << Text;
}
