// The ECG page of an examination without ECG, and the RR chart's menu: an interval is
// excluded from the analysis, or included again, where it is seen on the RR chart.
#include "results/gui/ECGPage.h"

#include "platform/charts/ChartWidget.h"
#include "results/ExaminationAnalysis.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>

#include <algorithm>

#include <cmath>

QWidget* TECGPage::BuildNoECGLabel() {
  lbNoECG = new QLabel(QString::fromUtf8(kNoECGText));
  lbNoECG->setObjectName(QStringLiteral("lbNoECG"));
  lbNoECG->setAlignment(Qt::AlignCenter);
  lbNoECG->setWordWrap(true);
  QFont F = lbNoECG->font();
  F.setPointSize(F.pointSize() + 4);
  lbNoECG->setFont(F);
  lbNoECG->setToolTip(QStringLiteral("Исключайте и включайте интервалы в меню графика "
                                     "RR-интервалов (правая кнопка мыши)"));
  lbNoECG->setVisible(false);

  pmRRChart = new QMenu(this);
  pmRRChart->setObjectName(QStringLiteral("pmRRChart"));
  miRRExclude = pmRRChart->addAction(QStringLiteral("Исключить из обработки RR-интервал"));
  miRRInclude = pmRRChart->addAction(QStringLiteral("Включить в обработку RR-интервал"));
  miRRExclude->setObjectName(QStringLiteral("miRRExclude"));
  miRRInclude->setObjectName(QStringLiteral("miRRInclude"));
  auto Set = [this](bool Excluded) {
    if (FRRMenuInterval != -1 && FEditor.SetExcluded(FRRMenuInterval, Excluded))
      AfterEdit();
  };
  connect(miRRExclude, &QAction::triggered, this, [Set] { Set(true); });
  connect(miRRInclude, &QAction::triggered, this, [Set] { Set(false); });
  return lbNoECG;
}

void TECGPage::ShowNoECG(bool On) {
  if (lbNoECG->isVisibleTo(this) == On)
    return;
  Chart1->setVisible(!On);
  FECGBar->setVisible(!On);
  lbNoECG->setVisible(On);
  // Without the ECG the RR chart, where the intervals are edited, takes most of the page.
  if (auto* Split = findChild<QSplitter*>(QStringLiteral("Splitter1"))) {
    const int Total = std::max(Split->height(), 639);
    Split->setSizes(On ? QList<int>{Total / 4, Total - Total / 4} : QList<int>{400, 239});
  }
  for (QWidget* W : std::initializer_list<QWidget*>{seMin, seMax, sbRedetect})
    W->setEnabled(!On);
}

void TECGPage::RRMenuPopup(QMouseEvent* E) {
  // Point n of the RR chart is interval n (1-based), the one starting at marker n - 1.
  const double Value = Chart3->Chart().BottomAxis.CalcPosPoint(E->position().x());
  const int Interval = std::isfinite(Value) ? int(std::lround(Value)) - 1 : -1;
  FRRMenuInterval = Interval >= 0 && Interval < FEditor.IntervalCount() ? Interval : -1;
  if (FRRMenuInterval == -1)
    return;
  const bool Excluded = FEditor.Markers()[std::size_t(FRRMenuInterval)].IsBad;
  miRRExclude->setEnabled(!Excluded);
  miRRInclude->setEnabled(Excluded);
  pmRRChart->popup(Chart3->mapToGlobal(E->position().toPoint()));
}
