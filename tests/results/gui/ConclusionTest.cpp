/*
 * Checks how a conclusion document gets filled: names between dollar signs in a rich text template
 * give way to patient data, computed values, chart pictures and the meridian block. The narrow
 * tests build a document with MakeDocument, run one replacement step on it and read the outcome
 * back as paragraphs, text styles or pictures. The wider ones send DemoInput through the whole
 * filling, from template bytes or a template file. Several expected texts follow from DemoInput's
 * numbers, so a change there reaches many tests.
 */
#include "results/gui/Conclusion.h"

#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "results/gui/ResultCharts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A folder of this test's own, emptied: the tests run side by side, also from other checkouts.
std::filesystem::path TestFolder() {
  // The process id separates runs going on at the same time, the test name separates tests within
  // one run. The name comes from the running test, so this may only be called from inside a test
  // body.
  const auto Dir = std::filesystem::temp_directory_path() /
                   ("kesan-conclusion-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // A folder left by an earlier process with the same id is dropped first; a missing one is no
  // error.
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  return Dir;
}

const std::filesystem::path kShippedTemplate =
    std::filesystem::path(KESAN_TEST_DATA_DIR) / "../../../resources/app/Conclusion.rtf";

// A document of plain paragraphs, one per line of Text, prepared as the results page does.
void MakeDocument(QTextDocument& Doc, const QString& Text) {
  // The text format set below carries no text style number, so StyleAt reports -1 for text
  // inserted here and a replaced value can be told from its surroundings. A "\n" in Text starts a
  // new paragraph, as QTextCursor::insertText does with line feeds.
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  QTextCharFormat Plain;
  Plain.setFontPointSize(14);
  C.insertText(Text, Plain);
}

// Empty paragraphs are kept as empty strings, so comparing the list also checks blank lines and a
// trailing empty paragraph.
QStringList Paragraphs(const QTextDocument& Doc) {
  QStringList Out;
  for (QTextBlock B = Doc.begin(); B.isValid(); B = B.next())
    Out << B.text();
  return Out;
}

// Text style number and boldness of the character at Pos (the character after it).
struct TStyleAt {
  // -1 if the character's format holds no style number at all, which differs from style 0.
  int Style;
  bool Bold;
};
// A cursor reports the format of the character before it, hence the position one past Pos. The
// const_cast is needed because QTextCursor takes a non-const document; nothing is changed through
// it.
TStyleAt StyleAt(const QTextDocument& Doc, int Pos) {
  QTextCursor C(const_cast<QTextDocument*>(&Doc));
  C.setPosition(Pos + 1);
  const QTextCharFormat F = C.charFormat();
  return {F.hasProperty(PropTextStyle) ? F.intProperty(PropTextStyle) : -1,
          F.fontWeight() >= QFont::DemiBold};
}

// Collects picture formats in document order by walking the fragments, the runs of equal format,
// of each paragraph. Size, alignment and resource name are all read from the format.
std::vector<QTextImageFormat> Images(const QTextDocument& Doc) {
  std::vector<QTextImageFormat> Out;
  for (QTextBlock B = Doc.begin(); B.isValid(); B = B.next())
    for (auto It = B.begin(); !It.atEnd(); ++It)
      if (It.fragment().charFormat().isImageFormat())
        Out.push_back(It.fragment().charFormat().toImageFormat());
  return Out;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers must check
// for emptiness before they compare two results.
QByteArray ReadBytes(const std::filesystem::path& P) {
  QFile F(QString::fromStdString(P.string()));
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// All twelve meridians stand at 30, inside the norm, so a test must move one out of it to get any
// zone listed. The index holds no SDNN entry, which ComputedValues uses as its missing key.
TConclusionInput DemoInput() {
  TConclusionInput In;
  In.HasExamination = true;
  In.Name = QStringLiteral("Иванов И.");
  In.Age = QStringLiteral("42");
  In.Height = QStringLiteral("175");
  In.Weight = QStringLiteral("70");
  In.FullName = QStringLiteral("Иванов Иван Иванович");
  In.Sex = QStringLiteral("мужской");
  In.Date = QStringLiteral("19.11.2026 09:35");
  In.Index =
      TIndexRecord({"N=300", "Mean=812.5", "Pulse=74.0", "VLF=812.3", "LF=455.0", "HF=210.4",
                    "%LF=30.1", "IN=95.2", "Moda=825.0", "X=240.0", "IC=3.100", "TP=1477.7"});
  In.RealSessionDuration = 305;
  In.Meridians.fill(30);
  In.RRChart = QImage(545, 225, QImage::Format_RGB32);
  In.RRChart.fill(Qt::blue);
  In.SpectrumChart = QImage(545, 225, QImage::Format_RGB32);
  In.SpectrumChart.fill(Qt::red);
  return In;
}

} // namespace

TEST(ConclusionTest, ReplacesEveryOccurrenceIgnoringCaseInTheGivenStyle) {
  QTextDocument Doc;
  MakeDocument(Doc, QStringLiteral("Имя: $NAME$; снова $name$ и $NaMe$. Конец"));
  const QTextCursor Caret = ReplacePlaceholder(Doc, QStringLiteral("$NAME$"),
                                               QStringLiteral("Пётр"), ConclusionStyle::Subheading);
  EXPECT_EQ(Doc.toPlainText(), QStringLiteral("Имя: Пётр; снова Пётр и Пётр. Конец"));
  // The caret stands behind the last replacement.
  EXPECT_EQ(Caret.position(), Doc.toPlainText().indexOf(QStringLiteral(". Конец")));
  // First letters of the three inserted words: "Имя: " takes 0 to 4, so the first word is at 5 to
  // 8, the second starts at 17 and the third at 24.
  for (int Pos : {5, 17, 24}) {
    const TStyleAt S = StyleAt(Doc, Pos);
    EXPECT_EQ(S.Style, ConclusionStyle::Subheading) << Pos;
    EXPECT_TRUE(S.Bold) << Pos;
  }
  // The template's own text keeps its format.
  EXPECT_EQ(StyleAt(Doc, 0).Style, -1);

  // With nothing to replace, the returned caret stands at the start of the document and selects
  // nothing.
  const QTextCursor None = ReplacePlaceholder(Doc, QStringLiteral("$AGE$"), QStringLiteral("x"), 0);
  EXPECT_EQ(None.position(), 0);
  EXPECT_FALSE(None.hasSelection());
}

TEST(ConclusionTest, ValueHoldingThePlaceholderIsInsertedOnce) {
  QTextDocument Doc;
  MakeDocument(Doc, QStringLiteral("[$NAME$]"));
  // The search has to go on behind the inserted text. If it looked at that text again, each
  // replacement would bring two new matches and the loop would never end.
  ReplacePlaceholder(Doc, QStringLiteral("$NAME$"), QStringLiteral("$name$$NAME$"), 0);
  EXPECT_EQ(Doc.toPlainText(), QStringLiteral("[$name$$NAME$]"));
}

TEST(ConclusionTest, LineBreaksInAValueStartParagraphs) {
  QTextDocument Doc;
  MakeDocument(Doc, QStringLiteral("до $X$ после"));
  QTextBlockFormat Centered;
  Centered.setAlignment(Qt::AlignHCenter);
  // The alignment is set before the replacement, so the paragraphs that the value opens must take
  // it over from the one they split.
  QTextCursor(&Doc).setBlockFormat(Centered);
  // "\r\n" counts as one break, not two: three paragraphs come out, the first keeping the text
  // before the placeholder and the last the text behind it.
  ReplacePlaceholder(Doc, QStringLiteral("$X$"), QStringLiteral("а\r\nб\nв"), 0);
  EXPECT_EQ(Paragraphs(Doc),
            (QStringList{QStringLiteral("до а"), QStringLiteral("б"), QStringLiteral("в после")}));
  for (QTextBlock B = Doc.begin(); B.isValid(); B = B.next())
    EXPECT_EQ(B.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(ConclusionTest, FilledValuesDoNotMatchInsideLongerPlaceholders) {
  // "$LF$" is no part of "$VLF$" or "$LF%$", "$IN$" none of "$CONCLUSION_IN$": the dollar
  // signs belong to the searched text.
  const QByteArray Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                         "$VLF$|$LF$|$LF%$|$IN$|$CONCLUSION_IN$|$lf$\\par}";
  QTextDocument Doc;
  ASSERT_TRUE(FillConclusionFromRtf(Doc, DemoInput(), Rtf));
  // Only the first paragraph is compared, as the closing \par may leave an empty one after it. The
  // last value is 455.0 again because "$lf$" matches "$LF$" without regard to case.
  EXPECT_EQ(Paragraphs(Doc).value(0),
            QStringLiteral("812.3|455.0|30.1|95.2|состояние эустресса (оптимум приспособления с "
                           "позиции физиологической регуляции)|455.0"));
}

TEST(ConclusionTest, ComputedValues) {
  const auto Values = ConclusionTextValues(DemoInput());
  // The lookup compares text through string_view, since comparing the char pointers would compare
  // addresses. Unlike the replacement in a document it respects case, so "$Mo$" must be spelled
  // exactly so.
  const auto Value = [&](const char* P) {
    for (const auto& V : Values)
      if (std::string_view(V.Placeholder) == P)
        return V.Text;
    // The failure is recorded here because the empty string returned next is also a valid value,
    // as for "$SDNN$" below.
    ADD_FAILURE() << P;
    return QString();
  };
  // 70 kg at 1.75 m: 70 / 3.0625 = 22.857, rounded to 22.9.
  EXPECT_EQ(Value("$IMT$"), QStringLiteral("22.9 (Норма)"));
  // 305 s = 5 * 60 + 5; the seconds are padded to two digits.
  EXPECT_EQ(Value("$SESSION_DURATION$"), QStringLiteral("5 мин. 05 сек. (305 сек.)"));
  // The index gives Moda=825.0 and X=240.0 in milliseconds; the conclusion shows both in seconds
  // with three decimals.
  EXPECT_EQ(Value("$Mo$"), QStringLiteral("0.825"));
  EXPECT_EQ(Value("$VR$"), QStringLiteral("0.240"));
  EXPECT_EQ(Value("$RR_COUNT$"), QStringLiteral("300"));
  EXPECT_EQ(Value("$RRNN$"), QStringLiteral("812.5"));
  EXPECT_EQ(Value("$SDNN$"), QString()); // a missing key gives the empty text
  EXPECT_EQ(Value("$CONCLUSION_BALANCE$"),
            QStringLiteral("преобладанием процесса истощения энергетического потенциала"));

  // Every placeholder once, charts and the meridian block included; our template's own
  // three follow the meridian block.
  const auto& All = ConclusionPlaceholders();
  // The checks below pin positions: pictures at 9 and 10, the meridian heading at 44, the last
  // three at 45 to 47. A placeholder put in anywhere but the end shifts the ones after it.
  EXPECT_EQ(All.size(), 48u);
  EXPECT_EQ(std::string_view(All[9]), "$CHART_RR$");
  EXPECT_EQ(std::string_view(All[10]), "$CHART_SPECTRUM$");
  EXPECT_EQ(std::string_view(All[11]), "$RR_MIN$");
  EXPECT_EQ(std::string_view(All[44]), "$CONCLUSION_MERIDIANS_HEADER$");
  EXPECT_EQ(std::vector<std::string>(All.begin() + 45, All.end()),
            (std::vector<std::string>{"$SESSION_DATE$", "$SEX$", "$FULL_NAME$"}));
}

TEST(ConclusionTest, ChartPlaceholdersBecomePicturesOfTheChartSize) {
  QTextDocument Doc;
  MakeDocument(Doc, QStringLiteral("$CHART_RR$ и ещё $chart_rr$; $CHART_SPECTRUM$"));
  QImage Chart(545, 225, QImage::Format_RGB32);
  Chart.fill(Qt::green);
  // Only this one placeholder is served, so "$CHART_SPECTRUM$" must still be plain text at the
  // end.
  ReplaceChartPlaceholder(Doc, QStringLiteral("$CHART_RR$"), Chart);
  const auto Pics = Images(Doc);
  ASSERT_EQ(Pics.size(), 2u);
  for (const QTextImageFormat& F : Pics) {
    EXPECT_DOUBLE_EQ(F.width(), 545);
    EXPECT_DOUBLE_EQ(F.height(), 225);
    EXPECT_EQ(F.verticalAlignment(), QTextCharFormat::AlignBaseline);
    // The name is stored as it was searched for, also for the picture that replaced the lower-case
    // spelling.
    EXPECT_EQ(F.property(PropItemName).toString(), QStringLiteral("$CHART_RR$"));
    // The format holds only a name; the pixels are a resource of the document under that name, so
    // the picture needs no file.
    const QImage Stored =
        Doc.resource(QTextDocument::ImageResource, QUrl(F.name())).value<QImage>();
    EXPECT_EQ(Stored.size(), QSize(545, 225));
    EXPECT_EQ(Stored.pixelColor(10, 10), QColor(Qt::green));
  }
  // In plain text each picture is a single object replacement character.
  EXPECT_EQ(Doc.toPlainText(), QString(QChar::ObjectReplacementCharacter) +
                                   QStringLiteral(" и ещё ") + QChar::ObjectReplacementCharacter +
                                   QStringLiteral("; $CHART_SPECTRUM$"));
}

TEST(ConclusionTest, ChartPicturesHaveThriceTheDensityAtTheSameSize) {
  // The charts hold no data; the pictures must have their full size even so.
  TResultCharts Charts;
  const QImage RR = ConclusionRRPicture(Charts);
  // 3 * 545 = 1635 and 3 * 225 = 675 pixels. The device pixel ratio of 3 is what brings the
  // picture back to 545 x 225 when it is placed.
  EXPECT_EQ(RR.size(), QSize(1635, 675));
  EXPECT_EQ(RR.devicePixelRatio(), 3);
  EXPECT_EQ(ConclusionSpectrumPicture(Charts).deviceIndependentSize(), QSizeF(545, 225));

  QTextDocument Doc;
  MakeDocument(Doc, QStringLiteral("$CHART_RR$"));
  ReplaceChartPlaceholder(Doc, QStringLiteral("$CHART_RR$"), RR);
  const auto Pics = Images(Doc);
  ASSERT_EQ(Pics.size(), 1u);
  EXPECT_DOUBLE_EQ(Pics[0].width(), 545); // the document's size is unchanged
  EXPECT_DOUBLE_EQ(Pics[0].height(), 225);
  EXPECT_EQ(Doc.resource(QTextDocument::ImageResource, QUrl(Pics[0].name())).value<QImage>().size(),
            QSize(1635, 675));
  // A word processor gets every pixel, shown at 545 x 225 screen pixels (15 twips each).
  const QByteArray Rtf = WriteRtf(Doc);
  EXPECT_TRUE(Rtf.contains("\\picw1635\\pich675")) << Rtf.left(400).toStdString();
  // 545 * 15 = 8175 and 225 * 15 = 3375 twips.
  EXPECT_TRUE(Rtf.contains("\\picwgoal8175\\pichgoal3375"));
}

TEST(ConclusionTest, MeridianBlockListsTheZonesOutsideTheNorm) {
  QTextDocument Doc;
  MakeDocument(Doc, QStringLiteral("Итог\n$CONCLUSION_MERIDIANS_HEADER$$CONCLUSION_MERIDIANS$"));
  TMeridians M;
  M.fill(30);
  M[0] = 10;
  M[3] = 80;
  M[8] = 80;
  InsertMeridianConclusion(Doc, M);
  // Groups follow the order of the zones, and within one the order of the meridians, so 3 and 8
  // share a heading. Each group ends with an empty paragraph; the last empty string is what
  // remains of the paragraph that held the placeholders.
  const QStringList Expected = {
      QStringLiteral("Итог"),
      QStringLiteral("Меридианы:"),
      QStringLiteral("значительное истощение:"),
      QStringLiteral("-функций бронхо-лёгочной системы;"),
      QString(),
      QStringLiteral("значительное напряжение:"),
      QStringLiteral("-процессов усвоения продуктов гидролиза белков, жиров и углеводов;"),
      QStringLiteral("-нервной регуляции висцеральных функций и процессов анаболизма, регуляции "
                     "тонуса сосудов;"),
      QString(),
      QString(),
  };
  EXPECT_EQ(Paragraphs(Doc), Expected);
  // Headings in "Subheading", items in "Normal text".
  const QString Text = Doc.toPlainText();
  EXPECT_EQ(StyleAt(Doc, Text.indexOf(QStringLiteral("Меридианы"))).Style,
            ConclusionStyle::Subheading);
  EXPECT_EQ(StyleAt(Doc, Text.indexOf(QStringLiteral("значительное напряжение"))).Style,
            ConclusionStyle::Subheading);
  EXPECT_TRUE(StyleAt(Doc, Text.indexOf(QStringLiteral("значительное напряжение"))).Bold);
  EXPECT_EQ(StyleAt(Doc, Text.indexOf(QStringLiteral("-функций"))).Style,
            ConclusionStyle::NormalText);
  EXPECT_FALSE(StyleAt(Doc, Text.indexOf(QStringLiteral("-функций"))).Bold);
}

TEST(ConclusionTest, MeridianBlockEdges) {
  TMeridians Norm;
  Norm.fill(25); // the norm's lower bound belongs to it
  // Just under 50, where the next zone starts, so both ends of the norm are tried.
  Norm[5] = 49.9f;
  {
    QTextDocument Doc;
    MakeDocument(Doc, QStringLiteral("A$CONCLUSION_MERIDIANS_HEADER$B$CONCLUSION_MERIDIANS$C"));
    InsertMeridianConclusion(Doc, Norm);
    // With every meridian in the norm both placeholders vanish without a heading or a paragraph
    // break.
    EXPECT_EQ(Doc.toPlainText(), QStringLiteral("ABC"));
  }
  {
    // Without the placeholder the block goes to the very start.
    QTextDocument Doc;
    MakeDocument(Doc, QStringLiteral("Текст"));
    TMeridians M = Norm;
    M[4] = 50; // "незначительное напряжение" starts at 50
    InsertMeridianConclusion(Doc, M);
    // "Меридианы:" is missing here because that heading is written only in place of its own
    // placeholder, which this document lacks.
    EXPECT_EQ(Paragraphs(Doc), (QStringList{QStringLiteral("незначительное напряжение:"),
                                            QStringLiteral("-функции сердца;"), QString(),
                                            QStringLiteral("Текст")}));
  }
}

TEST(ConclusionTest, FillingNeedsAnExaminationAndATemplate) {
  const std::filesystem::path Dir = TestFolder();
  const auto Template = Dir / "Conclusion.rtf";
  // The unnamed stream is closed at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(Template) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 $NAME$\\par}";

  QTextDocument Doc;
  MakeDocument(Doc, QStringLiteral("старое"));
  TConclusionInput In = DemoInput();
  In.HasExamination = false;
  EXPECT_FALSE(FillConclusion(Doc, In, Template));
  // A refused filling also clears the document, so the text of an earlier conclusion cannot be
  // taken for this one.
  EXPECT_TRUE(Doc.isEmpty());

  In.HasExamination = true;
  EXPECT_FALSE(FillConclusion(Doc, In, Dir / "missing.rtf"));
  EXPECT_TRUE(Doc.isEmpty());

  // Old text is put in again so that the successful filling is seen to replace it rather than add
  // to it.
  MakeDocument(Doc, QStringLiteral("старое"));
  EXPECT_TRUE(FillConclusion(Doc, In, Template));
  EXPECT_EQ(Paragraphs(Doc).value(0), QStringLiteral("Иванов И."));
  // The filling itself cannot be undone, yet undo stays switched on for the edits that follow.
  EXPECT_FALSE(Doc.isUndoAvailable());
  EXPECT_TRUE(Doc.isUndoRedoEnabled());
  // Styles 0 and 2 are the conclusion's whatever the template brings.
  const TRichTextStyleSheet Sheet = StyleSheetOf(Doc);
  // An assertion, not an expectation, because the lines below index the list up to 2.
  ASSERT_GE(Sheet.TextStyles.size(), 3);
  EXPECT_EQ(Sheet.TextStyles[0].Name, QStringLiteral("Normal text"));
  EXPECT_EQ(Sheet.TextStyles[2].Name, QStringLiteral("Subheading"));
  std::filesystem::remove_all(Dir);
}

TEST(ConclusionTest, TemplateTooLargeForTheEditorIsNotRead) {
  // The filled conclusion is an editor's document: a template over 10 MB or a million
  // paragraphs would take minutes and gigabytes; it is refused and the user told why.
  const std::filesystem::path Dir = TestFolder();
  const auto Template = Dir / "Conclusion.rtf";
  std::string Paragraphs = "{\\rtf1 $NAME$";
  // Runs 1,000,001 times, one paragraph mark over the limit. At 5 bytes each the file stays near 5
  // MB, so this case is refused for its paragraphs and not for its size.
  for (int i = 0; i <= 1'000'000; ++i)
    Paragraphs += "\\par ";
  for (const std::string& Rtf :
       {"{\\rtf1 $NAME$ " + std::string(10 * 1024 * 1024, 'x') + "}", Paragraphs + "}"}) {
    // Both cases use the same file; truncating it keeps the first text out of the second.
    std::ofstream(Template, std::ios::binary | std::ios::trunc) << Rtf;
    QTextDocument Doc;
    MakeDocument(Doc, QStringLiteral("старое"));
    QString Error;
    EXPECT_FALSE(FillConclusion(Doc, DemoInput(), Template, &Error));
    // Only the start of the message is fixed: the reason and the template's path.
    EXPECT_TRUE(Error.startsWith(QStringLiteral("Документ слишком велик для редактора: ") +
                                 QString::fromStdString(Template.string())))
        << Error.toStdString();
    EXPECT_TRUE(Doc.isEmpty());
  }
  std::filesystem::remove_all(Dir);
}

TEST(ConclusionTest, ShippedTemplateHoldsEveryPlaceholderAndFillsCompletely) {
  const QByteArray Rtf = ReadBytes(kShippedTemplate);
  // Stops here if the file cannot be read; otherwise the comparison with the built copy below
  // could pass on two empty arrays.
  ASSERT_FALSE(Rtf.isEmpty()) << kShippedTemplate;
  QTextDocument Template;
  ASSERT_TRUE(ReadRtf(Rtf, Template));
  const QString Text = Template.toPlainText();
  for (const char* P : ConclusionPlaceholders())
    EXPECT_TRUE(Text.contains(QString::fromUtf8(P), Qt::CaseInsensitive)) << P;
  // The build puts the same template beside the program.
  EXPECT_EQ(ReadBytes(std::filesystem::path(KESAN_APP_DIR) / "Conclusion.rtf"), Rtf);

  TConclusionInput In = DemoInput();
  // Puts one meridian outside the norm so that the block is written; its line about the stomach is
  // looked for below.
  In.Meridians[2] = 90;
  QTextDocument Doc;
  ASSERT_TRUE(FillConclusionFromRtf(Doc, In, Rtf));
  const QString Filled = Doc.toPlainText();
  // Catches any placeholder left over, also one that the template has but the list of placeholders
  // does not.
  EXPECT_FALSE(Filled.contains(QRegularExpression(QStringLiteral("\\$[A-Za-z_%]+\\$"))))
      << Filled.toStdString();
  EXPECT_TRUE(Filled.contains(QStringLiteral("Иванов И.")));
  // Paragraph ends are "\n" in plain text, so the first two entries also check that the value
  // stands in the paragraph right after its label.
  for (const char* Line : {"Фамилия, имя, отчество\nИванов Иван Иванович\n", "Пол\nмужской\n",
                           "Дата обследования: 19.11.2026 09:35"})
    EXPECT_TRUE(Filled.contains(QString::fromUtf8(Line))) << Line << "\n" << Filled.toStdString();
  EXPECT_TRUE(Filled.contains(QStringLiteral("-процессов пищеварения в желудке;")));
  EXPECT_TRUE(Filled.contains(QStringLiteral("не является медицинским диагнозом")));
  EXPECT_EQ(Images(Doc).size(), 2u);

  // Saved as RTF, the filled conclusion reads back the same, pictures included.
  QTextDocument Back;
  // Prepared like the filled document, so that differing defaults do not show up as differences in
  // the dumps.
  PrepareConclusionDocument(Back);
  ASSERT_TRUE(ReadRtf(WriteRtf(Doc), Back));
  EXPECT_EQ(DumpDocument(Back).toStdString(), DumpDocument(Doc).toStdString());
}

TEST(ConclusionTest, SaveNameGetsTheExtensionUnlessItHoldsIt) {
  // The extension counts wherever ".rtf" occurs in the name, and only in lower case: "a.rtf.bak"
  // is left alone while "report.RTF" gets a second extension.
  const std::pair<const char*, const char*> Cases[] = {
      {"report", "report.rtf"},
      {"report.rtf", "report.rtf"},
      {"a.rtf.bak", "a.rtf.bak"},
      {"report.RTF", "report.RTF.rtf"},
      {"/tmp/заключение", "/tmp/заключение.rtf"},
  };
  for (const auto& [In, Out] : Cases)
    EXPECT_EQ(RtfSaveName(QString::fromUtf8(In)), QString::fromUtf8(Out)) << In;
}
