#pragma once
// A borderless panel that hosts several forms, shows one at a time and animates the change
// from one to the next (fade, slide left, slide right, growing circle). The frames are
// composed from pictures of the two forms; an overlay shows them while the new form is
// already current and takes input, so the animation never blocks the user.
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

enum class TFormTransition { ftAlpha, ftMoveLeft, ftMoveRight, ftCircle };

// One frame of a transition at t in [0, 1] (Old and New have the same size).
QImage ComposeTransitionFrame(const QImage& Old, const QImage& New, TFormTransition Effect,
                              float t);

class TTransitionOverlay;

class TFormContainer : public QWidget {
  Q_OBJECT
public:
  explicit TFormContainer(QWidget* Parent = nullptr);
  ~TFormContainer() override;

  // Creates a form of class T owned by the container, filling it, not yet shown.
  template <class T, class... Args> T* CreateForm(Args&&... A) {
    auto* Form = new T(std::forward<Args>(A)..., this);
    AdoptForm(Form);
    return Form;
  }
  void AdoptForm(QWidget* Form);

  // Shows Form with the given effect over Interval ms (> 0). Form is current and has the
  // focus at once; a transition still running is finished first.
  void ShowForm(QWidget* Form, TFormTransition Effect, int Interval);
  QWidget* CurrentForm() const { return FCurrent; }
  bool InTransition() const;
  // Ends a running transition at its last frame.
  void FinishTransition();

  // The picture shown where no form was shown before (black until set).
  const QImage& Background() const { return FBackground; }
  void CreateBackground(QImage& B) const;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void Step(float t);

  std::vector<QPointer<QWidget>> FForms;
  QPointer<QWidget> FCurrent;
  QImage FBackground;
  QImage FOld, FNew;
  TFormTransition FEffect = TFormTransition::ftAlpha;
  TTransitionOverlay* FOverlay = nullptr;
  QVariantAnimation* FAnimation = nullptr;
};
