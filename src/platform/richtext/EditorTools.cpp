#include "platform/richtext/EditorTools.h"

#include "platform/richtext/DocumentPdf.h"
#include "platform/richtext/RvfFile.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>

void ShowAsPaper(QTextEdit* Edit) {
  QPalette Pal = Edit->palette();
  Pal.setColor(QPalette::Base, Qt::white);
  Pal.setColor(QPalette::Text, Qt::black);
  Edit->setPalette(Pal);
  Edit->setAutoFillBackground(true);
  // A skin's style sheet outranks the palette; the widget's own sheet outranks the skin's.
  Edit->setStyleSheet(QStringLiteral("QTextEdit { background: white; color: black; }"));
}

namespace {
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48};
constexpr int kMinSize = 4, kMaxSize = 96;

QString SizeText(double Points) {
  if (Points <= 0)
    return QString();
  return std::abs(Points - std::round(Points)) < 0.01 ? QString::number(int(std::round(Points)))
                                                      : QString::number(Points, 'f', 1);
}
} // namespace

TCharFormatButtons::TCharFormatButtons(QTextEdit* Edit, QToolButton* Bold, QToolButton* Italic,
                                       QToolButton* Underline, QComboBox* Size)
    : QObject(Edit), FEdit(Edit), FBold(Bold), FItalic(Italic), FUnderline(Underline), FSize(Size) {
  int Tag = 1;
  for (QToolButton* B : {FBold, FItalic, FUnderline}) {
    B->setCheckable(true);
    B->setProperty("Tag", Tag++);
    connect(B, &QToolButton::toggled, this, [this, B](bool Down) {
      if (!IgnoreChanges)
        ApplyStyleConversion(B->property("Tag").toInt(), Down);
    });
  }
  if (FSize) {
    FSize->setEditable(true);
    FSize->setInsertPolicy(QComboBox::NoInsert);
    for (int S : kSizes)
      FSize->addItem(QString::number(S));
    FSize->lineEdit()->setValidator(new QIntValidator(kMinSize, kMaxSize, FSize));
    connect(FSize, &QComboBox::textActivated, this, [this](const QString& Text) {
      bool Ok = false;
      const int Points = Text.toInt(&Ok);
      if (!IgnoreChanges && Ok && Points >= kMinSize && Points <= kMaxSize)
        ApplyPointSize(Points);
    });
  }
  connect(FEdit, &QTextEdit::currentCharFormatChanged, this,
          [this](const QTextCharFormat&) { CurrentStyleChanged(); });
  CurrentStyleChanged();
}

void TCharFormatButtons::CurrentStyleChanged() {
  IgnoreChanges = true;
  const QTextCharFormat F = FEdit->currentCharFormat();
  FBold->setChecked(F.fontWeight() >= QFont::Bold);
  FItalic->setChecked(F.fontItalic());
  FUnderline->setChecked(F.fontUnderline());
  if (FSize) {
    const double Points = F.hasProperty(QTextFormat::FontPointSize)
                              ? F.fontPointSize()
                              : FEdit->document()->defaultFont().pointSizeF();
    FSize->setEditText(SizeText(Points));
  }
  IgnoreChanges = false;
}

void TCharFormatButtons::ApplyStyleConversion(int Tag, bool Down) {
  QTextCharFormat F;
  switch (Tag) {
  case 1:
    F.setFontWeight(Down ? QFont::Bold : QFont::Normal);
    break;
  case 2:
    F.setFontItalic(Down);
    break;
  case 3:
    F.setFontUnderline(Down);
    break;
  default:
    return;
  }
  FEdit->mergeCurrentCharFormat(F);
  FEdit->setFocus();
}

void TCharFormatButtons::ApplyPointSize(double Points) {
  QTextCharFormat F;
  F.setFontPointSize(Points);
  FEdit->mergeCurrentCharFormat(F);
  FEdit->setFocus();
}

int PrintWithDialog(const QTextDocument& Doc, const QString& JobTitle, QWidget* Parent,
                    const std::function<bool(QPrinter&)>& Ask) {
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setPageMargins(
      QMarginsF(DocumentMarginMm, DocumentMarginMm, DocumentMarginMm, DocumentMarginMm),
      QPageLayout::Millimeter);
  Printer.setDocName(JobTitle);
  Printer.setCopyCount(1);
  Printer.setCollateCopies(false);
  const bool Go = Ask ? Ask(Printer) : QPrintDialog(&Printer, Parent).exec() == QDialog::Accepted;
  if (!Go || Doc.isEmpty())
    return 0;
  return PrintDocument(Doc, Printer);
}

bool SaveOverUnreadable(const QTextDocument& Doc, const std::filesystem::path& Path,
                        bool& Unreadable, QString* Error) {
  std::error_code EC;
  if (Unreadable && std::filesystem::exists(Path, EC)) {
    std::filesystem::path Backup = Path;
    Backup += ".bak";
    std::filesystem::copy_file(Path, Backup, std::filesystem::copy_options::overwrite_existing, EC);
    if (EC) {
      if (Error)
        *Error = QStringLiteral("не удалось сохранить копию прежнего файла: %1")
                     .arg(QString::fromStdString(EC.message()));
      return false;
    }
  }
  if (!SaveRvfFile(Doc, Path, Error))
    return false;
  Unreadable = false;
  return true;
}
