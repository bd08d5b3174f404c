/*
 * Swaps the form shown in a panel by animating between still pictures. ShowForm takes both
 * pictures with Picture, makes the new form current and starts the animation, whose ticks reach
 * Step; Step has ComposeTransitionFrame mix the pictures and hands the result to the overlay on
 * top. FOld and FNew are null between transitions, which Step uses to ignore late calls. A form
 * must pass through AdoptForm before ShowForm, which does not check this.
 */
#include "shell/gui/MyFormContainer.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

QImage ComposeTransitionFrame(const QImage& Old, const QImage& New, TFormTransition Effect,
                              float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  QImage Frame(Old.size(), QImage::Format_RGB32);
  Frame.fill(Qt::black);
  QPainter P(&Frame);
  const int W = New.width(), H = New.height();
  switch (Effect) {
  case TFormTransition::ftAlpha:
    P.drawImage(0, 0, Old);
    P.setOpacity(std::lround(t * 255.0f) / 255.0);
    P.drawImage(0, 0, New);
    break;
  case TFormTransition::ftMoveLeft: {
    // S is the width uncovered so far: with W = 200 and t = 0.25 it is 50, so old columns 50 to
    // 199 move to x = 0 and new columns 0 to 49 enter at x = 150.
    const int S = static_cast<int>(std::lround(W * t));
    P.drawImage(QPoint(0, 0), Old, QRect(S, 0, W - S, H));
    if (S > 0)
      P.drawImage(QPoint(W - S, 0), New, QRect(0, 0, S, H));
    break;
  }
  case TFormTransition::ftMoveRight: {
    const int S = static_cast<int>(std::lround(W * t));
    P.drawImage(QPoint(S, 0), Old, QRect(0, 0, W - S, H));
    if (S > 0)
      P.drawImage(QPoint(0, 0), New, QRect(W - S, 0, S, H));
    break;
  }
  case TFormTransition::ftCircle: {
    P.drawImage(0, 0, Old);
    // Half the diagonal already reaches the corners from the centre: a 300 by 400 frame has
    // diagonal 500, so at t = 0.5 the radius is 250 and the new picture covers everything.
    const double R = std::lround(std::sqrt(double(W) * W + double(H) * H) * t);
    QPainterPath Clip;
    Clip.addEllipse(QPointF(W / 2, H / 2), R, R);
    P.setClipPath(Clip);
    P.drawImage(0, 0, New);
    break;
  }
  }
  return Frame;
}

// Shows the composed frames over the container; mouse input passes through to the form.
class TTransitionOverlay : public QWidget {
public:
  explicit TTransitionOverlay(QWidget* Parent) : QWidget(Parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }
  QImage Frame;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.drawImage(0, 0, Frame);
  }
};

TFormContainer::TFormContainer(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContentsMargins(0, 0, 0, 0);
  FOverlay = new TTransitionOverlay(this);
  FAnimation = new QVariantAnimation(this);
  FAnimation->setStartValue(0.0f);
  FAnimation->setEndValue(1.0f);
  connect(FAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& V) { Step(V.toFloat()); });
  // When the last tick has already ended the transition, this call finds null pictures and
  // returns.
  connect(FAnimation, &QVariantAnimation::finished, this, [this] { Step(1.0f); });
}

TFormContainer::~TFormContainer() {
  FAnimation->stop();
  for (auto& F : FForms)
    if (F)
      F->hide();
}

void TFormContainer::AdoptForm(QWidget* Form) {
  Form->setParent(this);
  Form->setWindowFlags(Qt::Widget);
  Form->setGeometry(rect());
  Form->hide();
  FForms.emplace_back(Form);
  // The newly added child sits above the earlier ones, so the overlay must be raised over it
  // again.
  FOverlay->raise();
}

static QImage Picture(QWidget* W, QSize Size) {
  W->setGeometry(QRect(QPoint(0, 0), Size));
  W->ensurePolished();
  // A form never shown may not be laid out yet; its children must be in place before rendering.
  if (W->layout())
    W->layout()->activate();
  QImage Img(Size, QImage::Format_RGB32);
  Img.fill(W->palette().color(QPalette::Window));
  W->render(&Img, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return Img;
}

void TFormContainer::ShowForm(QWidget* Form, TFormTransition Effect, int Interval) {
  FinishTransition();
  // An empty container still gets 1 by 1 pictures, because Step takes null ones as no transition.
  const QSize Size = size().isEmpty() ? QSize(1, 1) : size();
  if (FCurrent) {
    FOld = Picture(FCurrent, Size);
    FCurrent->hide();
  } else {
    FOld = FBackground.size() == Size ? FBackground : QImage(Size, QImage::Format_RGB32);
    if (FBackground.size() != Size)
      FOld.fill(Qt::black);
  }
  FNew = Picture(Form, Size);
  FEffect = Effect;
  FCurrent = Form;
  Form->setGeometry(rect());
  Form->show();
  Form->setFocus();
  FOverlay->setGeometry(rect());
  FOverlay->raise();
  FOverlay->show();
  // Puts the old picture on the overlay before the first tick, so the new form beneath does not
  // show early.
  Step(0.0f);
  FAnimation->setDuration(std::max(1, Interval));
  FAnimation->start();
}

bool TFormContainer::InTransition() const {
  return FAnimation->state() == QAbstractAnimation::Running;
}

void TFormContainer::FinishTransition() {
  if (InTransition()) {
    // Stopping midway does not emit finished, so the closing step is made by hand.
    FAnimation->stop();
    Step(1.0f);
  }
}

void TFormContainer::Step(float t) {
  if (FOld.isNull() || FNew.isNull())
    return;
  if (t >= 1.0f) {
    FOverlay->hide();
    FOverlay->Frame = QImage();
    FOld = FNew = QImage();
    return;
  }
  FOverlay->Frame = ComposeTransitionFrame(FOld, FNew, FEffect, t);
  FOverlay->update();
}

// Writes to the caller's B and leaves FBackground alone; a picture whose size differs from the
// container's gives way to black.
void TFormContainer::CreateBackground(QImage& B) const {
  const QSize Size = size();
  if (QScreen* S = screen())
    B = S->grabWindow(0, mapToGlobal(QPoint()).x(), mapToGlobal(QPoint()).y(), Size.width(),
                      Size.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
  if (B.size() != Size) {
    B = QImage(Size, QImage::Format_RGB32);
    B.fill(Qt::black);
  }
}

void TFormContainer::paintEvent(QPaintEvent*) {
  // The container never erases itself to a flat colour: its background picture shows where
  // no form covers it.
  QPainter P(this);
  if (FBackground.isNull())
    P.fillRect(rect(), Qt::black);
  else
    P.drawImage(0, 0, FBackground);
}

void TFormContainer::resizeEvent(QResizeEvent*) {
  for (auto& F : FForms)
    if (F)
      F->setGeometry(rect());
  FOverlay->setGeometry(rect());
}
