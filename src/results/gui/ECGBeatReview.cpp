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
#include <limits>

// Run when an analysis has finished, so that the suspects, their marks on the RR and ECG
// charts and the current one always show the markers just analysed.
void TECGPage::ShowSuspects() {
  const TRRList& M = FEditor.Markers();
  ShowSuspects(FindSuspects(M, MarkerHeights(M), FAcceptedSuspects));
}

void TECGPage::ShowSuspects(std::vector<TSuspectBeat> Found) {
  FSuspects = std::move(Found);
  // The current one is the beat F3 showed, wherever the edits moved it in the list; once it
  // is repaired (no longer a suspect) there is none until the next F3.
  const TRRList& M = FEditor.Markers();
  FCurrentSuspect = -1;
  if (FSuspectPosition)
    for (int K = 0; K < int(FSuspects.size()); ++K) {
      const std::size_t Marker = std::size_t(FSuspects[std::size_t(K)].Marker);
      if (Marker < M.size() && double(M[Marker].Rtime) == *FSuspectPosition)
        FCurrentSuspect = K;
    }
  std::vector<int> SuspectIntervals;
  for (const TSuspectBeat& S : FSuspects)
    SuspectIntervals.push_back(S.Marker - 1);
  FillRRChart(Chart3->Chart(), FRRDoc, M, SuspectIntervals);
  ShowCurrentSuspect();
  RepaintECG();
}

namespace {

// The ECG's height at each marker: the first sample not earlier than the marker (the last one
// after the end). The markers are in time order, so each search starts where the one before
// ended and gallops forward: a day's markers take milliseconds, not a binary search through
// 44 million samples each.
template <class TX, class TY>
std::vector<float> HeightsAt(const TRRList& M, int Count, const TX& X, const TY& Y) {
  std::vector<float> Heights;
  if (Count <= 0)
    return Heights;
  Heights.reserve(M.size());
  int From = 0;
  double Previous = -std::numeric_limits<double>::infinity();
  for (const TRRData& D : M) {
    const double T = D.Rtime / kDayMs;
    if (!(T >= Previous))
      From = 0; // out of order (or not a number): from the start
    Previous = T;
    // The first index with X >= T lies in [Lo, Hi] (Hi = Count: none).
    int Lo = From, Hi = From, Step = 1;
    while (Hi < Count && X(Hi) < T) {
      Lo = Hi + 1;
      Hi = std::min(Count, Hi + Step);
      Step *= 2;
    }
    while (Lo < Hi) {
      const int Mid = Lo + (Hi - Lo) / 2;
      if (X(Mid) < T)
        Lo = Mid + 1;
      else
        Hi = Mid;
    }
    From = Lo;
    Heights.push_back(float(Y(std::min(Lo, Count - 1))));
  }
  return Heights;
}

} // namespace

std::vector<float> TECGPage::MarkerHeights(const TRRList& M) const {
  const auto* Series = Chart1 ? Chart1->Chart().SeriesAs<TLineSeries>(0) : nullptr;
  if (!Series)
    return {};
  return HeightsAt(
      M, Series->Count(), [Series](int I) { return Series->X(I); },
      [Series](int I) { return Series->Y(I); });
}

std::vector<float> TECGPage::MarkerHeights(const TRRList& M, const TECGPoints& ECG) {
  return HeightsAt(
      M, int(std::min(ECG.X.size(), ECG.Y.size())), [&](int I) { return ECG.X[std::size_t(I)]; },
      [&](int I) { return ECG.Y[std::size_t(I)]; });
}

std::vector<TSuspectBeat> TECGPage::FindSuspects(const TRRList& M,
                                                 const std::vector<float>& Heights,
                                                 const std::vector<float>& AcceptedTimes) {
  std::vector<int> Accepted;
  for (std::size_t I = 0; I < M.size(); ++I)
    if (std::find(AcceptedTimes.begin(), AcceptedTimes.end(), M[I].Rtime) != AcceptedTimes.end())
      Accepted.push_back(int(I));
  return FindSuspectBeats(M, Heights, Accepted);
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
      FSuspectPosition ? *FSuspectPosition : (ECGWindowStart() + FTimeInterval / 10) * kDayMs;
  int Next = 0;
  for (int K = 0; K < int(FSuspects.size()); ++K)
    if (TimeOf(K) > From) {
      Next = K;
      break;
    }
  FCurrentSuspect = Next;
  FSuspectPosition = TimeOf(Next);
  // The suspect beat a fifth into the window, with its neighbours in view.
  const double Start = std::max(0.0, TimeOf(Next) / kDayMs - FTimeInterval / 5);
  if (ScrollBar1->maximum() > 0 && FLastSampleTime > 0)
    ScrollBar1->setValue(int(Start * ScrollBar1->maximum() / FLastSampleTime));
  SetECGWindowStart(Start);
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
