// charts: every result chart of an examination as PNG and SVG, with the meridian diagram
// and the atlas picture. Runs without a display (Qt's offscreen platform).
#include "CliGui.h"
#include "CliSupport.h"
#include "Commands.h"

#include "acquisition/ECGSignal.h"
#include "acquisition/SignalFiles.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "platform/charts/ChartRender.h"
#include "results/ExaminationAnalysis.h"
#include "results/gui/Atlas.h"
#include "results/gui/MeridianDiagram.h"
#include "results/gui/ResultCharts.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

QByteArray MeridianSvg(const TMeridians& Meridians) {
  const QSize Size(650, 600);
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  QSvgGenerator Svg;
  Svg.setOutputDevice(&Buffer);
  Svg.setSize(Size);
  Svg.setViewBox(QRect(QPoint(0, 0), Size));
  Svg.setResolution(96);
  Svg.setTitle(QStringLiteral("Меридианы"));
  {
    QPainter P(&Svg);
    P.fillRect(QRect(QPoint(0, 0), Size), Qt::white);
    DrawMeridians(P, Size.width(), Size.height(), Meridians);
  }
  return Bytes;
}

} // namespace

int CmdCharts(const TArgs& Args) {
  const char* Cmd = "charts";
  TOptions O;
  if (!O.Parse(Args, {"out"}, {"original"}))
    return CliError(Cmd, O.Error);
  const auto Out = O.Value("out");
  if (O.Positional.size() != 1 || !Out || Out->empty())
    return CliError(Cmd, "usage: kesan-ritm-cli charts EXAM_DIR --out DIR [--original]");
  const std::string Dir = O.Positional[0];
  std::error_code Ec;
  TExaminationResult R;
  if (!AnalyseExamDir(Cmd, Dir, R, !O.Flag("original")))
    return 1;
  fs::create_directories(*Out, Ec);
  if (!fs::is_directory(*Out, Ec))
    return CliError(Cmd, "cannot create the output folder: " + *Out);
  auto ECG = std::make_shared<TECGSignal>();
  LoadECGSignal(fs::path(R.ExamID) / "ECG.bfd", *ECG);

  const auto App = EnsureGuiApplication();
  TResultCharts Charts;
  FillResultCharts(Charts, R, nullptr);
  FillECGChart(Charts.ECG, std::move(ECG)); // drawn from the signal: only the window shown

  int Failures = 0;
  auto Report = [&](bool Ok, const fs::path& File) {
    if (Ok) {
      std::cout << File.string() << '\n';
    } else {
      CliError(Cmd, "cannot write " + File.string());
      ++Failures;
    }
  };
  const fs::path OutDir(*Out);
  for (const TChartPicture& Pic : ResultChartPictures(Charts)) {
    const fs::path Png = OutDir / (std::string(Pic.Name) + ".png");
    const fs::path Svg = OutDir / (std::string(Pic.Name) + ".svg");
    Report(SaveChartPng(*Pic.Chart, Pic.Size, Png), Png);
    Report(SaveChartSvg(*Pic.Chart, Pic.Size, Svg), Svg);
  }

  const fs::path MeridianPng = OutDir / "meridians.png";
  const fs::path MeridianSvgFile = OutDir / "meridians.svg";
  Report(SaveBytes(ImageToPng(MeridianDiagramImage(R.Meridians)), MeridianPng), MeridianPng);
  Report(SaveBytes(MeridianSvg(R.Meridians), MeridianSvgFile), MeridianSvgFile);

  const QImage Atlas = AtlasPictureAllOrgans(AppPath() + "Atlas/", R.Sex, R.Age, R.Meridians);
  if (Atlas.isNull()) {
    TCliMessages().ShowMessage(TMessageKind::Warning, TMessageButtons::Ok,
                               "no atlas picture: the atlas folder " + AppPath() +
                                   "Atlas/ is missing or unreadable");
  } else {
    const fs::path AtlasPng = OutDir / "atlas.png";
    Report(SaveBytes(ImageToPng(Atlas), AtlasPng), AtlasPng);
  }
  return Failures == 0 ? 0 : 1;
}
