#include "results/gui/Atlas.h"

#include "platform/QtText.h"

#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cctype>

namespace {

// Larger pictures are refused rather than allocated: a damaged or hostile file must not
// take the program's memory.
constexpr int MaxPictureSide = 8192;

bool IsSvgFile(const std::filesystem::path& File) {
  std::string Ext = File.extension().string();
  std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return Ext == ".svg" || Ext == ".svgz";
}

} // namespace

QImage AtlasLoadPicture(const std::filesystem::path& File) {
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(File, Ec))
    return {};
  const QString Name = PathToQString(File);
  if (IsSvgFile(File)) {
    QSvgRenderer Svg(Name);
    if (!Svg.isValid())
      return {};
    const QSize Size = Svg.defaultSize();
    if (Size.isEmpty() || Size.width() > MaxPictureSide || Size.height() > MaxPictureSide)
      return {};
    QImage Image(Size, QImage::Format_ARGB32_Premultiplied);
    if (Image.isNull())
      return {};
    Image.fill(Qt::transparent);
    QPainter P(&Image);
    P.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    Svg.render(&P, QRectF(QPointF(0, 0), QSizeF(Size)));
    return Image;
  }
  QImageReader Reader(Name);
  const QSize Size = Reader.size();
  if (Size.isValid() && (Size.width() > MaxPictureSide || Size.height() > MaxPictureSide))
    return {};
  QImage Image = Reader.read();
  if (Image.isNull() || Image.width() > MaxPictureSide || Image.height() > MaxPictureSide)
    return {};
  return Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

namespace {
std::array<TColor, AtlasOrganCount> EmptyPanels() {
  const TColor Empty = AtlasPanelColor(0);
  std::array<TColor, AtlasOrganCount> Panels{};
  for (TColor& P : Panels) {
    P.R = Empty.R;
    P.G = Empty.G;
    P.B = Empty.B;
    P.A = Empty.A;
  }
  return Panels;
}
} // namespace

TAtlas::TAtlas(const std::filesystem::path& Folder) : FPanels(EmptyPanels()) {
  FCfg.Load(Folder);
}

bool TAtlas::AtlasSetParams(const std::string& ASex, const std::string& AAge,
                            const TMeridians& Meridians) {
  const std::string Set = AtlasSetName(ASex, AAge);
  const bool Changed = Set != FAtlasSex;
  if (Changed) {
    FAtlasSex = Set;
    FCache.clear();
  }
  FMeridians = Meridians;
  for (int n = 0; n < AtlasOrganCount; ++n)
    FPanels[n] = AtlasPanelColor(Meridians[n]);
  AtlasBuildPictures();
  return Changed;
}

void TAtlas::SetChecked(int Organ, bool On) {
  if (Organ >= 1 && Organ <= AtlasOrganCount)
    FChecked[Organ - 1] = On;
}

bool TAtlas::Checked(int Organ) const {
  return Organ >= 1 && Organ <= AtlasOrganCount && FChecked[Organ - 1];
}

QColor TAtlas::PanelColor(int Organ) const {
  if (Organ < 1 || Organ > AtlasOrganCount)
    return {};
  const TColor& C = FPanels[Organ - 1];
  return QColor(C.R, C.G, C.B);
}

const QImage& TAtlas::Picture(const std::filesystem::path& File) {
  auto It = FCache.find(File);
  if (It == FCache.end())
    It = FCache.emplace(File, AtlasLoadPicture(File)).first;
  return It->second;
}

void TAtlas::AtlasBuildPictures() {
  FPic1 = QImage();
  FPic2 = QImage();
  if (FAtlasSex.empty())
    return;
  const TAtlasPlan Plan = AtlasPlan(FCfg, FAtlasSex, FChecked, FMeridians);
  if (Plan.Base.empty())
    return;
  const QImage& Base = Picture(Plan.Base);
  if (Base.isNull())
    return;
  FPic1 = Base.copy();
  FPic2 = Base.copy();
  for (const TAtlasOverlay& O : Plan.Normal)
    AtlasDrawOverlay(FPic1, O);
  for (const TAtlasOverlay& O : Plan.State)
    AtlasDrawOverlay(FPic2, O);
}

bool TAtlas::AtlasDrawOverlay(QImage& Pic, const TAtlasOverlay& Overlay) {
  const QImage& Over = Picture(Overlay.File);
  if (Over.isNull() || Pic.isNull())
    return false;
  QPainter P(&Pic);
  P.drawImage(QPoint(Overlay.X, Overlay.Y), Over);
  return true;
}

void TAtlas::Paint(QPainter& P, const QRectF& Target) const {
  if (Empty())
    return;
  P.save();
  P.setRenderHint(QPainter::SmoothPixmapTransform);
  P.drawImage(Target, FPic1);
  P.setOpacity(P.opacity() * FBlink.Opacity());
  P.drawImage(Target, FPic2);
  P.restore();
}

QImage AtlasPictureAllOrgans(const std::string& AtlasFolder, const std::string& Sex,
                             const std::string& Age, const TMeridians& Meridians) {
  TAtlas Atlas{std::filesystem::path(AtlasFolder)};
  for (int n = 1; n <= AtlasOrganCount; ++n)
    Atlas.SetChecked(n, true);
  Atlas.AtlasSetParams(Sex, Age, Meridians);
  if (Atlas.Empty())
    return {};
  QImage Out = Atlas.AtlasPic1().copy();
  QPainter P(&Out);
  P.drawImage(0, 0, Atlas.AtlasPic2());
  P.end();
  return Out;
}
