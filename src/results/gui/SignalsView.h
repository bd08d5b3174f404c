#pragma once
// The results frame: the pages of one examination ("ЭКГ", "Спектр", "Баланс",
// "Гистограмма", "Статистика", "Атлас", "Меридианы"). The ECG page (ECGPage.h) shows the
// recording with its beat markers, which the practitioner moves, inserts, deletes, excludes
// and includes with the mouse; every edit re-runs the analysis so each page follows.
// Corrections are kept beside the recording (MarkerEdits.h), never in RR.bfd itself.
//
// The window only collects input and shows results: the analysis, the charts' contents, the
// conclusion and the edit model are window-free and shared with the command line.
#include "acquisition/BeatDetector.h"
#include "base/WorkExecutor.h"
#include "results/BeatReview.h"
#include "results/ExaminationAnalysis.h"
#include "results/MarkerEdits.h"
#include "results/MeridianProfile.h"
#include "results/ParticipantCard.h"
#include "results/gui/ECGPage.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QPainter;
class QProgressBar;
class QTextDocument;
class QTimer;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class TAtlasPage;
class TChart;
class TChartWidget;
class TMeridianPage;
class TBriefReport;

// The participant as the main window's card shows it (possibly not saved yet).
struct TFrameParticipant {
  std::string Name, Surname, Sex, Age;
  TAnthropometry Body;
  bool operator==(const TFrameParticipant&) const = default;
};

class TfmSignalsview : public QWidget {
  Q_OBJECT
public:
  explicit TfmSignalsview(QWidget* Parent = nullptr);
  ~TfmSignalsview() override;

  // Where loads, analyses and re-detections run; unset (or null): at once, inside the call
  // that asks for them. With a worker the frame is emptied at once and filled when the run
  // is applied; a run that a newer load or edit overtook is dropped. Must outlive the frame.
  void SetExecutor(TWorkExecutor* Executor);
  // A load, analysis or re-detection is out: the results shown are not the markers' yet.
  bool Analysing() const { return FRun.Running() || FRedetectRun.Running(); }
  // The conclusion of the last analysis is still being filled ahead on the worker.
  bool PreparingConclusion() const { return FConclusionRun.Running(); }

  // Examination folder with a trailing "/". The same ID does nothing; another one (or "")
  // forgets unsaved marker edits — the caller gives SaveChanges its chance first. "" empties
  // the frame.
  void SetSessionID(const std::string& ID);
  // Loads the current examination again (after a recording into it).
  void Reload();
  // With ShowMessage, asks "Сохранить изменения R-зубцов?" when there are unsaved edits
  // (Yes/No, and Cancel with CanCancel); without, saves at once. False only when the user
  // chose Cancel. A failed save is reported and the edits stay.
  bool SaveChanges(bool ShowMessage, bool CanCancel = false);
  // The examination was deleted: forget the edits without writing them.
  void DiscardChanges();
  // The examination's folder moved with its participant (a rename): the same examination
  // and its unsaved edits, now under NewID.
  void FolderRenamed(const std::string& NewID);
  std::string SessionID() const { return FPrevSessionID; }
  bool HasResults() const { return !FPrevSessionID.empty() && FResult.HasRR; }
  bool IsModified() const { return FEditor.Modified(); }

  // Results other windows read (spectral factors, meridian profile).
  float V = 0, P = 0, K = 0;
  TMeridians Meridians{};
  const std::array<TMeridianZone, 5>& MeridiansZone = ::MeridiansZone;
  std::string GetMeridiansStr() const { return ::GetMeridiansStr(Meridians); }
  static TMeridianParams GetMeridiansParams(float Value) { return ::GetMeridiansParams(Value); }
  void DrawMeridians(QPainter& P, int CW, int CH) const;
  void AtlasSetParams(const std::string& Sex, const std::string& Age);
  // The participant's automatic exclusion as the card now sets it: the markers shown are
  // classified again, keeping the practitioner's own exclusions and every unsaved edit, and
  // analysed again; the change counts as an edit to save.
  void SetAutoExclude(bool On);

  // The participant card's values; unset: the examination's participant folder.
  std::function<TFrameParticipant()> ParticipantProvider;
  // Questions and messages; unset: message boxes. Ask returns QMessageBox::Yes, No or
  // Cancel.
  std::function<int(const QString& Text, bool CanCancel)> Ask;
  std::function<void(const QString& Text)> Tell;
  // Save dialog for the exports and the conclusion; unset: QFileDialog. Returns "" when
  // cancelled.
  std::function<QString(const QString& Title, const QString& DefaultName, const QString& Filter)>
      AskSaveFileName;
  // The same for a save that offers several file types (Filter holds them, ";;" between):
  // SelectedFilter comes in as the type proposed and goes back as the one chosen. Unset:
  // AskSaveFileName with the type proposed, or QFileDialog.
  std::function<QString(const QString& Title, const QString& DefaultName, const QString& Filter,
                        QString& SelectedFilter)>
      AskSaveFileNameAndType;

  // The blended constitution profile for the brief report; unset: the analysis' own.
  std::function<TVPK()> ProfileProvider;
  // "Краткий отчёт" of the examination shown, as one PDF page (false, after a message,
  // when there are no results or the file cannot be written), by the save dialog, and
  // printed.
  bool SaveBriefReport(const QString& FileName);
  void SaveBriefReportDialog();
  void PrintBriefReport();
  // The file name proposed for the brief report (participant and date, ".pdf").
  QString BriefReportName() const;

  void SetCurrentPage(const QString& Caption);
  QStringList PageCaptions() const;

  // The analysis of the examination shown (index record, spectral factors, meridians; the
  // blended profile is left to the main window) and its marker edits.
  const TExaminationResult& Result() const { return FResult; }
  TMarkerEditor& Editor() { return FEditor; }
  // Runs of the analysis since creation (each load and each edit adds one).
  int AnalysisRuns() const { return FAnalysisRuns; }
  // The document versions of the RR and spectrum charts (545 x 225), refilled by every
  // analysis run, for pictures in other documents.
  TChart& RRDocChart() { return *FRRDoc; }
  TChart& SpectrumDocChart() { return *FSpectrumDoc; }
  // Width of the visible ECG window, seconds.
  double TimeIntervalSeconds() const { return FECG->TimeIntervalSeconds(); }

  // Actions of the ECG page (buttons, menu items, keys call these too).
  void ZoomIn() { FECG->ZoomIn(); }
  void ZoomOut() { FECG->ZoomOut(); }
  void Undo() { FECG->Undo(); }
  void Redo() { FECG->Redo(); }
  void RevertMarkers() { FECG->RevertMarkers(); }
  // The RR export of the markers shown: the program's own text, or a form other HRV programs
  // import (MarkerEdits.h), as the save dialog's file type chooses.
  enum class TRRExportForm { Text, Ms, Csv };
  bool ExportRRIntervals(const QString& FileName, TRRExportForm Form = TRRExportForm::Text);
  bool ExportECGSamples(const QString& FileName);
  QString DefaultExportName(bool ECG) const;
  // A file name for the examination's documents: Prefix, the participant's name and the
  // examination's date, made safe for a file name, then Extension.
  QString ProposedFileName(const std::string& Prefix, const QString& Extension) const;
  static constexpr const char* kConclusionPrefix = "Заключение_";
  // "Экспорт в EDF+…": the ECG with the markers shown as EDF+ (EDFExport.h). False, after
  // the message, when there is no ECG or the file cannot be written.
  bool ExportEDF(const QString& FileName);
  // Suspect beats of the markers shown, found again after every analysis run.
  const std::vector<TSuspectBeat>& Suspects() const { return FECG->Suspects(); }
  // "Следующий подозрительный" (F3): the first suspect later than the one shown last (by
  // time, so an exclusion or a deletion skips none), or right of the window's start before
  // the first, or the first one again after the last; brought into the ECG window and marked
  // as the current one. Its index in Suspects(), -1 when none.
  int NextSuspect() { return FECG->NextSuspect(); }
  // The current suspect's index in Suspects(); -1 when none is shown or it was repaired.
  int CurrentSuspect() const { return FECG->CurrentSuspect(); }
  // The one-click repairs of the current suspect: false when there is none.
  bool RepairSuspect(TSuspectAction Action) { return FECG->RepairSuspect(Action); }
  // "Найти R-зубцы заново…": the beats of the stored ECG with Settings become the markers
  // (one undo step) and are saved as the corrections. False when the ECG cannot be read or
  // the markers did not change, or when the run is still out on a worker.
  bool RedetectBeats(const TDetectorSettings& Settings);
  // The small dialog that asks for the settings, with a preview of the count.
  void RedetectDialog();

signals:
  void AnalysisDone();

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void PlaceProgress(); // pbAnalysis at the top right, over the free end of the page tabs
  void BuildSpectrumPage();
  void BuildBalancePage();
  void BuildHistogramPage();
  void BuildStatisticsPage();

  // What a run gives back: the analysis of the markers, and for a load what was read.
  struct TLoadPart {
    std::shared_ptr<TECGSignal> ECG; // null: none
    bool HasRR = false;
    std::optional<int> RROnlyDuration; // s, without an ECG
    std::string BadBeatTimes;
    TRRList Recorded, Shown;
    TEditsStatus Status = TEditsStatus::None;
    THRVOptions Options;
    bool Auto = false;
    std::string Sex, Age, FolderName, FolderSurname;
    TAnthropometry Body;
  };
  struct TRun {
    std::unique_ptr<TLoadPart> Load;
    TExaminationResult Analysis; // Markers, Options and what ReanalyseMarkers fills
    std::vector<std::string> Statement;
    std::vector<TSuspectBeat> Suspects; // of Analysis.Markers
    // The charts' points, made with the analysis so that the window only swaps them in.
    TRRChartData RRChart;
    std::vector<QPointF> Scatter;
    TSpectrumChartData Spectrum;
  };
  struct TRedetected {
    bool Read = false;
    TRRList Markers;
    std::string Error;
  };
  static TRun LoadRun(const std::string& ExamID);
  static void Analyse(TRun& Run, const TRRList& Markers, const THRVOptions& Options, bool HasRR,
                      bool AutoExclude);
  static void MakeChartData(TRun& Run);
  void StartRun(std::function<TRun()> Work);
  void Apply(TRun&& Run);
  void ApplyStep(int Step, const std::shared_ptr<TRun>& Run);
  void ApplyLoad(TLoadPart& Load);
  void ShowBusy();

  void Load(const std::string& ID);
  void Clear();
  void RunAnalysis();
  QString IndexTableNote() const;
  void FillBandTable();
  void FillIndexTable();
  void FillConclusion();
  // The conclusion is filled when it is looked at, saved or printed: its pictures are drawn
  // at print density, too slow to redo on every marker edit. After each analysis the worker
  // fills it ahead (PrepareConclusion); a look then only shows what is ready, unless the card
  // changed since.
  void EnsureConclusion();
  void PrepareConclusion();
  struct TConclusionInputs {
    TFrameParticipant Who;
    TExaminationResult ForCard;
    TRRList Markers;
    std::vector<int> SuspectIntervals;
  };
  struct TDeleteLater {
    void operator()(QTextDocument* Doc) const;
  };
  struct TPreparedConclusion {
    std::unique_ptr<QTextDocument, TDeleteLater> Doc; // of the window's thread
    QString TooLarge;
    TFrameParticipant Who;
  };
  static TConclusionInputs ConclusionInputs(const TExaminationResult& Result,
                                            const TFrameParticipant& Who);
  static void FillConclusionDocument(QTextDocument& Doc, const TConclusionInputs& In, TChart& RRDoc,
                                     TChart& SpectrumDoc, QString& TooLarge);
  void InstallConclusion(TPreparedConclusion& Ready);
  bool FConclusionStale = false;
  TLatestRun<TPreparedConclusion> FConclusionRun;
  std::optional<TPreparedConclusion> FReadyConclusion;
  void FillSpectrumGrid();
  bool FSpectrumGridStale = false;
  void SetModified();
  void AfterEdit();
  void DrawVLFNote(QPainter& P, const TChart& C) const;
  TFrameParticipant Participant() const;
  void TellOnce(TEditsStatus Status);
  void ShowText(const QString& Text);
  void ExportDialog(bool ECG);
  void ExportRRDialog();
  void ExportEDFDialog();

  void CopyTable(QTextEdit* Editor);
  void SaveConclusionRtf();
  void SaveConclusionPdf();
  void PrintConclusion();
  std::unique_ptr<TBriefReport> MakeBriefReport();
  QString ChooseSaveFile(const QString& Title, const QString& DefaultName, const QString& Filter,
                         QString* SelectedFilter = nullptr);

  TInlineExecutor FInline;
  TWorkExecutor* FExecutor = &FInline;
  TLatestRun<TRun> FRun;                // the load and every edit's analysis
  TLatestRun<TRedetected> FRedetectRun; // beats found again
  bool FBusyCursor = false;
  QTimer* FProgressDelay = nullptr;
  QProgressBar* pbAnalysis = nullptr;

  // Examination shown and its analysis.
  std::string FPrevSessionID = " ";
  TExaminationResult FResult;
  TMarkerEditor FEditor;
  int FAnalysisRuns = 0;
  std::set<std::string> FToldEdits;        // files already reported as unusable
  std::string FFolderName, FFolderSurname; // the participant folder's card

  std::unique_ptr<TChart> FRRDoc, FSpectrumDoc;

  QTabWidget* sPageControl1 = nullptr;
  TECGPage* FECG = nullptr; // "ЭКГ"
  TChartWidget *Chart4 = nullptr, *Chart7 = nullptr, *Chart2 = nullptr, *Chart6 = nullptr,
               *Chart8 = nullptr;
  QTableWidget* SpectrumGrid = nullptr;
  QTextEdit *rvSpectr = nullptr, *rvStat2 = nullptr, *rvECGConclusion = nullptr;
  QWidget* sTabSheet4 = nullptr; // "Баланс"
  TAtlasPage* tsAtlas = nullptr;
  TMeridianPage* tsMeridians = nullptr;
};
