// conclusion: the filled conclusion template of an examination, as RTF or PDF.
#include "CliGui.h"
#include "CliSupport.h"
#include "Commands.h"

#include "base/FileUtils.h"
#include "platform/QtText.h"
#include "platform/richtext/DocumentPdf.h"
#include "platform/richtext/RtfWriter.h"
#include "results/ExaminationAnalysis.h"
#include "results/gui/Conclusion.h"
#include "results/gui/ResultCharts.h"
#include "store/Data.h"

#include <QTextDocument>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& S, const std::string& Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// The participant's identifier as the card shows it.
std::string ParticipantName(const std::string& PatientID) {
  TDB Db;
  Db.Patient->SetParentID(TDB::GetParentIDFromID(PatientID));
  return Db.Patient->Find(PatientID) ? Db.Patient->GetValue(PatientKey::Name) : std::string();
}

} // namespace

int CmdConclusion(const TArgs& Args) {
  const char* Cmd = "conclusion";
  TOptions O;
  if (!O.Parse(Args, {"out"}, {"original"}))
    return CliError(Cmd, O.Error);
  const auto Out = O.Value("out");
  if (O.Positional.size() != 1 || !Out || Out->empty())
    return CliError(
        Cmd, "usage: kesan-ritm-cli conclusion EXAM_DIR --out FILE.rtf|FILE.pdf [--original]");
  std::string Lower = *Out;
  for (char& C : Lower)
    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  const bool Pdf = EndsWith(Lower, ".pdf");
  if (!Pdf && !EndsWith(Lower, ".rtf"))
    return CliError(Cmd, "the output file must end in .rtf or .pdf: " + *Out);
  const std::string Dir = O.Positional[0];
  std::error_code Ec;
  TExaminationResult R;
  if (!AnalyseExamDir(Cmd, Dir, R, !O.Flag("original")))
    return 1;
  if (!fs::exists(ConclusionTemplatePath(), Ec))
    return CliError(Cmd,
                    "the conclusion template is missing: " + ConclusionTemplatePath().string());

  const auto App = EnsureGuiApplication();
  TResultCharts Charts;
  FillResultCharts(Charts, R, nullptr);
  const TConclusionInput Input =
      ConclusionInputOf(R, ToQString(ParticipantName(R.PatientID)), ConclusionRRPicture(Charts),
                        ConclusionSpectrumPicture(Charts));
  QTextDocument Doc;
  QString TooLarge;
  if (!FillConclusion(Doc, Input, ConclusionTemplatePath(), &TooLarge))
    return CliError(Cmd, TooLarge.isEmpty() ? "cannot read the conclusion template " +
                                                  ConclusionTemplatePath().string()
                                            : FromQString(TooLarge));
  if (Pdf) {
    QString Error;
    if (!WriteDocumentPdf(Doc, ToQString(*Out), &Error))
      return CliError(Cmd, "cannot write " + *Out + ": " + FromQString(Error));
  } else {
    const QByteArray Rtf = WriteRtf(Doc);
    WriteFileAtomic(*Out, std::string_view(Rtf.constData(), static_cast<std::size_t>(Rtf.size())));
  }
  std::cout << *Out << '\n';
  return 0;
}
