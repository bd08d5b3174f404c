#include "results/gui/Conclusion.h"

#include "base/FileUtils.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RvfFile.h"
#include "results/ExaminationAnalysis.h"
#include "results/ExaminationSummary.h"
#include "results/IndexTables.h"
#include "results/Verdicts.h"
#include "store/RecordText.h"

#include <QFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

const QString kMeridiansPlaceholder = QStringLiteral("$CONCLUSION_MERIDIANS$");
const QString kMeridiansHeaderPlaceholder = QStringLiteral("$CONCLUSION_MERIDIANS_HEADER$");

// Keeps the document's undo history off for a whole filling and leaves it empty, also
// when something goes wrong half-way.
class TUndoPause {
public:
  explicit TUndoPause(QTextDocument& Doc) : FDoc(Doc), FWasEnabled(Doc.isUndoRedoEnabled()) {
    FDoc.setUndoRedoEnabled(false);
  }
  ~TUndoPause() { FDoc.setUndoRedoEnabled(FWasEnabled); } // turning it off cleared the stacks
  TUndoPause(const TUndoPause&) = delete;
  TUndoPause& operator=(const TUndoPause&) = delete;

private:
  QTextDocument& FDoc;
  bool FWasEnabled;
};

QString ResultValue(const TIndexRecord& Index, const char* Key) {
  return ToQString(Index.Text(Key));
}

} // namespace

// Sets the format of the caret paragraph's mark. The first paragraph of a table cell and
// the one after a table have no mark of their own: Qt keeps the cell's format (background,
// borders, merges) or the table's end there, which must stay as they are.
void SetParagraphMarkFormat(QTextCursor& C, const QTextCharFormat& Format) {
  const int Pos = C.block().position();
  if (Pos > 0) {
    const QChar Before = C.document()->characterAt(Pos - 1);
    if (Before == QChar(0xfdd0) || Before == QChar(0xfdd1)) // frame start and end
      return;
  }
  C.setBlockCharFormat(Format);
}

void PrepareConclusionDocument(QTextDocument& Doc) {
  if (StyleSheetOf(Doc).IsEmpty())
    SetStyleSheet(Doc, ConclusionStyleSheet());
  Doc.setDefaultFont(QFont(QStringLiteral("Arial"), 11));
}

QTextCharFormat ConclusionTextFormat(const QTextDocument& Doc, int No) {
  const TRichTextStyleSheet Sheet = StyleSheetOf(Doc);
  if (No >= 0 && No < Sheet.TextStyles.size())
    return TextStyleFormat(Sheet, No);
  return TextStyleFormat(ConclusionStyleSheet(), No);
}

QTextBlockFormat ConclusionParaFormat(const QTextDocument& Doc, int No) {
  const TRichTextStyleSheet Sheet = StyleSheetOf(Doc);
  if (No >= 0 && No < Sheet.ParaStyles.size())
    return ParaStyleFormat(Sheet, No);
  return ParaStyleFormat(ConclusionStyleSheet(), No);
}

void InsertStyledLines(QTextCursor& C, const QString& Text, const QTextCharFormat& Format,
                       const QTextBlockFormat* Para) {
  static const QRegularExpression Breaks(QStringLiteral("\r\n|\n|\r"));
  const QStringList Lines = Text.split(Breaks);
  // A paragraph is "ours" when it holds nothing but the inserted text; only such
  // paragraphs take Para, so the text behind the caret keeps its own paragraph format.
  bool Own = C.block().length() <= 1;
  for (qsizetype k = 0; k < Lines.size(); ++k) {
    if (k > 0) {
      const bool Remainder = !C.atBlockEnd();
      const QTextBlockFormat Rest = C.blockFormat();
      const QTextCharFormat RestChar = BlockMarkFormat(C.block());
      if (Para) {
        C.setBlockFormat(*Para);
        SetParagraphMarkFormat(C, Format);
      }
      C.insertBlock(Remainder || !Para ? Rest : *Para, Remainder ? RestChar : Format);
      Own = !Remainder;
    }
    if (!Lines[k].isEmpty())
      C.insertText(Lines[k], Format);
  }
  if (Own && Para) {
    C.setBlockFormat(*Para);
    SetParagraphMarkFormat(C, Format);
  }
  C.setCharFormat(Format);
}

QTextCursor ReplacePlaceholder(QTextDocument& Doc, const QString& Placeholder, const QString& Text,
                               int Style) {
  const QTextCharFormat Format = ConclusionTextFormat(Doc, Style);
  QTextCursor Caret(&Doc);
  if (Placeholder.isEmpty())
    return Caret;
  for (;;) {
    // The search goes on behind the inserted text, so a value that holds the
    // placeholder itself cannot make it loop.
    QTextCursor Found = Doc.find(Placeholder, Caret);
    if (Found.isNull())
      break;
    Found.removeSelectedText();
    InsertStyledLines(Found, Text, Format, nullptr);
    Caret = Found;
  }
  return Caret;
}

QTextCursor ReplaceChartPlaceholder(QTextDocument& Doc, const QString& Placeholder,
                                    const QImage& Picture) {
  QTextCursor Caret(&Doc);
  if (Placeholder.isEmpty())
    return Caret;
  QTextImageFormat Image;
  if (!Picture.isNull()) {
    Image.setName(AddDocumentImage(Doc, Picture));
    const QSizeF Size = Picture.deviceIndependentSize();
    Image.setWidth(Size.width());
    Image.setHeight(Size.height());
  }
  Image.setVerticalAlignment(QTextCharFormat::AlignBaseline);
  Image.setProperty(PropItemName, Placeholder);
  for (;;) {
    QTextCursor Found = Doc.find(Placeholder, Caret);
    if (Found.isNull())
      break;
    Found.removeSelectedText();
    if (!Picture.isNull())
      Found.insertImage(Image);
    Caret = Found;
  }
  return Caret;
}

void InsertMeridianConclusion(QTextDocument& Doc, const TMeridians& Meridians) {
  QTextCursor C =
      ReplacePlaceholder(Doc, kMeridiansPlaceholder, QString(), ConclusionStyle::Subheading);
  const QTextCharFormat Subheading = ConclusionTextFormat(Doc, ConclusionStyle::Subheading);
  const QTextCharFormat Normal = ConclusionTextFormat(Doc, ConclusionStyle::NormalText);
  bool Listed = false;
  for (int Zone : {0, 1, 3, 4}) { // the norm (zone 2) is not listed
    const TMeridianZone& Z = MeridiansZone[std::size_t(Zone)];
    QStringList Items;
    for (std::size_t j = 0; j < Meridians.size(); ++j)
      if (Z.Lower <= Meridians[j] && Meridians[j] < Z.Upper)
        Items << QStringLiteral("-") + QString::fromUtf8(MeridianPhrases[j]) + QStringLiteral(";");
    if (Items.isEmpty())
      continue;
    Listed = true;
    InsertStyledLines(C, QString::fromUtf8(Z.Name).toLower() + QStringLiteral(":\r\n"), Subheading,
                      nullptr);
    InsertStyledLines(C, Items.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"), Normal,
                      nullptr);
  }
  ReplacePlaceholder(Doc, kMeridiansHeaderPlaceholder,
                     Listed ? QStringLiteral("Меридианы:\r\n") : QString(),
                     ConclusionStyle::Subheading);
}

TConclusionInput ConclusionInputOf(const TExaminationResult& Result, const QString& Name,
                                   const QImage& RRChart, const QImage& SpectrumChart) {
  TConclusionInput In;
  In.HasExamination = !Result.ExamID.empty();
  In.Name = Name;
  In.Age = ToQString(Result.Age);
  In.Height = ToQString(Result.Body.Height);
  In.Weight = ToQString(Result.Body.Weight);
  In.FullName = ToQString(Result.Surname);
  In.Sex = ToQString(SexText(Result.Sex));
  In.Date = ToQString(ExportDateText(Result.Date));
  In.Index = Result.Index;
  In.RealSessionDuration = Result.RealSessionDuration;
  In.Meridians = Result.Meridians;
  In.RRChart = RRChart;
  In.SpectrumChart = SpectrumChart;
  return In;
}

std::vector<TPlaceholderValue> ConclusionTextValues(const TConclusionInput& In) {
  const TIndexRecord& R = In.Index;
  const auto Int = [](const QString& S) { return StrToIntDef(FromQString(S), 0); };
  const auto Q = [](const std::string& S) { return ToQString(S); };
  return {
      {"$NAME$", In.Name},
      {"$AGE$", In.Age},
      {"$HEIGHT$", In.Height},
      {"$WEIGHT$", In.Weight},
      {"$IMT$", Q(GetBMIText(Int(In.Weight), Int(In.Height)))},
      {"$SESSION_DURATION$", Q(GetDurationText(In.RealSessionDuration))},
      {"$RR_COUNT$", ResultValue(R, "N")},
      {"$MEAN_PULSE$", ResultValue(R, "Pulse")},
      {"$RRNN$", ResultValue(R, "Mean")},
      {"$RR_MIN$", ResultValue(R, "RMin")},
      {"$RR_MAX$", ResultValue(R, "RMax")},
      {"$SDNN$", ResultValue(R, "StdDev")},
      {"$MxDMn$", ResultValue(R, "X")},
      {"$MxRMn$", ResultValue(R, "RMax/Rmin")},
      {"$RMSSD$", ResultValue(R, "RMSSD")},
      {"$CV$", ResultValue(R, "CV")},
      {"$Mo$", Q(FormatSeconds(R.Float("Moda")))},
      {"$AMo$", ResultValue(R, "AModa")},
      {"$VR$", Q(FormatSeconds(R.Float("X")))},
      {"$IVR$", ResultValue(R, "IVR")},
      {"$PAPR$", ResultValue(R, "PAPR")},
      {"$VPR$", ResultValue(R, "VPR")},
      {"$IC$", ResultValue(R, "IC")},
      {"$IN$", ResultValue(R, "IN")},
      {"$TP$", ResultValue(R, "TP")},
      {"$VLF$", ResultValue(R, "VLF")},
      {"$LF$", ResultValue(R, "LF")},
      {"$HF$", ResultValue(R, "HF")},
      {"$VLF%$", ResultValue(R, "%VLF")},
      {"$LF%$", ResultValue(R, "%LF")},
      {"$HF%$", ResultValue(R, "%HF")},
      {"$LFnu$", ResultValue(R, "%LFnu")},
      {"$HFnu$", ResultValue(R, "%HFnu")},
      {"$CONCLUSION_HR$", Q(GetHeartRateVerdict(R))},
      {"$CONCLUSION_ADAPT$", Q(GetAdaptationVerdict(R))},
      {"$CONCLUSION_REG_HF$", Q(GetHFVerdict(R))},
      {"$CONCLUSION_REG_LF$", Q(GetLFVerdict(R))},
      {"$CONCLUSION_REG_VLF$", Q(GetVLFVerdict(R))},
      {"$CONCLUSION_BALANCE$", Q(GetBalanceVerdict(R))},
      {"$CONCLUSION_IC$", Q(GetICVerdict(R))},
      {"$CONCLUSION_IN$", Q(GetINVerdict(R))},
  };
}

std::vector<TPlaceholderValue> ConclusionExtraValues(const TConclusionInput& In) {
  return {{"$SESSION_DATE$", In.Date}, {"$SEX$", In.Sex}, {"$FULL_NAME$", In.FullName}};
}

const std::vector<const char*>& ConclusionPlaceholders() {
  static const std::vector<const char*> All = [] {
    std::vector<const char*> P;
    for (const auto& V : ConclusionTextValues(TConclusionInput()))
      P.push_back(V.Placeholder);
    // The two charts are replaced between the mean interval and the shortest one.
    const auto At = std::find_if(P.begin(), P.end(),
                                 [](const char* S) { return std::string_view(S) == "$RR_MIN$"; });
    P.insert(At, {"$CHART_RR$", "$CHART_SPECTRUM$"});
    P.push_back("$CONCLUSION_MERIDIANS$");
    P.push_back("$CONCLUSION_MERIDIANS_HEADER$");
    for (const auto& V : ConclusionExtraValues(TConclusionInput()))
      P.push_back(V.Placeholder);
    return P;
  }();
  return All;
}

std::filesystem::path ConclusionTemplatePath() {
  return std::filesystem::path(AppPath()) / "Conclusion.rtf";
}

bool FillConclusionFromRtf(QTextDocument& Doc, const TConclusionInput& Input,
                           const QByteArray& TemplateRtf, const std::filesystem::path& Template,
                           QString* Error) {
  TUndoPause Pause(Doc);
  Doc.clear();
  // The template's own styles are numbered after the conclusion's, so styles 0 and 2
  // always are "Normal text" and "Subheading".
  SetStyleSheet(Doc, ConclusionStyleSheet());
  PrepareConclusionDocument(Doc);
  if (!Input.HasExamination)
    return false;
  // A template the reader cannot take leaves what was read; the values still go in. One too
  // large for the editor leaves it empty.
  QString Why;
  const TRvfLoad Loaded = ReadEditorRtf(Template, TemplateRtf, Doc, &Why);
  if (Loaded == TRvfLoad::TooLarge) {
    PrepareConclusionDocument(Doc);
    if (Error)
      *Error = Why;
    return false;
  }
  const bool Read = Loaded == TRvfLoad::Ok;
  const auto Values = ConclusionTextValues(Input);
  for (const auto& V : Values) {
    if (std::string_view(V.Placeholder) == "$RR_MIN$") {
      ReplaceChartPlaceholder(Doc, QStringLiteral("$CHART_RR$"), Input.RRChart);
      ReplaceChartPlaceholder(Doc, QStringLiteral("$CHART_SPECTRUM$"), Input.SpectrumChart);
    }
    ReplacePlaceholder(Doc, QString::fromUtf8(V.Placeholder), V.Text, ConclusionStyle::NormalText);
  }
  InsertMeridianConclusion(Doc, Input.Meridians);
  for (const auto& V : ConclusionExtraValues(Input))
    ReplacePlaceholder(Doc, QString::fromUtf8(V.Placeholder), V.Text, ConclusionStyle::NormalText);
  return Read;
}

bool FillConclusion(QTextDocument& Doc, const TConclusionInput& Input,
                    const std::filesystem::path& Template, QString* Error) {
  std::string Bytes;
  QString Why;
  const TRvfLoad Read =
      Input.HasExamination ? ReadEditorFile(Template, Bytes, &Why) : TRvfLoad::NotFound;
  if (Read != TRvfLoad::Ok) {
    TUndoPause Pause(Doc);
    Doc.clear();
    PrepareConclusionDocument(Doc);
    if (Read == TRvfLoad::TooLarge && Error)
      *Error = Why;
    return false;
  }
  return FillConclusionFromRtf(
      Doc, Input, QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())), Template, Error);
}

QString RtfSaveName(const QString& Chosen) {
  return Chosen.contains(QStringLiteral(".rtf"), Qt::CaseSensitive)
             ? Chosen
             : Chosen + QStringLiteral(".rtf");
}
