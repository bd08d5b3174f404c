// The ECG page's review of suspect beats: found again after every analysis, marked on the ECG
// and RR charts, brought into view one after the other (F3) and repaired with one click.
#include "results/gui/ECGPage.h"

#include "platform/charts/ChartWidget.h"
#include "results/gui/PageTools.h"
#include "results/gui/ResultCharts.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

// Run when an analysis has finished, so that the suspects, their marks on the RR and ECG
// charts and the current one always show the markers just analysed.
void TECGPage::ShowSuspects() {
  FindSuspects();
  std::vector<int> SuspectIntervals;
  for (const TSuspectBeat& S : FSuspects)
    SuspectIntervals.push_back(S.Marker - 1);
  FillRRChart(Chart3->Chart(), FRRDoc, FEditor.Markers(), SuspectIntervals);
  ShowCurrentSuspect();
  RepaintECG();
}

void TECGPage::FindSuspects() {
  const TRRList& M = FEditor.Markers();
  // The ECG's height at each marker, when the ECG is loaded.
  std::vector<float> Heights;
  const auto* Series = Chart1 ? Chart1->Chart().SeriesAs<TLineSeries>(0) : nullptr;
  if (Series && Series->Count() > 0) {
    Heights.reserve(M.size());
    for (const TRRData& D : M) {
      int I = Series->LowerIndex(D.Rtime / kDayMs, 0, Series->Count());
      I = std::clamp(I, 0, Series->Count() - 1);
      Heights.push_back(float(Series->Y(I)));
    }
  }
  std::vector<int> Accepted;
  for (std::size_t I = 0; I < M.size(); ++I)
    if (std::find(FAcceptedSuspects.begin(), FAcceptedSuspects.end(), M[I].Rtime) !=
        FAcceptedSuspects.end())
      Accepted.push_back(int(I));
  FSuspects = FindSuspectBeats(M, Heights, Accepted);
  // The current one is the beat F3 showed, wherever the edits moved it in the list; once it
  // is repaired (no longer a suspect) there is none until the next F3.
  FCurrentSuspect = -1;
  if (FSuspectPosition)
    for (int K = 0; K < int(FSuspects.size()); ++K)
      if (double(M[std::size_t(FSuspects[std::size_t(K)].Marker)].Rtime) == *FSuspectPosition)
        FCurrentSuspect = K;
}

void TECGPage::ShowCurrentSuspect() {
  const int Count = int(FSuspects.size());
  lbSuspects->setText(QString::fromStdString(SuspectCountText(Count)));
  lbCurrentSuspect->setVisible(FCurrentSuspect >= 0);
  if (FCurrentSuspect >= 0)
    lbCurrentSuspect->setText(QString::fromStdString(CurrentSuspectText(FCurrentSuspect, Count)));
  sbNextSuspect->setEnabled(Count > 0);
  // The repairs act on the beat F3 brought into view, never on one not shown yet.
  for (QToolButton* B : {sbSuspectDelete, sbSuspectExclude, sbSuspectAccept})
    B->setEnabled(FCurrentSuspect >= 0);
  Chart3->update();
}

namespace {

const QColor kCurrentSuspectColor(190, 70, 0);

// The current suspect among the orange marks: a shaded band, a heavier darker line and a
// pointer at the foot of the plot.
void DrawCurrentSuspectMark(QPainter& P, const QRect& Plot, int X) {
  P.save();
  P.setClipRect(Plot.adjusted(0, 0, 1, 1));
  QColor Band = kSuspectColor;
  Band.setAlpha(70);
  P.fillRect(QRect(X - 6, Plot.top(), 13, Plot.height()), Band);
  P.setPen(QPen(kCurrentSuspectColor, 3));
  P.drawLine(X, Plot.top(), X, Plot.bottom());
  P.setPen(Qt::NoPen);
  P.setBrush(kCurrentSuspectColor);
  const int B = Plot.bottom();
  P.drawPolygon(QPolygon({QPoint(X - 7, B), QPoint(X + 7, B), QPoint(X, B - 10)}));
  P.restore();
}

} // namespace

void TECGPage::DrawSuspects(QPainter& P, const TChart& C) const {
  const TRRList& M = FEditor.Markers();
  const QRect Plot = C.PlotRect();
  P.save();
  P.setClipRect(Plot.adjusted(0, 0, 1, 1));
  P.setPen(QPen(kSuspectColor, 2));
  for (std::size_t K = 0; K < FSuspects.size(); ++K) {
    const int Marker = FSuspects[K].Marker;
    if (Marker < 0 || Marker >= int(M.size()))
      continue;
    const int X = M[std::size_t(Marker)].XPos;
    if (X < Plot.left() - 7 || X > Plot.right() + 7)
      continue;
    if (int(K) == FCurrentSuspect)
      DrawCurrentSuspectMark(P, Plot, X);
    else
      P.drawLine(X, Plot.top(), X, Plot.bottom());
  }
  P.restore();
}

// On the RR chart an interval's point is its number, which is the index of its end marker.
void TECGPage::DrawCurrentSuspectRR(QPainter& P, const TChart& C) const {
  if (FCurrentSuspect < 0 || FCurrentSuspect >= int(FSuspects.size()))
    return;
  DrawCurrentSuspectMark(P, C.PlotRect(),
                         PixelOf(C.BottomAxis, FSuspects[std::size_t(FCurrentSuspect)].Marker));
}

int TECGPage::NextSuspect() {
  if (FSuspects.empty())
    return -1;
  const TRRList& M = FEditor.Markers();
  auto TimeOf = [&](int K) {
    return double(M[std::size_t(FSuspects[std::size_t(K)].Marker)].Rtime);
  };
  // On from the time of the one shown last: a repair or an edit shifts the list but not the
  // beats' times. Before the first, from the window's first tenth.
  const double From =
      FSuspectPosition ? *FSuspectPosition : (ECGWindowStart() + TimeInterval() / 10) * kDayMs;
  int Next = 0;
  for (int K = 0; K < int(FSuspects.size()); ++K)
    if (TimeOf(K) > From) {
      Next = K;
      break;
    }
  FCurrentSuspect = Next;
  FSuspectPosition = TimeOf(Next);
  // The suspect beat a fifth into the window, with its neighbours in view.
  ShowWindowAt(TimeOf(Next) / kDayMs - TimeInterval() / 5);
  ShowCurrentSuspect();
  RepaintECG();
  return Next;
}

void TECGPage::ForgetCurrentSuspect() {
  FCurrentSuspect = -1;
  FSuspectPosition.reset();
}

bool TECGPage::RepairSuspect(TSuspectAction Action) {
  if (FCurrentSuspect < 0 || FCurrentSuspect >= int(FSuspects.size()))
    return false;
  const TSuspectBeat S = FSuspects[std::size_t(FCurrentSuspect)];
  bool Changed = false;
  switch (Action) {
  case TSuspectAction::DeleteMarker:
    Changed = FEditor.Delete(S.Marker);
    break;
  case TSuspectAction::ExcludeInterval:
    Changed = FEditor.SetExcluded(S.Interval, true);
    break;
  case TSuspectAction::Accept:
    // The markers are as they were: only the review changes.
    FAcceptedSuspects.push_back(FEditor.Markers()[std::size_t(S.Marker)].Rtime);
    ShowSuspects();
    return true;
  }
  if (!Changed)
    return false;
  AfterEdit();
  return true;
}
