#pragma once
// The organ atlas: a body picture for the participant's sex and age with the chosen organs
// laid over it twice, once in their normal look (first picture) and once in the look their
// meridian value gives (second picture), which fades in and out over the first.
// No window here: the page (AtlasPage.h) shows it, the command line renders it.
#include "results/AtlasModel.h"

#include <QColor>
#include <QImage>

#include <array>
#include <filesystem>
#include <map>
#include <string>

class QPainter;
class QRectF;

// A picture of the atlas: SVG at its own size, or PNG (any format Qt reads) with its
// transparency. A null image when the file is missing, unreadable or unreasonably large.
QImage AtlasLoadPicture(const std::filesystem::path& File);

class TAtlas {
public:
  // AtlasPicPath: the atlas folder; Atlas.cfg is read here, once.
  explicit TAtlas(const std::filesystem::path& Folder);

  // The participant's sex ("W" for a woman) and age text, and the meridian values: chooses
  // the picture set, colours the panels and rebuilds the pictures. Returns whether the
  // picture set changed, after which the page is laid out again.
  bool AtlasSetParams(const std::string& ASex, const std::string& AAge,
                      const TMeridians& Meridians);

  // Organ check boxes, organ 1..12. Changing one does not rebuild; call AtlasBuildPictures.
  void SetChecked(int Organ, bool On);
  bool Checked(int Organ) const;

  // Rebuilds both pictures from the base picture of the set and the checked organs. When
  // the base picture is missing or unreadable the atlas is empty; a missing organ picture
  // is left out.
  void AtlasBuildPictures();
  // Draws one organ picture onto a composed picture at its own size, its top-left corner
  // at the overlay's position. False when the picture cannot be loaded.
  bool AtlasDrawOverlay(QImage& Pic, const TAtlasOverlay& Overlay);

  // pbAtlasPaint: the first picture stretched to Target, then the second through the
  // blink's opacity.
  void Paint(QPainter& P, const QRectF& Target) const;
  // AtlasTimerTimer without the repaint.
  void Tick() { FBlink.Tick(); }
  const TAtlasBlink& Blink() const { return FBlink; }

  bool Empty() const { return FPic1.isNull(); }
  const QImage& AtlasPic1() const { return FPic1; }
  const QImage& AtlasPic2() const { return FPic2; }
  const std::string& AtlasSex() const { return FAtlasSex; }
  const TAtlasConfig& Config() const { return FCfg; }
  // AtlasColorPanel: the colour of organ n's panel for the last meridian values.
  QColor PanelColor(int Organ) const;

private:
  const QImage& Picture(const std::filesystem::path& File);

  TAtlasConfig FCfg;
  std::string FAtlasSex;
  TMeridians FMeridians{};
  std::array<bool, AtlasOrganCount> FChecked{};
  std::array<TColor, AtlasOrganCount> FPanels;
  QImage FPic1, FPic2;
  TAtlasBlink FBlink;
  std::map<std::filesystem::path, QImage> FCache; // pictures of the current set
};

// The atlas picture of a participant with all twelve organs shown and the state layer at
// full strength; a null image when the atlas cannot be built. For the command line.
QImage AtlasPictureAllOrgans(const std::string& AtlasFolder, const std::string& Sex,
                             const std::string& Age, const TMeridians& Meridians);
