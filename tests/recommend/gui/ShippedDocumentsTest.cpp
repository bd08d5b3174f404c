// The documents compiled into the program read as RTF and say what the pages expect.
#include "base/SharedRoutines.h"
#include "platform/richtext/RtfReader.h"
#include "recommend/ConstitutionProfile.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

QString ReadDocument(const std::string& Bytes, QTextDocument& Doc) {
  QString Error;
  EXPECT_TRUE(ReadRtf(QByteArray(Bytes.data(), qsizetype(Bytes.size())), Doc, &Error))
      << Error.toStdString();
  return Doc.toPlainText();
}

int TableCount(const QTextDocument& Doc) {
  int N = 0;
  for (QTextFrame* F : Doc.rootFrame()->childFrames())
    N += qobject_cast<QTextTable*>(F) != nullptr;
  return N;
}

// Text decoded from the right code page has no replacement or question marks.
void ExpectCleanText(const QString& Text) {
  EXPECT_FALSE(Text.contains(QChar(0xFFFD)));
  EXPECT_FALSE(Text.contains('?')) << Text.toStdString();
}

} // namespace

TEST(ShippedDocumentsTest, LifestyleDocumentPerDominantFactor) {
  const std::pair<const char*, const char*> Factors[] = {
      {"V", "Вата"}, {"P", "Питта"}, {"K", "Капха"}};
  for (const auto& [Letter, Name] : Factors) {
    SCOPED_TRACE(Letter);
    QTextDocument Doc;
    const QString Text = ReadDocument(LifestyleDocument(Letter), Doc);
    EXPECT_TRUE(Text.startsWith(QStringLiteral("Ваши рекомендации по образу жизни")));
    EXPECT_TRUE(
        Text.contains(QStringLiteral("Преобладающий тип конституции: ") + QString::fromUtf8(Name)));
    for (const char* Section : {"Питание", "Распорядок дня (диначарья)", "Времена года (ритучарья)",
                                "Физическая активность", "Отдых и сон", "Чего следует избегать",
                                "не заменяют консультацию врача"})
      EXPECT_TRUE(Text.contains(QString::fromUtf8(Section))) << Section;
    EXPECT_EQ(TableCount(Doc), 1); // the daily routine
    ExpectCleanText(Text);
  }
}

TEST(ShippedDocumentsTest, BlankAnamnesisCard) {
  std::vector<std::uint8_t> Bytes;
  LoadStoredResource(7, Bytes);
  ASSERT_FALSE(Bytes.empty());
  QTextDocument Doc;
  const QString Text = ReadDocument(std::string(Bytes.begin(), Bytes.end()), Doc);
  for (const char* Heading : {"АНАМНЕСТИЧЕСКАЯ КАРТОЧКА", "Жалобы", "Анамнез заболевания",
                              "Анамнез жизни", "Аллергологический анамнез", "Объективный статус",
                              "Органы дыхания", "Сердечно-сосудистая система", "Нервная система"})
    EXPECT_TRUE(Text.contains(QString::fromUtf8(Heading))) << Heading;
  // The blanks are table cells to write in.
  EXPECT_GT(TableCount(Doc), 10);
  ExpectCleanText(Text);
}
