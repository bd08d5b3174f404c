#include "results/gui/AtlasPage.h"

#include "platform/QtText.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// pbAtlas: paints the atlas stretched to its client rectangle.
class TAtlasPaintBox : public QWidget {
public:
  TAtlasPaintBox(const TAtlas& Atlas, QWidget* Parent) : QWidget(Parent), FAtlas(Atlas) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    FAtlas.Paint(P, QRectF(rect()));
  }

private:
  const TAtlas& FAtlas;
};

} // namespace

TAtlasPage::TAtlasPage(const std::filesystem::path& Folder, QWidget* Parent)
    : QWidget(Parent), FAtlas(Folder) {
  for (int n = 1; n <= AtlasOrganCount; ++n) {
    auto* Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("sAtlasPanel%1").arg(n));
    Panel->setGeometry(PanelLeft, PanelTop + (n - 1) * PanelStep, PanelWidth, PanelHeight);
    auto* Box = new QCheckBox(ToQString(AtlasOrganCaptions[n - 1]), Panel);
    Box->setObjectName(QStringLiteral("sAtlasCheckBox%1").arg(n));
    auto* Row = new QHBoxLayout(Panel);
    Row->setContentsMargins(6, 0, 6, 0);
    Row->addWidget(Box);
    connect(Box, &QCheckBox::clicked, this, [this] { CheckBoxClicked(); });
    FPanels[n - 1] = Panel;
    FChecks[n - 1] = Box;
  }
  constexpr int kMargins = 2 * 6 + 2; // the row's margins and the frame
  for (const QCheckBox* Box : FChecks)
    FPanelWidth = std::max(FPanelWidth, Box->sizeHint().width() + kMargins);
  for (int n = 1; n <= AtlasOrganCount; ++n)
    FPanels[n - 1]->resize(FPanelWidth, PanelHeight);
  FPaintBox = new TAtlasPaintBox(FAtlas, this);
  FPaintBox->setObjectName(QStringLiteral("pbAtlas"));
  FTimer = new QTimer(this);
  FTimer->setInterval(100);
  connect(FTimer, &QTimer::timeout, this, [this] {
    FAtlas.Tick();
    FPaintBox->update();
  });
  ColorPanels();
  LayOut();
}

void TAtlasPage::AtlasSetParams(const std::string& ASex, const std::string& AAge,
                                const TMeridians& Meridians) {
  FPending = TParams{ASex, AAge, Meridians};
  if (isVisible())
    ApplyParams();
}

void TAtlasPage::ApplyParams() {
  if (!FPending)
    return;
  const TParams Params = std::move(*FPending);
  FPending.reset();
  const bool Changed = FAtlas.AtlasSetParams(Params.Sex, Params.Age, Params.Meridians);
  ColorPanels();
  if (Changed)
    LayOut();
  FPaintBox->update();
}

void TAtlasPage::ColorPanels() {
  for (int n = 1; n <= AtlasOrganCount; ++n) {
    const QColor C = FAtlas.PanelColor(n);
    FPanels[n - 1]->setStyleSheet(
        QStringLiteral("QFrame#sAtlasPanel%1 { background-color: %2; border: 1px solid #808080;"
                       " border-radius: 3px; }")
            .arg(n)
            .arg(C.name()));
  }
}

void TAtlasPage::CheckBoxClicked() {
  ApplyParams();
  for (int n = 1; n <= AtlasOrganCount; ++n)
    FAtlas.SetChecked(n, FChecks[n - 1]->isChecked());
  FAtlas.AtlasBuildPictures();
  FPaintBox->update();
}

void TAtlasPage::LayOut() {
  const QImage& Pic = FAtlas.AtlasPic1();
  const TAtlasRect R =
      AtlasLayout(PanelLeft, PanelTop, FPanelWidth, width(), height(), Pic.width(), Pic.height());
  FPaintBox->setGeometry(R.Left, R.Top, R.Width, R.Height);
}

void TAtlasPage::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  LayOut();
}

void TAtlasPage::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  ApplyParams();
  FTimer->start();
}

void TAtlasPage::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  FTimer->stop();
}
