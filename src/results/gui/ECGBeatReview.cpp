// The ECG page's review of suspect beats: found again after every analysis, marked on the ECG
// and RR charts, brought into view one after the other (F3) and repaired with one click.
#include "results/gui/ECGPage.h"

#include "acquisition/ECGSignal.h"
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
  const TRRList& M = FEditor.Markers();
  ShowSuspects(FindSuspects(M, MarkerHeights(M), FAcceptedSuspects));
}

std::vector<int> TECGPage::SuspectIntervals(const std::vector<TSuspectBeat>& Found) {
  std::vector<int> Intervals;
  for (const TSuspectBeat& S : Found)
    Intervals.push_back(S.Marker - 1);
  return Intervals;
}

void TECGPage::ShowSuspects(std::vector<TSuspectBeat> Found, std::optional<TRRChartData> RRChart) {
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
  FillRRChart(Chart3->Chart(), FRRDoc,
              RRChart ? std::move(*RRChart) : RRChartData(M, SuspectIntervals(FSuspects)));
  ShowCurrentSuspect();
  RepaintECG();
}

std::vector<float> TECGPage::MarkerHeights(const TRRList& M) const {
  return MarkerHeights(M, FSignal.get());
}

// The ECG's height at each marker: the first sample not earlier than the marker (the last one
// after the end); none without an ECG.
std::vector<float> TECGPage::MarkerHeights(const TRRList& M, const TECGSignal* ECG) {
  std::vector<float> Heights;
  if (!ECG || ECG->Empty())
    return Heights;
  Heights.reserve(M.size());
  const std::int32_t Count = ECG->Count();
  for (const TRRData& D : M) {
    const std::int32_t I = std::clamp(ECG->LowerIndex(D.Rtime / 1000.0, 0, Count), 0, Count - 1);
    Heights.push_back(ECG->Amplitude(I));
  }
  return Heights;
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
