#pragma once
// The page "Атлас" of the results frame: twelve coloured organ panels with their check boxes
// at the left, the atlas picture right of them, and the blink timer, which runs only while
// the page is shown.
#include "results/gui/Atlas.h"

#include <QWidget>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

class QCheckBox;
class QFrame;
class QTimer;

class TAtlasPage : public QWidget {
public:
  // Panel geometry of the organ column, px. The panels are PanelWidth wide, or wider when a
  // caption needs it in the font in use, so no organ's name is cut off.
  static constexpr int PanelLeft = 8, PanelTop = 8, PanelWidth = 297, PanelHeight = 28,
                       PanelStep = 40;
  int PanelsWidth() const { return FPanelWidth; }

  // Folder: the atlas folder (AppPath() + "Atlas").
  explicit TAtlasPage(const std::filesystem::path& Folder, QWidget* Parent = nullptr);

  // After every meridian computation and when the participant's age changes. A hidden page
  // keeps them and builds its pictures when it is shown or its parts are asked for (reading
  // a set of pictures takes tens of milliseconds, and most analyses are never looked at
  // here).
  void AtlasSetParams(const std::string& ASex, const std::string& AAge,
                      const TMeridians& Meridians);

  TAtlas& Atlas() {
    ApplyParams();
    return FAtlas;
  }
  QCheckBox* CheckBox(int Organ) const { return FChecks[Organ - 1]; }
  QFrame* Panel(int Organ) {
    ApplyParams();
    return FPanels[Organ - 1];
  }
  QWidget* PaintBox() {
    ApplyParams();
    return FPaintBox;
  }
  QTimer* Timer() const { return FTimer; }

  // tsAtlasResize: places the picture in the free area right of the panels.
  void LayOut();

protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  // What AtlasSetParams was last given, built into the atlas when still pending.
  void ApplyParams();
  void ColorPanels();
  void CheckBoxClicked(); // sAtlasCheckBox1Click, shared by the twelve

  TAtlas FAtlas;
  std::array<QFrame*, AtlasOrganCount> FPanels{};
  std::array<QCheckBox*, AtlasOrganCount> FChecks{};
  QWidget* FPaintBox = nullptr;
  int FPanelWidth = PanelWidth;
  QTimer* FTimer = nullptr;
  struct TParams {
    std::string Sex, Age;
    TMeridians Meridians{};
  };
  std::optional<TParams> FPending;
};
