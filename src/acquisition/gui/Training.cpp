#include "acquisition/gui/Training.h"

#include "acquisition/Device.h"
#include "acquisition/StrapLink.h"
#include "acquisition/gui/ChartLook.h"
#include "acquisition/gui/SweepChart.h"
#include "analysis/DecimalSeparator.h"
#include "base/Messages.h"
#include "base/SharedRoutines.h"
#include "base/gui/RememberedState.h"
#include "platform/QtText.h"
#include "store/Data.h"
#include "store/RecordText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QStyle>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace {
constexpr int kTickMs = 100;
// Real time without a sample after which the signal is reported lost. Measured on the clock,
// not in ticks, so a busy machine whose timer runs late still reports it.
constexpr qint64 kQuietMs = 2000;
// A scale bound as the edits show it: to a tenth of a µV, without a trailing ",0" (the
// automatic rescale would otherwise show every digit of 2 × the peak). Text that is not a
// number stays as it is.
std::string ShortScaleText(const std::string& DotText) {
  float Value = 0;
  if (!TryStrToFloatDot(DotText, Value) || !std::isfinite(Value))
    return DotText;
  double Tenths = std::round(double(Value) * 10);
  if (Tenths == 0)
    Tenths = 0; // no "-0"
  char Buffer[64];
  const auto End =
      std::to_chars(Buffer, Buffer + sizeof Buffer, Tenths / 10, std::chars_format::fixed, 1).ptr;
  std::string Text(Buffer, End);
  if (Text.size() > 2 && Text.compare(Text.size() - 2, 2, ".0") == 0)
    Text.resize(Text.size() - 2);
  return Text;
}

} // namespace

TfmTraining::TfmTraining(TDBObject& Patient, TMessageSink& Messages, QWidget* Parent,
                         const std::string& DriverFolder)
    : QDialog(Parent), FPatient(Patient), FMessages(Messages), FDriverFolder(DriverFolder) {
  setObjectName(QStringLiteral("fmTraining"));
  setWindowTitle(QStringLiteral("ЭКГ"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(1100, 650);
  auto* L = new QVBoxLayout(this);
  auto* Middle = new QHBoxLayout;
  Chart1 = new TSweepChartWidget(this);
  Chart1->setObjectName(QStringLiteral("Chart1"));
  SetupSweepChart(Chart1->Chart());
  Middle->addWidget(Chart1, 1);
  ChartRR = new TChartWidget(this);
  ChartRR->setObjectName(QStringLiteral("ChartRR"));
  {
    TChart& C = ChartRR->Chart();
    BaseLook(C, QStringLiteral("Ритмограмма"));
    C.BottomAxis.Title = QStringLiteral("Время, мин:сек");
    C.BottomAxis.LabelKind = TAxisLabels::DateTime;
    C.BottomAxis.DateTimeFormat = QStringLiteral("nn:ss");
    C.LeftAxis.Title = QStringLiteral("RR-интервал, мс");
    auto& RR = C.AddSeries<TLineSeries>();
    RR.Title = QStringLiteral("RR");
    RR.Color = QColor(0, 0, 160);
  }
  ChartRR->hide();
  Middle->addWidget(ChartRR, 1);

  pSetup = new QWidget(this);
  pSetup->setObjectName(QStringLiteral("pSetup"));
  pSetup->setFixedWidth(260);
  auto* SL = new QVBoxLayout(pSetup);
  auto Edit = [this](const char* Name) {
    auto* E = new QLineEdit(pSetup);
    E->setObjectName(QLatin1String(Name));
    return E;
  };
  auto* SensorBox = new QGroupBox(QStringLiteral(" Датчик "), pSetup);
  auto* SensorL = new QVBoxLayout(SensorBox);
  cbSensor = new QComboBox(SensorBox);
  cbSensor->setObjectName(QStringLiteral("cbSensor"));
  cbSensor->setToolTip(QStringLiteral("Откуда записывается сигнал: библиотека датчика или "
                                      "запись сеанса нагрудного датчика"));
  SensorL->addWidget(cbSensor);
  lBluetooth = new QLabel(SensorBox);
  lBluetooth->setObjectName(QStringLiteral("lBluetooth"));
  lBluetooth->setWordWrap(true);
  SensorL->addWidget(lBluetooth);
  auto* Scale = new QGroupBox(QStringLiteral(" Шкала "), pSetup);
  auto* ScaleL = new QFormLayout(Scale);
  edtScaleMin = Edit("edtScaleMin");
  edtScaleMax = Edit("edtScaleMax");
  edtScaleInterval = Edit("edtScaleInterval");
  ScaleL->addRow(QStringLiteral("Минимум, мкВ"), edtScaleMin);
  ScaleL->addRow(QStringLiteral("Максимум, мкВ"), edtScaleMax);
  ScaleL->addRow(QStringLiteral("Время, сек"), edtScaleInterval);
  auto* Algorithm = new QGroupBox(QStringLiteral(" Алгоритм "), pSetup);
  auto* AlgL = new QFormLayout(Algorithm);
  edtAlgorithmThreshold = Edit("edtAlgorithmThreshold");
  edtAlgorithmSkipTime = Edit("edtAlgorithmSkipTime");
  cbAuto = new QCheckBox(QStringLiteral("Авто"), Algorithm);
  cbAuto->setObjectName(QStringLiteral("cbAuto"));
  cbAuto->setToolTip(QStringLiteral("Порог и время пропуска по сигналу участника"));
  cbDetector = new QComboBox(Algorithm);
  cbDetector->setObjectName(QStringLiteral("cbDetector"));
  cbDetector->addItem(QStringLiteral("QRS (адаптивный)"), int(TDetectorKind::Qrs));
  cbDetector->addItem(QStringLiteral("Порог"), int(TDetectorKind::Threshold));
  cbDetector->setToolTip(QStringLiteral("QRS (адаптивный): комплексы любой полярности и ширины, "
                                        "уровни по сигналу участника. Порог: подъём сигнала "
                                        "выше порогового значения"));
  // Its own row under the caption: the panel is too narrow for the choice beside it.
  AlgL->addRow(new QLabel(QStringLiteral("Детектор"), Algorithm));
  AlgL->addRow(cbDetector);
  AlgL->addRow(QStringLiteral("Пороговое значение, мкВ"), edtAlgorithmThreshold);
  // Under the threshold, so that the panel's narrow width still shows the whole caption.
  AlgL->addRow(QString(), cbAuto);
  AlgL->addRow(QStringLiteral("Время пропуска, мс"), edtAlgorithmSkipTime);
  cbFilter = new QCheckBox(QStringLiteral("Фильтровать сигнал"), Algorithm);
  cbFilter->setObjectName(QStringLiteral("cbFilter"));
  cbFilter->setChecked(true);
  cbInvert = new QCheckBox(QStringLiteral("Инвертировать "), Algorithm);
  cbInvert->setObjectName(QStringLiteral("cbInvert"));
  AlgL->addRow(cbFilter);
  AlgL->addRow(cbInvert);
  sSpeedButton1 = new QPushButton(QStringLiteral("Сохранить настройки"), pSetup);
  sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
  sSpeedButton1->setToolTip(QStringLiteral("Сохранить настройки на уровне пациента"));
  FScaleBox = Scale;
  FAlgorithmBox = Algorithm;
  SL->addWidget(SensorBox);
  SL->addWidget(Scale);
  SL->addWidget(Algorithm);
  SL->addWidget(sSpeedButton1);
  SL->addStretch(1);
  Middle->addWidget(pSetup);
  L->addLayout(Middle, 1);

  lSignal = new QLabel(this);
  lSignal->setObjectName(QStringLiteral("lSignal"));
  lSignal->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
  lSignal->hide();
  L->addWidget(lSignal);

  auto* Bottom = new QHBoxLayout;
  sbStart = new QPushButton(this);
  sbStart->setObjectName(QStringLiteral("sbStart"));
  sbStart->setMinimumWidth(160);
  bSetup = new QPushButton(QStringLiteral("Настройки"), this);
  bSetup->setObjectName(QStringLiteral("bSetup"));
  gTime = new QProgressBar(this);
  gTime->setObjectName(QStringLiteral("gTime"));
  gTime->setTextVisible(false);
  lTime1 = new QLabel(QStringLiteral("0:00"), this);
  lTime1->setObjectName(QStringLiteral("lTime1"));
  lTime2 = new QLabel(QStringLiteral("0:00"), this);
  lTime2->setObjectName(QStringLiteral("lTime2"));
  lHeartRate = new QLabel(this);
  lHeartRate->setObjectName(QStringLiteral("lHeartRate"));
  lHeartRate->hide();
  lBattery = new QLabel(this);
  lBattery->setObjectName(QStringLiteral("lBattery"));
  lBattery->hide();
  Bottom->addWidget(sbStart);
  Bottom->addWidget(bSetup);
  Bottom->addWidget(lHeartRate);
  Bottom->addWidget(lBattery);
  Bottom->addWidget(lTime1);
  Bottom->addWidget(gTime, 1);
  Bottom->addWidget(lTime2);
  L->addLayout(Bottom);
  SetStartButton(false);
  EnableThresholdEdits();
  // No button of this window is pressed by Enter: in a settings field it would save the
  // participant's settings, or start or stop the recording, without a word.
  for (QPushButton* B : {sbStart, bSetup, sSpeedButton1})
    B->setAutoDefault(false);

  Timer1 = new QTimer(this);
  Timer1->setInterval(kTickMs);
  connect(Timer1, &QTimer::timeout, this, &TfmTraining::Tick);
  NowMs = [Clock = std::make_shared<QElapsedTimer>()] {
    if (!Clock->isValid())
      Clock->start();
    return Clock->elapsed();
  };
  AskInterrupt = [this] {
    QMessageBox Box(QMessageBox::Question, windowTitle(), QStringLiteral("Прервать запись?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    Box.setDefaultButton(QMessageBox::No);
    return Box.exec() == QMessageBox::Yes;
  };
  connect(sbStart, &QPushButton::clicked, this, [this] {
    if (FStrap) {
      if (!FStrap->IsRecording()) {
        FStrap->StartRecording();
        SetStartButton(true);
      } else {
        Finish();
      }
      return;
    }
    if (!FLoop)
      return;
    FLoop->StartPressed();
    if (!FLoop->IsOpen())
      Finish();
  });
  connect(bSetup, &QPushButton::clicked, this,
          [this] { pSetup->setVisible(!pSetup->isVisible()); });
  ShowSensorChoice();
  ChooseCaptureFile = [this] {
    return OpenFileDialog(this, QStringLiteral("Запись сеанса датчика"),
                          QStringLiteral("Записи сеансов (*.txt *.cap);;Все файлы (*)"));
  };
  connect(cbSensor, &QComboBox::activated, this, &TfmTraining::SensorPicked);
  connect(sSpeedButton1, &QPushButton::clicked, this, [this] {
    if (!FLoop && !FStrap)
      return;
    try {
      StoreSensorChoice(FPatient, FSensor);
      if (!FLoop) { // a heart-rate strap: the sensor alone, the ECG settings stay as stored
        FPatient.Update();
        return;
      }
      EditsToLoop();
      FLoop->SaveSettings();
    } catch (const std::exception& E) {
      FMessages.ShowMessage(TMessageKind::Error, TMessageButtons::Ok,
                            std::string("Настройки не сохранены: ") + E.what());
    }
  });
  for (QLineEdit* E : {edtScaleMin, edtScaleMax, edtScaleInterval})
    connect(E, &QLineEdit::textChanged, this, [this] {
      if (FUpdating || !FLoop)
        return;
      EditsToLoop();
      FLoop->ScaleChanged();
    });
  // A detector value takes effect when its editing is finished: applied keystroke by
  // keystroke, typing "120" would detect at 1 and 12 µV on the way, into the recording.
  for (QLineEdit* E : {edtAlgorithmThreshold, edtAlgorithmSkipTime})
    connect(E, &QLineEdit::editingFinished, this, [this, E] { AlgorithmEdited(E); });
  connect(cbAuto, &QCheckBox::toggled, this, [this](bool On) {
    if (FUpdating || !FLoop)
      return;
    // Unticked: the values in use, as the edits show them, become the fixed ones.
    FLoop->AutoThreshold = On;
    EditsToLoop();
    FLoop->AlgorithmChanged();
  });
  connect(cbDetector, &QComboBox::currentIndexChanged, this, [this] {
    EnableThresholdEdits();
    if (FUpdating || !FLoop)
      return;
    FLoop->DetectorKind = TDetectorKind(cbDetector->currentData().toInt());
    EditsToLoop();
    FLoop->AlgorithmChanged();
  });
  connect(cbFilter, &QCheckBox::toggled, this, [this](bool On) {
    if (FLoop)
      FLoop->FilterSignal = On;
  });
  connect(cbInvert, &QCheckBox::toggled, this, [this](bool On) {
    if (FLoop)
      FLoop->InvertSignal = On;
  });
}

TfmTraining::~TfmTraining() {
  Timer1->stop();
  if (FLoop && FLoop->IsOpen())
    FLoop->Close();
  if (FStrap)
    FStrap->Close();
}

void TfmTraining::EditsToLoop() {
  // Numbers may be typed with "," as shown; the records keep ".".
  auto Dot = [](QLineEdit* E) { return FromQString(E->text().replace(',', '.')); };
  FLoop->ScaleMinText = Dot(edtScaleMin);
  FLoop->ScaleMaxText = Dot(edtScaleMax);
  FLoop->ScaleIntervalText = Dot(edtScaleInterval);
  FLoop->ThresholdText = Dot(edtAlgorithmThreshold);
  FLoop->SkipTimeText = Dot(edtAlgorithmSkipTime);
}

void TfmTraining::LoopToEdits() {
  FUpdating = true;
  edtScaleMin->setText(ToQString(WithDecimalSeparator(ShortScaleText(FLoop->ScaleMinText))));
  edtScaleMax->setText(ToQString(WithDecimalSeparator(ShortScaleText(FLoop->ScaleMaxText))));
  edtScaleInterval->setText(ToQString(FLoop->ScaleIntervalText));
  edtAlgorithmThreshold->setText(ToQString(FLoop->ThresholdText));
  edtAlgorithmSkipTime->setText(ToQString(FLoop->SkipTimeText));
  cbFilter->setChecked(FLoop->FilterSignal);
  cbInvert->setChecked(FLoop->InvertSignal);
  cbAuto->setChecked(FLoop->AutoThreshold);
  cbDetector->setCurrentIndex(cbDetector->findData(int(FLoop->DetectorKind)));
  FUpdating = false;
  EnableThresholdEdits();
}

void TfmTraining::EnableThresholdEdits() {
  const bool Threshold = cbDetector->currentData().toInt() == int(TDetectorKind::Threshold);
  for (QWidget* W : {static_cast<QWidget*>(edtAlgorithmThreshold),
                     static_cast<QWidget*>(edtAlgorithmSkipTime), static_cast<QWidget*>(cbAuto)})
    W->setEnabled(Threshold);
}

bool TfmTraining::Open(const std::string& ID, const std::string& TimeLimit) {
  Timer1->stop();
  if (FLoop && FLoop->IsOpen())
    FLoop->Close();
  FLoop.reset();
  if (FStrap && FStrapOpen) {
    FStrap->Close();
    FStrapLink->Close();
  }
  FStrap.reset();
  FStrapOpen = false;
  if (FStrapLink && FConnecting)
    FStrapLink->Close();
  FConnecting = false;
  FID = ID;
  FTimeLimit = TimeLimit;
  if (!FChosenSource && !FChosenLink) { // not a sensor the user just chose
    FSensor = LoadSensorChoice(FPatient);
    OpenSensor();
    if (!FChosenSource && !FChosenLink) { // the remembered sensor cannot be used: the library
      FSensor = {};
      OpenSensor();
    }
  }
  FSource = std::move(FChosenSource);
  FStrapLink = std::move(FChosenLink);
  ShowSensorChoice();
  FSignalLost = false;
  FStrapLost = false;
  FLastSampleMs = NowMs();
  lSignal->hide();
  lBattery->hide();
  if (FStrapLink) {
    FSensorFailed = !FStrapLink->Open();
    if (FSensorFailed)
      return false;
    if (!FStrapLink->Kind()) {
      // A live strap is still connecting: the window waits for it (Tick goes on from there).
      FConnecting = true;
      ShowHeartRateMode(false);
      lSignal->setText(QStringLiteral("Подключение к датчику «%1»…").arg(ToQString(FSensor.Name)));
      lSignal->show();
      Timer1->start();
      return true;
    }
  }
  FSensorFailed = !StartSensor();
  return !FSensorFailed;
}

bool TfmTraining::StartSensor() {
  if (FStrapLink && *FStrapLink->Kind() == TStrapKind::Ecg)
    FSource = std::make_unique<TStrapEcgSource>(
        std::move(FStrapLink), [this](const std::string& T) { StrapWarning(T); }, true);
  ShowHeartRateMode(FStrapLink != nullptr);
  if (FStrapLink) {
    const int Duration = TimeTextToSeconds(PadTimeText(FTimeLimit));
    FStrap = std::make_unique<TStrapRecording>(FPatient, static_cast<TStrapRecordingView&>(*this));
    FStrap->Begin(FID, Duration);
    FStrapResult = {};
    FStrapOpen = true;
    SetStartButton(false);
    gTime->setRange(0, Duration);
    gTime->setValue(0);
    lTime1->setText(QStringLiteral("0:00"));
    lTime2->setText(ToQString(MinutesSecondsText(float(Duration))));
    lHeartRate->setText(QStringLiteral("Пульс: —"));
    ChartRR->Chart().Series(0).Clear();
    Timer1->start();
    return true;
  }
  FLoop = std::make_unique<TRecordingLoop>(*FSource, FPatient, *this, FMessages);
  FLoop->FilterSignal = true;
  FLoop->InvertSignal = false;
  if (!FLoop->Execute(FID, FTimeLimit))
    return false;
  LoopToEdits();
  Timer1->start();
  return true;
}

void TfmTraining::ShowHeartRateMode(bool On) {
  Chart1->setVisible(!On);
  ChartRR->setVisible(On);
  lHeartRate->setVisible(On);
  // The ECG's scale and detector mean nothing for a strap that sends beats only.
  FScaleBox->setVisible(!On);
  FAlgorithmBox->setVisible(!On);
}

bool TfmTraining::RecordingOpen() const {
  return FLoop ? FLoop->IsOpen() : FStrap && FStrapOpen;
}

bool TfmTraining::Recorded() const {
  return FLoop ? FLoop->IsRecorded() : FStrap && FStrap->IsRecording();
}

TRecordingResult TfmTraining::RecordingResult() const {
  if (FLoop)
    return FLoop->Result();
  return FStrap && FStrapOpen ? TRecordingResult{} : FStrapResult;
}

void TfmTraining::StrapWarning(const std::string& Text) {
  // Undecodable notifications are skipped; the practitioner hears of the first one only.
  if (FWarned)
    return;
  FWarned = true;
  FMessages.ShowMessage(TMessageKind::Warning, TMessageButtons::Ok,
                        "Пропущено уведомление датчика, которое не удалось разобрать: " + Text);
}

void TfmTraining::OpenSensor() {
  FChosenSource.reset();
  FChosenLink.reset();
  FWarned = false;
  switch (FSensor.Kind) {
  case TSensorKind::Library:
    FChosenSource = std::make_unique<TDevice>(FMessages, FDriverFolder);
    return;
  case TSensorKind::Bluetooth:
    if (!FDiscovery || !FDiscovery->AdapterPresent()) {
      FMessages.ShowMessage(TMessageKind::Error, TMessageButtons::Cancel,
                            "Bluetooth-адаптер не найден: датчик «" + FSensor.Name +
                                "» недоступен.");
      return;
    }
    // A live session is written beside the examination, for a report should anything go
    // wrong with the strap.
    FChosenLink = std::make_unique<TCaptureWriter>(FDiscovery->Connect(FSensor.Address),
                                                   FID + "Bluetooth.txt");
    return;
  case TSensorKind::Capture:
    break;
  }
  std::string Error;
  auto Capture = ReadCapture(FSensor.Address, Error);
  if (!Capture) {
    FMessages.ShowMessage(TMessageKind::Error, TMessageButtons::Cancel,
                          "Запись сеанса датчика не открыта: " + Error);
    return;
  }
  if (!Capture->Warnings.empty())
    StrapWarning(Capture->Warnings.front());
  auto Link = std::make_unique<TCaptureLink>(std::move(*Capture));
  if (PaceCapture)
    Link->SetClock([this, Start = NowMs()] { return (NowMs() - Start) / 1000.0; });
  FChosenLink = std::move(Link);
}

void TfmTraining::SetStrapDiscovery(std::unique_ptr<TStrapDiscovery> Discovery) {
  if (FDiscovery)
    FDiscovery->Stop();
  FDiscovery = std::move(Discovery);
  // The adapter is asked for when the window opens, not at the program's start.
  if (isVisible())
    ShowSensorChoice();
}

void TfmTraining::ShowSensorChoice() {
  FUpdating = true;
  cbSensor->clear();
  cbSensor->addItem(QStringLiteral("Библиотека датчика"), QStringLiteral("hrvlink"));
  const QString Current = ToQString(SensorSettingText(FSensor));
  if (FSensor.Kind == TSensorKind::Capture)
    cbSensor->addItem(QStringLiteral("Запись сеанса: ") +
                          QFileInfo(ToQString(FSensor.Address)).fileName(),
                      Current);
  auto StrapText = [](const std::string& Name, const std::string& Address) {
    return QStringLiteral("%1 (%2)").arg(ToQString(Name), ToQString(Address));
  };
  if (FSensor.Kind == TSensorKind::Bluetooth)
    cbSensor->addItem(StrapText(FSensor.Name, FSensor.Address), Current);
  for (const TFoundStrap& F : FFound)
    if (!(FSensor.Kind == TSensorKind::Bluetooth && F.Address == FSensor.Address))
      cbSensor->addItem(StrapText(F.Name, F.Address), ToQString("ble:" + F.Address));
  const bool Adapter = FDiscovery && FDiscovery->AdapterPresent();
  if (Adapter)
    cbSensor->addItem(QStringLiteral("Найти датчики Bluetooth"), QStringLiteral("find"));
  cbSensor->addItem(QStringLiteral("Файл записи сеанса…"), QStringLiteral("file"));
  cbSensor->setCurrentIndex(std::max(0, cbSensor->findData(Current)));
  lBluetooth->setText(Adapter ? FSearchText : QStringLiteral("Bluetooth-адаптер не найден"));
  lBluetooth->setVisible(!lBluetooth->text().isEmpty());
  FUpdating = false;
}

void TfmTraining::SensorPicked(int Index) {
  if (FUpdating || Recorded())
    return;
  const std::string Data = FromQString(cbSensor->itemData(Index).toString());
  if (Data == SensorSettingText(FSensor))
    return; // the one in use
  TSensorChoice Choice;
  if (Data == "find") {
    FSearchText = QStringLiteral("Поиск датчиков…");
    FFound.clear();
    ShowSensorChoice();
    FDiscovery->Start(
        [this](const TFoundStrap& F) {
          if (std::find(FFound.begin(), FFound.end(), F) == FFound.end())
            FFound.push_back(F);
          ShowSensorChoice();
        },
        [this](const std::string& Error) {
          FSearchText = !Error.empty() ? ToQString("Поиск не удался: " + Error)
                        : FFound.empty()
                            ? QStringLiteral("Датчики не найдены")
                            : QStringLiteral("Найдено датчиков: %1").arg(FFound.size());
          ShowSensorChoice();
        });
    return;
  }
  if (Data == "file") {
    const QString File = ChooseCaptureFile();
    if (File.isEmpty()) {
      ShowSensorChoice();
      return;
    }
    Choice = {TSensorKind::Capture, FromQString(File), FromQString(QFileInfo(File).fileName())};
  } else if (Data.rfind("ble:", 0) == 0) {
    Choice = {TSensorKind::Bluetooth, Data.substr(4), {}};
    for (const TFoundStrap& F : FFound)
      if (F.Address == Choice.Address)
        Choice.Name = F.Name;
  }
  const TSensorChoice Previous = FSensor;
  FSensor = Choice;
  OpenSensor();
  if (!FChosenSource && !FChosenLink) {
    FSensor = Previous;
    ShowSensorChoice();
    return;
  }
  if (!Open(FID, FTimeLimit)) { // it cannot be opened: back to the one before
    FSensor = Previous;
    OpenSensor();
    Open(FID, FTimeLimit);
  }
}

bool TfmTraining::Execute(const std::string& ID, const std::string& TimeLimit) {
  if (!Open(ID, TimeLimit))
    return false;
  showMaximized();
  exec();
  return Recorded();
}

void TfmTraining::Tick() {
  if (FConnecting) {
    if (FStrapLink->Kind()) {
      FConnecting = false;
      lSignal->hide();
      if (!StartSensor())
        Finish();
    } else if (FStrapLink->Ended()) {
      FConnecting = false;
      FMessages.ShowMessage(TMessageKind::Error, TMessageButtons::Cancel,
                            "Не удалось подключиться к датчику «" + FSensor.Name +
                                "»: " + FStrapLink->Failure());
      Finish();
    }
    return;
  }
  if (FInTick || (!FLoop && !FStrap))
    return;
  if (FStrap) {
    if (!FStrapOpen)
      return;
    FInTick = true;
    PumpStrapRecording(*FStrapLink, *FStrap, [this](const std::string& T) { StrapWarning(T); });
    const bool Lost = FStrapLost || NowMs() - FLastSampleMs >= kQuietMs;
    if (Lost != FSignalLost || (Lost && FStrapLost != FShownDisconnect))
      ShowSignalLine(Lost, FStrapLost);
    FInTick = false;
    if (FStrap->DurationReached() || FStrapLink->Ended())
      Finish();
    return;
  }
  FInTick = true;
  FLastWritten = -1;
  FLoop->Tick();
  // The duration counts device time: when the sensor stops sending, the window says so
  // instead of standing still without a word.
  if (FLastWritten >= 0)
    FLastSampleMs = NowMs();
  // A strap tells a lost connection at once; a sensor only by its silence.
  const bool Disconnected = FSource->ConnectionLost();
  const bool Lost = Disconnected || NowMs() - FLastSampleMs >= kQuietMs;
  if (Lost != FSignalLost || (Lost && Disconnected != FShownDisconnect))
    ShowSignalLine(Lost, Disconnected);
  if (const auto* Strap = dynamic_cast<const TStrapEcgSource*>(FSource.get());
      Strap && Strap->BatteryLevel() >= 0)
    SetBattery(Strap->BatteryLevel());
  FInTick = false;
  // A played-back capture that has ended ends the recording, as the duration does.
  if (!FLoop->TimerEnabled() || FSource->Exhausted())
    Finish();
}

void TfmTraining::ShowSignalLine(bool Lost, bool Disconnected) {
  FSignalLost = Lost;
  FShownDisconnect = Disconnected;
  lSignal->setText(!Lost ? QString()
                   : Disconnected ? QStringLiteral("Связь с датчиком потеряна. Запись "
                                                   "продолжится, когда датчик подключится "
                                                   "снова; её можно и прервать.")
                                  : QStringLiteral("Сигнал с датчика не поступает. Проверьте "
                                                   "подключение датчика и электродов."));
  lSignal->setVisible(Lost);
}

void TfmTraining::Finish() {
  Timer1->stop();
  if (FLoop && FLoop->IsOpen())
    FLoop->Close();
  if (FStrap && FStrapOpen) {
    FStrapResult = FStrap->Close();
    FStrapLink->Close();
    FStrapOpen = false;
  }
  if (FConnecting) {
    FStrapLink->Close();
    FConnecting = false;
  }
  if (isVisible())
    done(QDialog::Accepted);
}

bool TfmTraining::MayInterrupt() {
  if (!RecordingOpen() || !Recorded())
    return true;
  // The recording goes on while the question is shown; it may reach its end meanwhile.
  const bool Interrupt = AskInterrupt();
  return Interrupt || !RecordingOpen();
}

void TfmTraining::AlgorithmEdited(QLineEdit* Edit) {
  if (FUpdating || !FLoop || !Edit->isModified())
    return;
  Edit->setModified(false);
  // A value typed by hand is a fixed one.
  FUpdating = true;
  cbAuto->setChecked(false);
  FUpdating = false;
  FLoop->AutoThreshold = false;
  EditsToLoop();
  FLoop->AlgorithmChanged();
}

void TfmTraining::closeEvent(QCloseEvent* E) {
  if (!MayInterrupt()) {
    E->ignore();
    return;
  }
  Finish();
  QDialog::closeEvent(E);
}

void TfmTraining::reject() {
  if (!MayInterrupt())
    return;
  Finish();
  QDialog::reject();
}

// ------------------------------------------------------------------------------- view

void TfmTraining::BeginSeriesUpdate() {
  Chart1->Chart().BeginUpdate();
}

void TfmTraining::EndSeriesUpdate() {
  Chart1->Chart().EndUpdate();
  Chart1->Refresh(); // only what the batch changed is repainted
}

void TfmTraining::ClearSeries() {
  SweepSignal(Chart1->Chart()).Clear();
  SweepBeats(Chart1->Chart()).Clear();
}

void TfmTraining::AddSignalPoint(double X, float Y) {
  SweepSignal(Chart1->Chart()).Add(X, Y);
  FLastWritten = 1;
}

void TfmTraining::AddBeatPoint(double X, float Y) {
  SweepBeats(Chart1->Chart()).Add(X, Y);
}

void TfmTraining::SetBeatText(const std::string& Text) {
  SetSweepBeatText(Chart1->Chart(), ToQString(Text));
}

void TfmTraining::SetAmplitudeAxis(double Min, double Max) {
  Chart1->Chart().LeftAxis.SetMinMax(std::min(Min, Max), std::max(Min, Max));
  Chart1->Refresh();
}

void TfmTraining::SetTimeAxis(double Min, double Max) {
  Chart1->Chart().BottomAxis.SetMinMax(Min, Max);
  Chart1->Refresh();
}

void TfmTraining::SetAlgorithmTexts(const std::string& Threshold, const std::string& SkipTime) {
  FUpdating = true;
  // A value being typed is left alone until its editing is finished.
  if (!edtAlgorithmThreshold->isModified())
    edtAlgorithmThreshold->setText(ToQString(Threshold));
  if (!edtAlgorithmSkipTime->isModified())
    edtAlgorithmSkipTime->setText(ToQString(SkipTime));
  FUpdating = false;
}

void TfmTraining::SetScaleTexts(const std::string& Min, const std::string& Max) {
  const std::string ShortMin = ShortScaleText(Min), ShortMax = ShortScaleText(Max);
  // The loop goes on with the bounds as shown, so the axis, the next sweep's comparison and
  // "Сохранить настройки" all use what the user sees.
  if (FLoop) {
    FLoop->ScaleMinText = ShortMin;
    FLoop->ScaleMaxText = ShortMax;
  }
  FUpdating = true;
  edtScaleMin->setText(ToQString(WithDecimalSeparator(ShortMin)));
  edtScaleMax->setText(ToQString(WithDecimalSeparator(ShortMax)));
  FUpdating = false;
}

void TfmTraining::SetProgress(int Position, int Max) {
  gTime->setMaximum(std::max(Max, 1));
  gTime->setValue(std::min(Position, std::max(Max, 1)));
}

void TfmTraining::SetElapsedText(const std::string& Text) {
  lTime1->setText(ToQString(Text));
}

void TfmTraining::SetTotalText(const std::string& Text) {
  lTime2->setText(ToQString(Text));
}

void TfmTraining::SetStartButton(bool Recording) {
  sbStart->setText(Recording ? QStringLiteral("Прервать") : QStringLiteral("Начать запись"));
  sbStart->setIcon(style()->standardIcon(Recording ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
  cbSensor->setEnabled(!Recording); // the sensor is chosen before the recording starts
}

void TfmTraining::ProcessMessages() {
  // Only input and paint events: a nested timer tick is kept out by FInTick.
  QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void TfmTraining::CloseWindow() {
  Timer1->stop();
}

// ------------------------------------------------------------- heart-rate strap view

void TfmTraining::AddBeat(double Time, double Interval) {
  if (Interval <= 0) // the beat that starts the first interval
    return;
  TChart& C = ChartRR->Chart();
  TChartSeries& RR = C.Series(0);
  RR.Add(Time / 86400, Interval * 1000);
  // Whole minutes across, and the intervals in steps of 100 ms with room around them.
  const double Minutes = std::max(1.0, std::ceil(Time / 60));
  C.BottomAxis.SetMinMax(0, Minutes * 60 / 86400);
  double Low = 0, High = 0;
  RR.YMinMax(0, RR.Count() - 1, Low, High);
  C.LeftAxis.SetMinMax(std::floor((Low - 50) / 100) * 100, std::ceil((High + 50) / 100) * 100);
  C.Title.Lines = QStringList{QStringLiteral("Ритмограмма"), ToQString(BeatText(float(Interval)))};
  C.Changed();
}

void TfmTraining::SetHeartRate(int BeatsPerMinute) {
  FLastSampleMs = NowMs(); // the strap is heard
  lHeartRate->setText(QStringLiteral("Пульс: %1 уд./мин.").arg(BeatsPerMinute));
}

void TfmTraining::SetBattery(int Percent) {
  lBattery->setText(QStringLiteral("Батарея датчика: %1 %").arg(Percent));
  lBattery->show();
}

void TfmTraining::SetConnectionLost(bool Lost) {
  FStrapLost = Lost;
}

void TfmTraining::SetElapsed(int Seconds, int Duration) {
  gTime->setRange(0, Duration);
  gTime->setValue(Seconds);
  lTime1->setText(ToQString(MinutesSecondsText(float(Seconds))));
}
