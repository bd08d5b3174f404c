/*
 * Builds the page's two tool bars and its editor, and turns button clicks into edits or exports of
 * the open document. An insert command first checks that results belong to this document, then
 * collects its content and passes a callback to InsertAtCaret, which places the caret behind the
 * new piece and refreshes the buttons. The editor's clipboard overrides exchange RTF with other
 * programs through a temporary document. Saving and printing read the document without changing
 * it, and report failures through Tell. UpdateCommands derives the button states from the open
 * document, the selected examination and the chosen supplier, so it has to run after a change to
 * one of these.
 */
#include "recommend/gui/ConclusionPage.h"

#include "base/FileUtils.h"
#include "base/gui/Icons.h"
#include "base/gui/RememberedState.h"
#include "platform/QtText.h"
#include "platform/richtext/DocumentPdf.h"
#include "platform/richtext/EditorTools.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "recommend/RecommendationTables.h"
#include "recommend/gui/ConclusionDocument.h"
#include "recommend/gui/RecommendationPages.h"
#include "results/gui/Conclusion.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <system_error>

namespace {

// Title of the message boxes, and the fallback name for files and print jobs when JobName gets no
// document name.
const QString kAppTitle = QStringLiteral("Кесан-Ритм");
// RTF travels under two MIME names, depending on the program at the other end. Copying offers
// both; pasting tries this one first.
const QString kRtfMime = QStringLiteral("text/rtf");
const QString kRtfMimeAlt = QStringLiteral("application/rtf");

// Adds the extension unless the name already has it in any letter case: "a.PDF" stays as it is,
// while "a.rtf" becomes "a.rtf.pdf".
QString PdfSaveName(const QString& Chosen) {
  return Chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
             ? Chosen
             : Chosen + QStringLiteral(".pdf");
}

// The lifestyle text and the descriptions are documents with headings of their own: at the
// end of a paragraph that holds something (a picture, typed words) they start a new one, or
// their first heading would join that line.
void InsertWholePiece(QTextCursor& C, const QTextDocument& Piece) {
  // The extra paragraph and the piece form one edit block, so a single undo removes both.
  C.beginEditBlock();
  // A block's length counts its paragraph separator, so an empty paragraph has length 1 and "abc"
  // has 4; only the latter gets a new paragraph after it. With the caret in the middle of a line,
  // or inside a table, no paragraph is added here.
  if (C.atBlockEnd() && C.block().length() > 1 && !C.currentTable())
    C.insertBlock();
  InsertDocumentPiece(C, Piece);
  C.endEditBlock();
}

} // namespace

// ------------------------------------------------------------------------------ editor

TConclusionEdit::TConclusionEdit(QWidget* Parent) : QTextEdit(Parent) {
  setAcceptRichText(true);
}

// Qt calls this for copying, cutting and dragging. The RTF is made by rebuilding the selection as
// a small document, because WriteRtf takes a whole document and not a cursor range.
QMimeData* TConclusionEdit::createMimeDataFromSelection() const {
  const QTextCursor C = textCursor();
  if (!C.hasSelection())
    return QTextEdit::createMimeDataFromSelection();
  // Qt's own data names a fixed set of formats; ours adds RTF to a copy of them.
  std::unique_ptr<QMimeData> Own(QTextEdit::createMimeDataFromSelection());
  // The caller takes ownership of Data. Own is freed on return, which is why its bytes are copied
  // format by format.
  auto* Data = new QMimeData;
  for (const QString& Format : Own->formats())
    Data->setData(Format, Own->data(Format));
  // The selection as a document of its own, with the editor's styles and pictures.
  QTextDocument Piece;
  // A fragment carries its text and formats but not the settings of the document it came from. The
  // style sheet and the default font are therefore copied separately, or text relying on them
  // would be written with other ones.
  SetStyleSheet(Piece, StyleSheetOf(*document()));
  Piece.setDefaultFont(document()->defaultFont());
  QTextCursor(&Piece).insertFragment(C.selection());
  for (QTextBlock B = Piece.begin(); B.isValid(); B = B.next())
    for (auto It = B.begin(); !It.atEnd(); ++It)
      if (const QTextCharFormat F = It.fragment().charFormat(); F.isImageFormat()) {
        // An image fragment holds only the picture's name; the pixels are a resource of the
        // editor's document. They are registered in Piece under the same name so that WriteRtf can
        // find them there.
        const QString Name = F.toImageFormat().name();
        Piece.addResource(QTextDocument::ImageResource, QUrl(Name),
                          document()->resource(QTextDocument::ImageResource, QUrl(Name)));
      }
  // Written once, then offered under both MIME names.
  const QByteArray Rtf = WriteRtf(Piece);
  Data->setData(kRtfMime, Rtf);
  Data->setData(kRtfMimeAlt, Rtf);
  return Data;
}

// Decides whether paste and drop are offered, also for the context menu through canPaste(). RTF is
// accepted by its presence alone; whether it can be read shows only in insertFromMimeData.
bool TConclusionEdit::canInsertFromMimeData(const QMimeData* Source) const {
  return Source->hasFormat(kRtfMime) || Source->hasFormat(kRtfMimeAlt) ||
         QTextEdit::canInsertFromMimeData(Source);
}

// Takes the richest form the source offers: RTF, then HTML, then a picture, then plain text. RTF
// and HTML are both loaded into Piece first, so they share one way into the document.
void TConclusionEdit::insertFromMimeData(const QMimeData* Source) {
  // The editor is read-only while no examination's document is open, so nothing can be pasted into
  // the placeholder document.
  if (isReadOnly() || !Source)
    return;
  QTextDocument Piece;
  bool Rich = false;
  // Rich stays false when a format is present but ReadRtf fails, so the other RTF name and then
  // HTML still get their turn.
  for (const QString& Mime : {kRtfMime, kRtfMimeAlt})
    if (!Rich && Source->hasFormat(Mime))
      Rich = ReadRtf(Source->data(Mime), Piece);
  // setHtml replaces the whole content of Piece, including anything a failed RTF read may have
  // left in it.
  if (!Rich && Source->hasHtml()) {
    Piece.setHtml(Source->html());
    Rich = true;
  }
  QTextCursor C = textCursor();
  C.beginEditBlock();
  C.removeSelectedText(); // a paste takes the selection's place
  C.endEditBlock();
  if (Rich) {
    // Pasted content continues at the caret, even at the end of a filled line. InsertWholePiece
    // would start a new paragraph there, which suits the ready-made texts but not a pasted phrase.
    InsertDocumentPiece(C, Piece);
  } else if (Source->hasImage()) {
    InsertPicture(C, qvariant_cast<QImage>(Source->imageData()));
  } else if (Source->hasText()) {
    C.insertText(Source->text()); // in the caret's format, as typing would
  } else {
    return;
  }
  // textCursor() returned a copy, so the position behind the pasted content has to be handed back
  // to the editor.
  setTextCursor(C);
  ensureCursorVisible();
}

// ------------------------------------------------------------------------------ the page

TConclusionPage::TConclusionPage(TRecommendationTables& Tables, TRecommendationPages* Pages,
                                 QTextEdit* Lifestyle, QWidget* Parent)
    : QWidget(Parent), FTables(Tables), FPages(Pages), FLifestyle(Lifestyle) {
  setObjectName(QStringLiteral("fmConclusion"));
  // Report and AskSaveName start with real dialogs; both are public members and can be replaced
  // after construction.
  Report = [this](TMessageKind Kind, TMessageButtons Buttons, const QString& Text) {
    ShowMessageBox(this, kAppTitle, Kind, Buttons, Text);
  };
  AskSaveName = [this](const QString& Caption, const QString& Filter) {
    // The extension of the filter's first pattern ("PDF (*.pdf)").
    const QRegularExpressionMatch Ext =
        QRegularExpression(QStringLiteral("\\*(\\.\\w+)")).match(Filter);
    // For "PDF (*.pdf)" the captured part is ".pdf", so the proposed name is JobName() followed by
    // ".pdf". A filter without such a pattern, for example "*.*", captures nothing and the name is
    // proposed without an extension.
    return SaveFileDialog(this, Caption, JobName() + Ext.captured(1), Filter);
  };
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  // The tool bars must exist before the editor: BuildEditor connects the copy, paste, undo and
  // redo buttons and hands the format controls to TCharFormatButtons.
  BuildToolBars();
  BuildEditor();
  auto* Bars = new QHBoxLayout;
  Bars->setContentsMargins(2, 2, 2, 2);
  Bars->setSpacing(8);
  Bars->addWidget(sToolBar1);
  Bars->addWidget(sToolBar2);
  Bars->addStretch(1);
  L->addLayout(Bars);
  L->addWidget(rve, 1);
  // The two supplement buttons depend on the chosen supplier, so a change in that box has to
  // refresh the commands.
  if (FPages)
    connect(FPages->SupplierBox(), &QComboBox::currentIndexChanged, this,
            [this] { UpdateCommands(); });
  // No examination is open yet, so this first call makes the editor read-only and disables the
  // document commands.
  UpdateCommands();
}

// The replacement document is owned by the editor and goes with it, whatever order the page's
// children are destroyed in.
TConclusionPage::~TConclusionPage() {
  // The editor must not be left showing a document that dies before it.
  if (rve)
    rve->setDocument(new QTextDocument(rve));
}

// Each Button call appends to its bar, so the order of the calls is the order on screen. Only the
// buttons that call methods of the page are connected here; those acting directly on the editor
// wait for BuildEditor, because rve does not exist yet.
void TConclusionPage::BuildToolBars() {
  auto Bar = [this](const char* Name) {
    auto* B = new QToolBar(this);
    B->setObjectName(QLatin1String(Name));
    B->setIconSize(QSize(24, 24));
    B->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return B;
  };
  // The bars show icons only, so Hint is the one place where the user can read what a button does.
  auto Button = [](QToolBar* Bar, const char* Name, const char* Icon, const QString& Hint) {
    auto* B = new QToolButton(Bar);
    B->setObjectName(QLatin1String(Name));
    B->setIcon(ProgramIcon(Icon));
    B->setIconSize(QSize(24, 24));
    B->setToolTip(Hint);
    B->setAutoRaise(true);
    Bar->addWidget(B);
    return B;
  };

  sToolBar1 = Bar("sToolBar1");
  ToolButton10 = Button(sToolBar1, "ToolButton10", "conclusion-save-rtf",
                        QStringLiteral("Сохранить в файл (Microsoft Word)"));
  tbSavePdf =
      Button(sToolBar1, "tbSavePdf", "conclusion-save-pdf", QStringLiteral("Сохранить как PDF"));
  tbPrint =
      Button(sToolBar1, "tbPrint", "conclusion-print", QStringLiteral("Распечатать заключение"));
  tbPrintPreview = Button(sToolBar1, "tbPrintPreview", "conclusion-preview",
                          QStringLiteral("Предварительный просмотр"));
  sToolBar1->addSeparator();
  tbConclusionCopy = Button(sToolBar1, "tbConclusionCopy", "conclusion-copy",
                            QStringLiteral("Копировать выделенный фрагмент в буфер обмена"));
  tbConclusionPaste = Button(sToolBar1, "tbConclusionPaste", "conclusion-paste",
                             QStringLiteral("Вставить из буфера обмена"));
  sToolBar1->addSeparator();
  btnUndo =
      Button(sToolBar1, "btnUndo", "conclusion-undo", QStringLiteral("Отмена последней операции"));
  btnRedo = Button(sToolBar1, "btnRedo", "conclusion-redo",
                   QStringLiteral("Восстановления ошибочно отмененной операции"));
  sToolBar1->addSeparator();
  btnBold = Button(sToolBar1, "btnBold", "conclusion-bold", QStringLiteral("Полужирный"));
  btnItalic = Button(sToolBar1, "btnItalic", "conclusion-italic", QStringLiteral("Курсив"));
  btnUnderline =
      Button(sToolBar1, "btnUnderline", "conclusion-underline", QStringLiteral("Подчёркнутый"));
  cbFontSize = new QComboBox(sToolBar1);
  cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
  cbFontSize->setToolTip(QStringLiteral("Размер шрифта"));
  cbFontSize->setMinimumContentsLength(3);
  sToolBar1->addWidget(cbFontSize);

  sToolBar2 = Bar("sToolBar2");
  ToolButton27 = Button(sToolBar2, "ToolButton27", "conclusion-participant",
                        QStringLiteral("Вставить информацию об участнике обследования"));
  ToolButton2 = Button(sToolBar2, "ToolButton2", "conclusion-lifestyle",
                       QStringLiteral("Вставить рекомендации по образу жизни  в текущую позицию"));
  ToolButton1 = Button(sToolBar2, "ToolButton1", "conclusion-chart",
                       QStringLiteral("Вставить график в текущую позицию"));
  ToolButton20 = Button(sToolBar2, "ToolButton20", "conclusion-meridians",
                        QStringLiteral("Вставить график меридианов в текущую позицию"));
  ToolButton4 = Button(sToolBar2, "ToolButton4", "conclusion-fito-text",
                       QStringLiteral("Вставить информацию по фито в текущую позицию"));
  ToolButton12 = Button(sToolBar2, "ToolButton12", "conclusion-fito-table",
                        QStringLiteral("Вставить информацию по фито в текущую позицию (таблица)"));
  ToolButton8 = Button(sToolBar2, "ToolButton8", "conclusion-aroma-text",
                       QStringLiteral("Вставить информацию по арома в текущую позицию"));
  ToolButton15 = Button(sToolBar2, "ToolButton15", "conclusion-aroma-table",
                        QStringLiteral("Вставить информацию по арома в текущую позицию (таблица)"));
  ToolButton5 = Button(sToolBar2, "ToolButton5", "conclusion-kesan-text",
                       QStringLiteral("Вставить информацию по БАД в текущую позицию"));
  ToolButton17 = Button(sToolBar2, "ToolButton17", "conclusion-kesan-table",
                        QStringLiteral("Вставить информацию по БАД в текущую позицию (таблица)"));
  ToolButton6 = Button(sToolBar2, "ToolButton6", "conclusion-diet-table",
                       QStringLiteral("Вставить информацию по диете в текущую позицию (таблица)"));
  // The meridian chart is not offered; the supplement description only with its page.
  for (QAction* A : sToolBar2->actions()) {
    // A widget in a QToolBar is shown and hidden through the action that wraps it; hiding the
    // button itself has no lasting effect. Hence the search for the action belonging to the
    // button.
    if (sToolBar2->widgetForAction(A) == ToolButton20)
      A->setVisible(false);
    // Visibility is settled once, during construction, so the supplier list has to be loaded
    // before the page is created. Later changes of supplier affect only the enabled state, in
    // UpdateCommands.
    if (sToolBar2->widgetForAction(A) == ToolButton5)
      A->setVisible(!FTables.Suppliers.empty());
  }

  // The participant button is the one whose handler has a different number: ToolButton27 runs
  // ToolButton9Click.
  connect(ToolButton27, &QToolButton::clicked, this, &TConclusionPage::ToolButton9Click);
  connect(ToolButton2, &QToolButton::clicked, this, &TConclusionPage::ToolButton2Click);
  connect(ToolButton1, &QToolButton::clicked, this, &TConclusionPage::ToolButton1Click);
  connect(ToolButton4, &QToolButton::clicked, this, &TConclusionPage::ToolButton4Click);
  connect(ToolButton12, &QToolButton::clicked, this, &TConclusionPage::ToolButton12Click);
  connect(ToolButton8, &QToolButton::clicked, this, &TConclusionPage::ToolButton8Click);
  connect(ToolButton15, &QToolButton::clicked, this, &TConclusionPage::ToolButton15Click);
  connect(ToolButton5, &QToolButton::clicked, this, &TConclusionPage::ToolButton5Click);
  connect(ToolButton17, &QToolButton::clicked, this, &TConclusionPage::ToolButton17Click);
  connect(ToolButton6, &QToolButton::clicked, this, &TConclusionPage::ToolButton6Click);
  connect(ToolButton10, &QToolButton::clicked, this, &TConclusionPage::ToolButton10Click);
  connect(tbSavePdf, &QToolButton::clicked, this, &TConclusionPage::tbSavePdfClick);
  connect(tbPrint, &QToolButton::clicked, this, &TConclusionPage::tbPrintClick);
  connect(tbPrintPreview, &QToolButton::clicked, this, &TConclusionPage::tbPrintPreviewClick);
}

void TConclusionPage::BuildEditor() {
  rve = new TConclusionEdit(this);
  rve->setObjectName(QStringLiteral("rve"));
  ShowAsPaper(rve);
  // Gives the editor a document before any examination is chosen. FExamID is still empty, so
  // HasDocument() stays false and the commands treat it as no document.
  SetDocument(NewDocument());

  pmEdits = new QMenu(rve);
  pmEdits->setObjectName(QStringLiteral("pmEdits"));
  miSelectAll = pmEdits->addAction(QStringLiteral("Выделить все"));
  miSelectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
  miCopy = pmEdits->addAction(QStringLiteral("Копировать"));
  miCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  miPaste = pmEdits->addAction(QStringLiteral("Вставить"));
  miPaste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
  for (QAction* A : pmEdits->actions())
    A->setShortcutContext(Qt::WidgetShortcut); // the editor handles the keys itself
  connect(miSelectAll, &QAction::triggered, this, [this] {
    rve->selectAll();
    rve->setFocus();
    rve->viewport()->update();
  });
  // QTextEdit::copy takes its data from createMimeDataFromSelection, so the menu and the tool
  // button both put RTF on the clipboard too.
  connect(miCopy, &QAction::triggered, rve, &QTextEdit::copy);
  connect(miPaste, &QAction::triggered, rve, &QTextEdit::paste);
  // Replaces Qt's standard context menu with pmEdits.
  rve->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(rve, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    // Checked each time the menu opens, because other programs can change the clipboard in the
    // meantime.
    miCopy->setEnabled(rve->textCursor().hasSelection());
    miPaste->setEnabled(!rve->isReadOnly() && rve->canPaste());
    // For a scroll area such as QTextEdit the requested position is in viewport coordinates, so it
    // is mapped from the viewport and not from the editor itself.
    pmEdits->popup(rve->viewport()->mapToGlobal(P));
  });

  connect(tbConclusionCopy, &QToolButton::clicked, rve, &QTextEdit::copy);
  // Returns the focus to the editor so that typing can go on right after the pasted content.
  connect(tbConclusionPaste, &QToolButton::clicked, rve, [this] {
    rve->paste();
    rve->setFocus();
  });
  connect(btnUndo, &QToolButton::clicked, rve, &QTextEdit::undo);
  connect(btnRedo, &QToolButton::clicked, rve, &QTextEdit::redo);
  // Undo, redo and copy depend on the state of the editor, which changes with typing and
  // selecting. These three signals keep the buttons in step without a refresh on every key press.
  connect(rve, &QTextEdit::undoAvailable, this, [this] { UpdateCommands(); });
  connect(rve, &QTextEdit::redoAvailable, this, [this] { UpdateCommands(); });
  connect(rve, &QTextEdit::copyAvailable, this, [this] { UpdateCommands(); });
  FFormat = new TCharFormatButtons(rve, btnBold, btnItalic, btnUnderline, cbFontSize);
}

// ------------------------------------------------------------------------ commands

bool TConclusionPage::HasResults() const {
  // The selected examination and the open document are tracked separately. Comparing their IDs
  // keeps the results of one examination from being inserted into the document of another.
  if (!HasDocument() || !FExam.Complete || FExam.ExamID != FExamID)
    return false;
  // Without a callback, a complete examination counts as having results.
  return !ResultsAvailable || ResultsAvailable();
}

// Sets the enabled states from three conditions: an open document, matching results, and a valid
// supplier. File commands and the participant lines need only the document; the other insert
// commands need results, and the supplement ones need the supplier as well.
void TConclusionPage::UpdateCommands() {
  const bool HasDoc = HasDocument();
  const bool Results = HasResults();
  // An index below zero or past the end of the list means that no supplier is chosen.
  const bool Supplier =
      FTables.SupplierIndex >= 0 && FTables.SupplierIndex < int(FTables.Suppliers.size());
  // Besides blocking typing, this makes insertFromMimeData refuse pasted and dropped content.
  rve->setReadOnly(!HasDoc);
  ToolButton27->setEnabled(HasDoc);
  for (QToolButton* B : {ToolButton2, ToolButton1, ToolButton4, ToolButton12, ToolButton8,
                         ToolButton15, ToolButton6})
    B->setEnabled(Results);
  ToolButton5->setEnabled(Results && Supplier);
  ToolButton17->setEnabled(Results && Supplier);
  for (QToolButton* B : {ToolButton10, tbSavePdf, tbPrint, tbPrintPreview})
    B->setEnabled(HasDoc);
  tbConclusionPaste->setEnabled(HasDoc);
  tbConclusionCopy->setEnabled(rve->textCursor().hasSelection());
  // HasDoc is tested first, so Document() is not consulted when no examination's document is open.
  btnUndo->setEnabled(HasDoc && Document()->isUndoAvailable());
  btnRedo->setEnabled(HasDoc && Document()->isRedoAvailable());
  for (QWidget* W : {static_cast<QWidget*>(btnBold), static_cast<QWidget*>(btnItalic),
                     static_cast<QWidget*>(btnUnderline), static_cast<QWidget*>(cbFontSize)})
    W->setEnabled(HasDoc);
}

// Insert receives a cursor without a selection and must leave it behind the inserted piece,
// because that cursor then becomes the editor's caret.
void TConclusionPage::InsertAtCaret(const std::function<void(QTextCursor&)>& Insert) {
  if (!HasDocument())
    return;
  // This is a copy of the editor's cursor, and moving it to its own position drops the anchor.
  // With characters 5 to 12 selected and the caret at 12, the piece goes in at 12 and the selected
  // text stays.
  QTextCursor C = rve->textCursor();
  // The pieces are added, never put in place of a selection.
  C.setPosition(C.position());
  Insert(C);
  rve->setTextCursor(C);
  rve->ensureCursorVisible();
  rve->setFocus();
  UpdateCommands();
}

// Does not use InsertAtCaret, since the lines go to the top of the document and not to the caret.
// Results are not needed either, so this works for an incomplete examination.
void TConclusionPage::ToolButton9Click() {
  if (!HasDocument())
    return;
  // With no callback set, surname and age are passed on as empty texts.
  const TParticipantText P = Participant ? Participant() : TParticipantText{};
  InsertParticipantLines(*Document(), P.Surname, P.Age);
  rve->ensureCursorVisible();
  rve->setFocus();
  UpdateCommands();
}

void TConclusionPage::ToolButton2Click() {
  if (!HasResults() || !FLifestyle)
    return;
  // Takes the text as it stands in the lifestyle box at this moment; later changes there do not
  // reach the document.
  InsertAtCaret([this](QTextCursor& C) { InsertWholePiece(C, *FLifestyle->document()); });
}

void TConclusionPage::ToolButton1Click() {
  if (!HasResults())
    return;
  const TVPK Profile = FExam.Profile;
  InsertAtCaret([&](QTextCursor& C) { InsertConstitutionPicture(C, Profile); });
}

// Shared by the herb, aroma and supplement descriptions. Page is a TRecommendationPage value
// passed as int; a page without a description box inserts nothing.
void TConclusionPage::InsertDescription(int Page) {
  if (!HasResults() || !FPages)
    return;
  QTextEdit* Box = FPages->Description(static_cast<TRecommendationPage>(Page));
  if (!Box)
    return;
  InsertAtCaret([Box](QTextCursor& C) { InsertWholePiece(C, *Box->document()); });
}

void TConclusionPage::ToolButton4Click() {
  InsertDescription(int(TRecommendationPage::Fito));
}

void TConclusionPage::ToolButton8Click() {
  InsertDescription(int(TRecommendationPage::Aroma));
}

void TConclusionPage::ToolButton5Click() {
  // Repeats the condition of the button's enabled state, because this public method can also be
  // called without the button.
  if (FTables.SupplierIndex < 0 || FTables.SupplierIndex >= int(FTables.Suppliers.size()))
    return;
  InsertDescription(int(TRecommendationPage::Kesan));
}

// Shared by the three remedy tables. Title, filter text and lists are all gathered before
// InsertAtCaret runs, so an early return leaves the document and the caret untouched.
void TConclusionPage::InsertRemedyTableOf(int PageNo) {
  if (!HasResults())
    return;
  const auto Page = static_cast<TRecommendationPage>(PageNo);
  QString Title;
  switch (Page) {
  case TRecommendationPage::Fito:
    Title = QStringLiteral("Фито");
    break;
  case TRecommendationPage::Aroma:
    Title = QStringLiteral("Арома");
    break;
  case TRecommendationPage::Kesan:
    // The title is built from the supplier's name, so the index must be valid before it is used to
    // look that name up.
    if (FTables.SupplierIndex < 0 || FTables.SupplierIndex >= int(FTables.Suppliers.size()))
      return;
    Title = KesanTableTitle(ToQString(FTables.Suppliers[std::size_t(FTables.SupplierIndex)].Name));
    break;
  // The diet table has group headings and a layout of its own; ToolButton6Click inserts it.
  case TRecommendationPage::Diet:
    return;
  }
  // Without the pages or the second filter box the filter text is empty, and the table is inserted
  // as one without a chosen illness.
  const QComboBox* NF2 = FPages ? FPages->FilterBox(Page, 2) : nullptr;
  const QString Filter = NF2 ? NF2->currentText() : QString();
  // A snapshot: later matching does not touch a table already in the document.
  const TRemedyTableLists Lists = RemedyTableLists(FTables.Page(Page));
  InsertAtCaret([&](QTextCursor& C) { InsertRemedyTable(C, Lists, Filter, Title); });
}

void TConclusionPage::ToolButton12Click() {
  InsertRemedyTableOf(int(TRecommendationPage::Fito));
}

void TConclusionPage::ToolButton15Click() {
  InsertRemedyTableOf(int(TRecommendationPage::Aroma));
}

void TConclusionPage::ToolButton17Click() {
  InsertRemedyTableOf(int(TRecommendationPage::Kesan));
}

void TConclusionPage::ToolButton6Click() {
  if (!HasResults())
    return;
  const QComboBox* NF2 = FPages ? FPages->FilterBox(TRecommendationPage::Diet, 2) : nullptr;
  const QString Filter = NF2 ? NF2->currentText() : QString();
  // One ordered list instead of the three lists of a remedy table: each food carries its group and
  // its list number, from which InsertDietTable arranges the rows.
  const std::vector<TDietItem> Items = DietTableItems(FTables.Diet);
  InsertAtCaret([&](QTextCursor& C) { InsertDietTable(C, Items, Filter); });
}

// The RTF is complete in memory before the file is touched. Only std::system_error becomes a
// message and a false result; other exceptions pass on to the caller.
bool TConclusionPage::SaveAsRtf(const QString& Chosen) {
  const QString Name = RtfSaveName(Chosen);
  const QByteArray Rtf = WriteRtf(*Document());
  try {
    WriteFileAtomic(QStringToPath(Name),
                    std::string_view(Rtf.constData(), std::size_t(Rtf.size())));
  } catch (const std::system_error& E) {
    // Both values are filled in by one arg call, so a file name that itself contains "%2" is shown
    // as it is. The message appears at once, because saving is the user's own command and not part
    // of a selection change.
    Tell(TMessageKind::Error,
         QStringLiteral("Файл %1 не сохранён:\n%2").arg(Name, QString::fromLocal8Bit(E.what())),
         true);
    return false;
  }
  return true;
}

bool TConclusionPage::SaveAsPdf(const QString& Chosen) {
  const QString Name = PdfSaveName(Chosen);
  QString Error;
  // WriteDocumentPdf reports failure by its result and the Error text, so no exception is caught
  // here as SaveAsRtf does.
  if (!WriteDocumentPdf(*Document(), Name, &Error)) {
    Tell(TMessageKind::Error, QStringLiteral("Файл %1 не сохранён:\n%2").arg(Name, Error), true);
    return false;
  }
  return true;
}

void TConclusionPage::ToolButton10Click() {
  if (!HasDocument())
    return;
  // AskSaveName is called without a check, unlike Participant and DocumentName, so a replacement
  // must always be a callable function.
  const QString Chosen = AskSaveName(QStringLiteral("Сохранить в файл (Microsoft Word)"),
                                     QStringLiteral("Microsoft Word Document (RTF) (*.rtf)"));
  if (!Chosen.isEmpty())
    SaveAsRtf(Chosen);
}

void TConclusionPage::tbSavePdfClick() {
  if (!HasDocument())
    return;
  const QString Chosen =
      AskSaveName(QStringLiteral("Сохранить как PDF"), QStringLiteral("PDF (*.pdf)"));
  if (!Chosen.isEmpty())
    SaveAsPdf(Chosen);
}

void TConclusionPage::tbPrintClick() {
  if (!HasDocument())
    return;
  PrintWithDialog(*Document(), JobName(), this, AskPrinter);
}

// Gives one name to the proposed files, the print job and the preview, so that they match.
QString TConclusionPage::JobName() const {
  const QString Name = DocumentName ? DocumentName() : QString();
  return Name.isEmpty() ? kAppTitle : Name;
}

void TConclusionPage::tbPrintPreviewClick() {
  if (!HasDocument())
    return;
  // The dialog keeps a pointer to this printer. Declared first, it is destroyed last, and exec()
  // holds both alive until the preview is closed.
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setDocName(JobName());
  QPrintPreviewDialog Preview(&Printer, this);
  Preview.setWindowTitle(QStringLiteral("Предварительный просмотр"));
  // The dialog emits this whenever it has to lay out its pages, also after a change of paper or
  // orientation, so the document is printed afresh for the printer settings passed in.
  connect(&Preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* P) { PrintDocument(*Document(), *P); });
  Preview.exec();
}

// With Now the message is shown before the call returns. Otherwise it is queued and shown once
// control is back in the event loop; Kind and Text are captured by value for that, and a page
// destroyed in the meantime cancels the call. Without a Report function the message is dropped.
void TConclusionPage::Tell(TMessageKind Kind, const QString& Text, bool Now) {
  if (!Report)
    return;
  if (Now) {
    Report(Kind, Text);
    return;
  }
  // Inside the selection chain the box waits until the lists have settled.
  QTimer::singleShot(0, this, [this, Kind, Text] { Report(Kind, Text); });
}
