#pragma once
// The automatically filled conclusion of an examination: the template Conclusion.rtf from
// the program folder, read into a QTextDocument, with every "$NAME$"-style placeholder
// replaced by a value of the participant or the examination, a verdict sentence, a chart
// picture or the meridian block. Nothing here needs a window; the results page only shows
// the document and puts the caret at its start.
#include "results/IndexRecord.h"
#include "results/MeridianProfile.h"

#include <QImage>
#include <QString>
#include <QTextCursor>

#include <filesystem>
#include <string>
#include <vector>

class QTextDocument;
struct TExaminationResult;

// Numbers of the text and paragraph styles of the conclusion documents (their formats are
// ConclusionStyleSheet() of platform/richtext/RichTextFormat.h).
namespace ConclusionStyle {
constexpr int NormalText = 0;
constexpr int Heading = 1;
constexpr int Subheading = 2;
constexpr int Keywords = 3;
constexpr int GroupName = 6;
} // namespace ConclusionStyle
namespace ConclusionPara {
constexpr int Left = 0;
constexpr int Centered = 1;
constexpr int RightNoWrap = 2;
} // namespace ConclusionPara

// Gives Doc the conclusion style sheet (when it has none) and Arial 11 as its default font.
void PrepareConclusionDocument(QTextDocument& Doc);
// The character format of text style No of Doc's sheet (the conclusion sheet's style when
// Doc's sheet lacks it), carrying the style number.
QTextCharFormat ConclusionTextFormat(const QTextDocument& Doc, int No);
QTextBlockFormat ConclusionParaFormat(const QTextDocument& Doc, int No);

// Sets the format of the paragraph mark at C (what an empty paragraph shows in). The first
// paragraph of a table cell and the one after a table are left alone: their mark is the
// cell's or the table's own format.
void SetParagraphMarkFormat(QTextCursor& C, const QTextCharFormat& Format);

// Inserts Text at C in Format; every line break (CR LF, LF or CR) starts a new paragraph.
// With Para, each paragraph that holds nothing but inserted text gets that format; text
// that stood behind the caret keeps its paragraph's format. Without Para new paragraphs
// take the caret's paragraph format.
void InsertStyledLines(QTextCursor& C, const QString& Text, const QTextCharFormat& Format,
                       const QTextBlockFormat* Para);

// Replaces every occurrence of Placeholder (letter case ignored) by Text in text style
// Style. Line breaks in Text start new paragraphs. Returns the caret behind the last
// replacement, or at the start of the document when there was none.
QTextCursor ReplacePlaceholder(QTextDocument& Doc, const QString& Placeholder, const QString& Text,
                               int Style);
// Replaces every occurrence of Placeholder by Picture, shown at its device-independent
// size, sitting on the text baseline and named by the placeholder text.
QTextCursor ReplaceChartPlaceholder(QTextDocument& Doc, const QString& Placeholder,
                                    const QImage& Picture);
// The meridian block: "$CONCLUSION_MERIDIANS$" becomes, for each zone outside the norm
// that holds meridians, the zone's name and the list of their phrases;
// "$CONCLUSION_MERIDIANS_HEADER$" becomes "Меридианы:" when anything was listed.
void InsertMeridianConclusion(QTextDocument& Doc, const TMeridians& Meridians);

// Everything one filling reads.
struct TConclusionInput {
  bool HasExamination = false; // an examination is loaded
  // Texts of the participant card as they stand: identifier, age, height (cm), weight (kg).
  QString Name, Age, Height, Weight;
  QString FullName;            // the card's "Фамилия"
  QString Sex;                 // "мужской", "женский" or empty
  QString Date;                // of the examination, "dd.mm.yyyy hh:mm"
  TIndexRecord Index;          // the analysis' values, inserted as written
  int RealSessionDuration = 0; // s
  TMeridians Meridians{};      // percent, I..XII
  QImage RRChart;              // the hidden RR chart (545 x 225)
  QImage SpectrumChart;        // the hidden spectrum chart (545 x 225)
};

// The input of an analysed examination: its participant's card values and the two chart
// pictures (rendered by the caller).
TConclusionInput ConclusionInputOf(const TExaminationResult& Result, const QString& Name,
                                   const QImage& RRChart, const QImage& SpectrumChart);

// The placeholders with their replacement texts, in the order they are replaced (the chart
// placeholders and the meridian block are not among them).
struct TPlaceholderValue {
  const char* Placeholder;
  QString Text;
};
std::vector<TPlaceholderValue> ConclusionTextValues(const TConclusionInput& Input);
// Our template's own placeholders beyond those (the examination's date, the participant's
// sex and full name), replaced after the meridian block.
std::vector<TPlaceholderValue> ConclusionExtraValues(const TConclusionInput& Input);
// Every placeholder the template may hold, in the order they are replaced.
const std::vector<const char*>& ConclusionPlaceholders();

// AppPath() + "Conclusion.rtf".
std::filesystem::path ConclusionTemplatePath();

// Clears Doc and, when an examination is loaded and Template exists, reads it as RTF and
// replaces every placeholder. The undo history is cleared. Returns true when the template
// was read and filled. A template too large for the editor that shows the conclusion
// (RvfFile.h) is not read at all: Doc stays empty and Error, when given, says so (it is left
// alone in every other case).
bool FillConclusion(QTextDocument& Doc, const TConclusionInput& Input,
                    const std::filesystem::path& Template = ConclusionTemplatePath(),
                    QString* Error = nullptr);
// The same with the template's RTF bytes already at hand.
bool FillConclusionFromRtf(QTextDocument& Doc, const TConclusionInput& Input,
                           const QByteArray& TemplateRtf,
                           const std::filesystem::path& Template = ConclusionTemplatePath(),
                           QString* Error = nullptr);

// File name for "save as RTF": ".rtf" appended unless the chosen name contains ".rtf"
// anywhere (letter case counts: "report.RTF" becomes "report.RTF.rtf").
QString RtfSaveName(const QString& Chosen);
