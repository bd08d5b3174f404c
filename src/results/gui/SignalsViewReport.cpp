// The brief report of the results frame: the examination shown, with the card's values and
// the main window's blended profile, as one page saved as PDF or printed.
#include "results/gui/BriefReport.h"
#include "results/gui/SignalsView.h"

#include "platform/QtText.h"

#include <QPrintDialog>
#include <QPrinter>

std::unique_ptr<TBriefReport> TfmSignalsview::MakeBriefReport() {
  if (!HasResults()) {
    ShowText(QStringLiteral("Нет результатов обследования для отчёта."));
    return nullptr;
  }
  TExaminationResult R = FResult;
  if (ProfileProvider)
    R.Profile = ProfileProvider();
  const TFrameParticipant Who = Participant();
  const TSummaryParticipant Card{Who.Name, Who.Surname, Who.Sex, Who.Age};
  return std::make_unique<TBriefReport>(
      R, SummariseExamination(R, Card, ExaminationRecordDate(FResult.ExamID)));
}

bool TfmSignalsview::SaveBriefReport(const QString& FileName) {
  const auto Report = MakeBriefReport();
  if (!Report)
    return false;
  QString Error;
  if (!Report->WritePdf(FileName, &Error)) {
    ShowText(Error);
    return false;
  }
  return true;
}

QString TfmSignalsview::BriefReportName() const {
  TExaminationSummary Names;
  Names.Participant.Name = Participant().Name;
  Names.Date = ExportDateText(ExaminationRecordDate(FResult.ExamID));
  return BriefReportFileName(Names);
}

void TfmSignalsview::SaveBriefReportDialog() {
  if (!HasResults())
    return void(MakeBriefReport()); // says why
  QString Name = ChooseSaveFile(QStringLiteral("Сохранить краткий отчёт"), BriefReportName(),
                                QStringLiteral("PDF (*.pdf);;All files (*)"));
  if (Name.isEmpty())
    return;
  if (!Name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
    Name += QStringLiteral(".pdf");
  SaveBriefReport(Name);
}

void TfmSignalsview::PrintBriefReport() {
  const auto Report = MakeBriefReport();
  if (!Report)
    return;
  QPrinter Printer;
  // The job's name is the file name the dialog proposes for printing to a PDF file.
  QString Job = BriefReportName();
  if (Job.endsWith(QStringLiteral(".pdf")))
    Job.chop(4);
  Printer.setDocName(Job);
  Printer.setPageSize(QPageSize(QPageSize::A4));
  QPrintDialog Dialog(&Printer, this);
  if (Dialog.exec() != QDialog::Accepted)
    return;
  if (!Report->Print(Printer))
    ShowText(QStringLiteral("Не удалось напечатать отчёт."));
}
