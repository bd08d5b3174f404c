#include "platform/charts/Chart.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace ChartPaint;

TChart::TChart() {
  LeftAxis.FHorizontal = false;
  BottomAxis.FHorizontal = true;
}

TChart::~TChart() = default;

void TChart::RemoveAllSeries() {
  FSeries.clear();
  Changed();
}

void TChart::EndUpdate() {
  if (FUpdating > 0 && --FUpdating == 0 && FPendingChange) {
    FPendingChange = false;
    Changed();
  }
}

void TChart::Changed() {
  if (FUpdating > 0) {
    FPendingChange = true;
    return;
  }
  if (OnChange)
    OnChange();
}

const TChartSeries* TChart::TextSeries() const {
  for (const auto& S : FSeries)
    if (S->Visible && S->UsesAxes() && S->HasLabels())
      return S.get();
  return nullptr;
}

void TChart::ResolveRanges() {
  for (TChartAxis* A : {&LeftAxis, &BottomAxis}) {
    if (!A->Automatic) {
      A->FMin = A->Minimum;
      A->FMax = A->Maximum;
      continue;
    }
    bool Any = false;
    double Min = 0, Max = 1;
    for (const auto& S : FSeries) {
      if (!S->Visible || !S->UsesAxes())
        continue;
      double Lo = 0, Hi = 0;
      if (A == &BottomAxis ? S->XRange(Lo, Hi) : S->YRange(Lo, Hi)) {
        Min = Any ? std::min(Min, Lo) : Lo;
        Max = Any ? std::max(Max, Hi) : Hi;
        Any = true;
      }
    }
    if (!Any)
      Min = 0, Max = 1;
    else if (Min == Max)
      Min -= 1, Max += 1;
    A->FMin = Min;
    A->FMax = Max;
  }
}

double TChart::AxisLabelsExtent(const TChartAxis& Axis, double Step) const {
  // The widest (horizontal: widest; vertical: widest too, as labels lie side by side with
  // the axis) label among the ticks.
  const QFontMetricsF Fm(Px(Axis.LabelsFont));
  double W = 0;
  if (Axis.LabelKind == TAxisLabels::Text) {
    if (const TChartSeries* S = TextSeries())
      for (int i = 0; i < S->Count(); ++i)
        W = std::max(W, Fm.size(0, Lines(S->Label(i))).width());
    return W;
  }
  for (double V : Axis.TickValues(Step))
    W = std::max(W, Fm.horizontalAdvance(Axis.LabelText(V)));
  return W;
}

void TChart::Layout(const QRect& Rect) {
  FChartRect = Rect;
  QRect R = Rect;
  if (Border)
    R.adjust(1, 1, -1, -1);
  R = R.marginsRemoved(Margins);
  LayoutTitle(R);
  LayoutLegend(R);
  ResolveRanges();
  if (AxesVisible) {
    LayoutAxes(R);
  } else {
    FPlotRect = R;
    LeftAxis.FStartPos = FPlotRect.bottom();
    LeftAxis.FEndPos = FPlotRect.top();
    BottomAxis.FStartPos = FPlotRect.left();
    BottomAxis.FEndPos = FPlotRect.right();
  }
}

void TChart::LayoutTitle(QRect& R) {
  FTitleRect = QRect();
  if (!Title.Visible || Title.Lines.isEmpty())
    return;
  const QFontMetricsF Fm(Px(Title.Font));
  const int H = qCeil(Fm.height() * Title.Lines.size());
  FTitleRect = QRect(R.left(), R.top(), R.width(), H);
  R.setTop(R.top() + H + 4);
}

void TChart::LayoutLegend(QRect& R) {
  FLegendRect = QRect();
  if (!Legend.Visible)
    return;
  const auto Items = LegendItems();
  if (Items.empty())
    return;
  const QFontMetricsF Fm(Px(Legend.Font));
  const double RowH = Fm.height() + 4;
  if (Legend.Position == TChartLegend::Bottom) {
    double X = 0, Rows = 1;
    for (const auto& E : Items) {
      const double W = Legend.SymbolWidth + 4 + Fm.horizontalAdvance(Lines(E.Text)) + 12;
      if (X > 0 && X + W > R.width())
        ++Rows, X = 0;
      X += W;
    }
    const int H = qCeil(Rows * RowH + 6);
    FLegendRect = QRect(R.left(), R.bottom() - H + 1, R.width(), H);
    R.setBottom(R.bottom() - H - 4);
  } else {
    double W = 0;
    for (const auto& E : Items)
      W = std::max(W, Legend.SymbolWidth + 4 + Fm.horizontalAdvance(Lines(E.Text)));
    const int Wi = qCeil(W + 12);
    const int H = qCeil(Items.size() * RowH + 6);
    FLegendRect = QRect(R.right() - Wi + 1, R.center().y() - H / 2, Wi, H);
    R.setRight(R.right() - Wi - 4);
  }
}

double TChart::BottomAxisReserve() const {
  if (!BottomAxis.Visible)
    return 0;
  // Ticks, labels (as many lines as the tallest text label), title.
  double Reserve = BottomAxis.TickLength + 2;
  if (BottomAxis.LabelsVisible) {
    int LinesN = 1;
    if (BottomAxis.LabelKind == TAxisLabels::Text)
      if (const TChartSeries* S = TextSeries())
        for (int i = 0; i < S->Count(); ++i)
          LinesN = std::max(LinesN, int(Lines(S->Label(i)).count('\n')) + 1);
    Reserve += QFontMetricsF(Px(BottomAxis.LabelsFont)).height() * LinesN;
  }
  if (!BottomAxis.Title.isEmpty())
    Reserve += QFontMetricsF(Px(BottomAxis.TitleFont)).height() + 2;
  return Reserve;
}

double TChart::LeftAxisReserve() const {
  if (!LeftAxis.Visible)
    return 0;
  double Reserve = LeftAxis.TickLength + 3;
  if (LeftAxis.LabelsVisible)
    Reserve += AxisLabelsExtent(LeftAxis, FLeftStep) + 2;
  if (!LeftAxis.Title.isEmpty())
    Reserve += QFontMetricsF(Px(LeftAxis.TitleFont)).height() + 4;
  return Reserve;
}

double TChart::RightPad() const {
  // Room for half of the last bottom label.
  if (!BottomAxis.Visible || !BottomAxis.LabelsVisible || BottomAxis.LabelKind == TAxisLabels::Text)
    return 0;
  const QFontMetricsF BFm(Px(BottomAxis.LabelsFont));
  return std::max(BFm.horizontalAdvance(BottomAxis.LabelText(BottomAxis.FMax)),
                  BFm.horizontalAdvance(BottomAxis.LabelText(BottomAxis.FMin))) /
         2;
}

double TChart::BottomLabelsWidth(int Length) const {
  // The widest label decides the bottom step (measured at the finest plausible step).
  if (BottomAxis.LabelKind == TAxisLabels::Text)
    return 0;
  const QFontMetricsF BFm(Px(BottomAxis.LabelsFont));
  const double Probe = BottomAxis.TickStep(Length, 30);
  double W = AxisLabelsExtent(BottomAxis, Probe);
  for (double V : {BottomAxis.FMin, BottomAxis.FMax})
    W = std::max(W, BFm.horizontalAdvance(BottomAxis.LabelText(V)));
  return W;
}

void TChart::LayoutAxes(const QRect& R) {
  const QFontMetricsF LFm(Px(LeftAxis.LabelsFont));
  const double TopPad = LeftAxis.Visible && LeftAxis.LabelsVisible ? LFm.height() / 2 : 2;
  const int Top = R.top() + qCeil(TopPad);
  const int Bottom = std::max(Top + 1, R.bottom() - qCeil(BottomAxisReserve()));
  // Left: its labels depend on the step, which depends on the height.
  LeftAxis.FStartPos = Bottom;
  LeftAxis.FEndPos = Top;
  FLeftStep = LeftAxis.TickStep(Bottom - Top, LFm.height() * 1.5);
  const int Left = R.left() + qCeil(LeftAxisReserve());
  const int Right = std::max(Left + 1, R.right() - qCeil(RightPad()));
  FPlotRect = QRect(QPoint(Left, Top), QPoint(Right, Bottom));
  BottomAxis.FStartPos = Left;
  BottomAxis.FEndPos = Right;
  FBottomStep = BottomAxis.TickStep(Right - Left, BottomLabelsWidth(Right - Left) + 8);
}

void TChart::UpdateLayout(const QSize& Size) {
  Layout(QRect(QPoint(0, 0), Size));
}

TChart::TLayoutState TChart::SaveLayout() const {
  return {FChartRect,           FPlotRect,         LeftAxis.FMin,   LeftAxis.FMax,
          LeftAxis.FStartPos,   LeftAxis.FEndPos,  BottomAxis.FMin, BottomAxis.FMax,
          BottomAxis.FStartPos, BottomAxis.FEndPos};
}

void TChart::RestoreLayout(const TLayoutState& S) {
  FChartRect = S.ChartRect;
  FPlotRect = S.PlotRect;
  LeftAxis.FMin = S.LeftMin;
  LeftAxis.FMax = S.LeftMax;
  LeftAxis.FStartPos = S.LeftStart;
  LeftAxis.FEndPos = S.LeftEnd;
  BottomAxis.FMin = S.BottomMin;
  BottomAxis.FMax = S.BottomMax;
  BottomAxis.FStartPos = S.BottomStart;
  BottomAxis.FEndPos = S.BottomEnd;
}

std::vector<TExtraLegend::TEntry> TChart::LegendItems() const {
  std::vector<TExtraLegend::TEntry> Items;
  for (const auto& S : FSeries)
    if (S->Visible)
      S->LegendEntries(Items);
  return Items;
}

void TChart::DrawBands(QPainter& P, bool BehindAxes) const {
  for (const TColorBand& B : Bands) {
    if (B.BehindAxes != BehindAxes)
      continue;
    const TChartAxis& A = B.OnBottomAxis ? BottomAxis : LeftAxis;
    const double P1 = A.CalcPosValue(B.Start), P2 = A.CalcPosValue(B.End);
    QRectF R = B.OnBottomAxis ? QRectF(QPointF(std::min(P1, P2), FPlotRect.top()),
                                       QPointF(std::max(P1, P2), FPlotRect.bottom() + 1))
                              : QRectF(QPointF(FPlotRect.left(), std::min(P1, P2)),
                                       QPointF(FPlotRect.right() + 1, std::max(P1, P2)));
    R = R.intersected(
        QRectF(FPlotRect.left(), FPlotRect.top(), FPlotRect.width(), FPlotRect.height()));
    if (R.isEmpty())
      continue;
    P.fillRect(R, WithTransparency(B.Color, B.Transparency));
  }
}

void TChart::DrawGrid(QPainter& P, const TChartAxis& A) const {
  if (!A.Visible || !A.GridVisible)
    return;
  P.setPen(A.GridPen);
  const double Step = A.Horizontal() ? FBottomStep : FLeftStep;
  std::vector<double> Ticks;
  if (A.LabelKind == TAxisLabels::Text) {
    if (const TChartSeries* S = TextSeries())
      for (int i = 0; i < S->Count(); ++i)
        Ticks.push_back(S->X(i));
  } else {
    Ticks = A.TickValues(Step);
  }
  for (double V : Ticks) {
    const int Pos = qRound(A.CalcPosValue(V));
    if (A.Horizontal()) {
      if (Pos > FPlotRect.left() && Pos < FPlotRect.right())
        P.drawLine(Pos, FPlotRect.top(), Pos, FPlotRect.bottom());
    } else if (Pos > FPlotRect.top() && Pos < FPlotRect.bottom()) {
      P.drawLine(FPlotRect.left(), Pos, FPlotRect.right(), Pos);
    }
  }
}

void TChart::DrawAxis(QPainter& P, const TChartAxis& A) const {
  if (!A.Visible)
    return;
  const QFont LabelFont = Px(A.LabelsFont);
  const QFontMetricsF Fm(LabelFont);
  const double Step = A.Horizontal() ? FBottomStep : FLeftStep;
  struct TTick {
    double Value;
    QString Text;
  };
  std::vector<TTick> Ticks;
  if (A.LabelKind == TAxisLabels::Text) {
    if (const TChartSeries* S = TextSeries())
      for (int i = 0; i < S->Count(); ++i)
        if (S->X(i) >= std::min(A.Min(), A.Max()) && S->X(i) <= std::max(A.Min(), A.Max()))
          Ticks.push_back({S->X(i), Lines(S->Label(i))});
  } else {
    for (double V : A.TickValues(Step))
      Ticks.push_back({V, A.LabelText(V)});
  }
  // Left to right (or bottom to top), so that a label that would overwrite its neighbour
  // is the one left out.
  std::sort(Ticks.begin(), Ticks.end(), [&A](const TTick& L, const TTick& R) {
    return A.CalcPosValue(L.Value) * (A.Horizontal() ? 1 : -1) <
           A.CalcPosValue(R.Value) * (A.Horizontal() ? 1 : -1);
  });
  P.setFont(LabelFont);
  double LabelsExtent = 0;
  double LastEdge = -1e9; // the right edge of the last bottom label drawn
  for (const TTick& T : Ticks) {
    const int Pos = qRound(A.CalcPosValue(T.Value));
    P.setPen(A.AxisPen);
    if (A.Horizontal()) {
      P.drawLine(Pos, FPlotRect.bottom(), Pos, FPlotRect.bottom() + A.TickLength);
      if (!A.LabelsVisible)
        continue;
      const QSizeF S = Fm.size(0, T.Text);
      const QRectF Box(Pos - S.width() / 2, FPlotRect.bottom() + A.TickLength + 2, S.width(),
                       S.height());
      if (Box.left() < LastEdge + 2)
        continue; // a label never overwrites its neighbour
      LastEdge = Box.right();
      P.setPen(A.LabelsColor);
      P.drawText(Box, Qt::AlignHCenter | Qt::AlignTop, T.Text);
      LabelsExtent = std::max(LabelsExtent, S.height());
    } else {
      P.drawLine(FPlotRect.left() - A.TickLength, Pos, FPlotRect.left(), Pos);
      if (!A.LabelsVisible)
        continue;
      const QSizeF S = Fm.size(0, T.Text);
      const QRectF Box(FPlotRect.left() - A.TickLength - 3 - S.width(), Pos - S.height() / 2,
                       S.width(), S.height());
      P.setPen(A.LabelsColor);
      P.drawText(Box, Qt::AlignRight | Qt::AlignVCenter, T.Text);
      LabelsExtent = std::max(LabelsExtent, S.width());
    }
  }
  if (A.Title.isEmpty())
    return;
  const QFont TitleFont = Px(A.TitleFont);
  const QFontMetricsF TFm(TitleFont);
  P.setFont(TitleFont);
  P.setPen(A.TitleColor);
  if (A.Horizontal()) {
    double Top = FPlotRect.bottom() + A.TickLength + 2;
    if (A.LabelsVisible)
      Top += std::max(LabelsExtent, Fm.height());
    const QRectF Box(FPlotRect.left(), Top, FPlotRect.width(), TFm.height());
    P.drawText(Box, Qt::AlignHCenter | Qt::AlignTop, A.Title);
  } else {
    const double Width = AxisLabelsExtent(A, Step);
    const double X = FPlotRect.left() - A.TickLength - 3 - (A.LabelsVisible ? Width + 2 : 0) - 2;
    P.save();
    P.translate(X, FPlotRect.center().y());
    P.rotate(-90);
    const QRectF Box(-FPlotRect.height() / 2.0 - 200, -TFm.height(), FPlotRect.height() + 400,
                     TFm.height());
    P.drawText(Box, Qt::AlignHCenter | Qt::AlignBottom, A.Title);
    P.restore();
  }
}

void TChart::DrawTitle(QPainter& P) const {
  if (FTitleRect.isNull())
    return;
  const QFont Font = Px(Title.Font);
  const QFontMetricsF Fm(Font);
  P.setFont(Font);
  P.setPen(Title.Color);
  double Y = FTitleRect.top();
  for (const QString& Line : Title.Lines) {
    P.drawText(QRectF(FTitleRect.left(), Y, FTitleRect.width(), Fm.height()), Qt::AlignCenter,
               Line);
    Y += Fm.height();
  }
}

void TChart::DrawLegend(QPainter& P) const {
  if (FLegendRect.isNull())
    return;
  const auto Items = LegendItems();
  const QFont Font = Px(Legend.Font);
  const QFontMetricsF Fm(Font);
  const double RowH = Fm.height() + 4;
  // Rows of entries, each row centred.
  std::vector<std::vector<std::size_t>> Rows(1);
  std::vector<double> RowW(1, 0);
  auto EntryW = [&](std::size_t i) {
    return Legend.SymbolWidth + 4 + Fm.horizontalAdvance(Lines(Items[i].Text)) + 12;
  };
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (Legend.Position == TChartLegend::Right ||
        (RowW.back() > 0 && RowW.back() + EntryW(i) > FLegendRect.width())) {
      if (!Rows.back().empty()) {
        Rows.emplace_back();
        RowW.push_back(0);
      }
    }
    Rows.back().push_back(i);
    RowW.back() += EntryW(i);
  }
  P.setPen(QPen(QColor(128, 128, 128), 1));
  P.setBrush(Qt::white);
  P.drawRect(FLegendRect);
  P.setFont(Font);
  double Y = FLegendRect.top() + 3;
  for (std::size_t r = 0; r < Rows.size(); ++r) {
    double X = Legend.Position == TChartLegend::Right
                   ? FLegendRect.left() + 6
                   : FLegendRect.center().x() - (RowW[r] - 12) / 2;
    for (std::size_t i : Rows[r]) {
      const QRectF Sym(X, Y + 3, Legend.SymbolWidth, RowH - 6);
      P.setPen(QPen(Qt::black, 1));
      P.setBrush(Items[i].Color);
      P.drawRect(Sym);
      P.setPen(Legend.TextColor);
      P.drawText(QRectF(X + Legend.SymbolWidth + 4, Y, 1000, RowH),
                 Qt::AlignLeft | Qt::AlignVCenter, Lines(Items[i].Text));
      X += EntryW(i);
    }
    Y += RowH;
  }
}

void TChart::DrawExtraLegend(QPainter& P, const TExtraLegend& L) const {
  if (L.Entries.empty())
    return;
  const QFont Font = Px(L.Font);
  const QFontMetricsF Fm(Font);
  const double SymH = L.SymbolHeight > 0 ? L.SymbolHeight : Fm.height() - 2;
  const double RowH = std::max(SymH, Fm.height()) + 4;
  double W = 6;
  for (const auto& E : L.Entries)
    W += L.SymbolWidth + 4 + Fm.horizontalAdvance(E.Text) + 8;
  const double Left = FChartRect.left() + L.Left;
  const double Top =
      L.FromBottom ? FChartRect.top() + FChartRect.height() - L.Top : FChartRect.top() + L.Top;
  const QRectF Box(Left, Top, W, RowH);
  P.setPen(L.FrameColor.isValid() ? QPen(L.FrameColor, 1) : QPen(Qt::NoPen));
  P.setBrush(L.BackColor.isValid() ? QBrush(L.BackColor) : QBrush(Qt::NoBrush));
  P.drawRect(Box);
  P.setFont(Font);
  double X = Left + 4;
  for (const auto& E : L.Entries) {
    P.setPen(QPen(Qt::black, 1));
    P.setBrush(E.Color);
    P.drawRect(QRectF(X, Top + (RowH - SymH) / 2, L.SymbolWidth, SymH));
    X += L.SymbolWidth + 4;
    P.setPen(L.TextColor);
    const double TW = Fm.horizontalAdvance(E.Text);
    P.drawText(QRectF(X, Top, TW + 2, RowH), Qt::AlignLeft | Qt::AlignVCenter, E.Text);
    X += TW + 8;
  }
}

void TChart::Draw(QPainter& P, const QRect& Rect) {
  DrawStill(P, Rect);
  DrawOverlay(P);
}

void TChart::DrawStill(QPainter& P, const QRect& Rect) {
  Layout(Rect);
  P.save();
  P.setRenderHint(QPainter::Antialiasing, false);
  P.setRenderHint(QPainter::TextAntialiasing, true);
  P.fillRect(Rect, BackColor);
  if (Border) {
    P.setPen(QPen(BorderColor, 1));
    P.setBrush(Qt::NoBrush);
    P.drawRect(Rect.adjusted(0, 0, -1, -1));
  }
  if (AxesVisible) {
    if (PlotColor.isValid())
      P.fillRect(FPlotRect, PlotColor);
    DrawBands(P, true);
    DrawGrid(P, LeftAxis);
    DrawGrid(P, BottomAxis);
    DrawBands(P, false);
    P.setPen(PlotFrame);
    P.setBrush(Qt::NoBrush);
    P.drawRect(FPlotRect);
    DrawAxis(P, LeftAxis);
    DrawAxis(P, BottomAxis);
  }
  P.setRenderHint(QPainter::Antialiasing, Antialiased);
  P.save();
  if (AxesVisible)
    P.setClipRect(FPlotRect.adjusted(0, 0, 1, 1));
  for (const auto& S : FSeries)
    if (S->Visible)
      S->Draw(P);
  P.restore();
  P.save();
  P.setClipRect(Rect);
  for (const auto& S : FSeries)
    if (S->Visible)
      S->DrawMarks(P);
  P.restore();
  P.setRenderHint(QPainter::Antialiasing, false);
  DrawTitle(P);
  DrawLegend(P);
  for (const TExtraLegend& L : ExtraLegends)
    DrawExtraLegend(P, L);
  P.restore();
}

void TChart::DrawOverlay(QPainter& P) const {
  if (Cursor.Visible && AxesVisible) {
    const double X = BottomAxis.CalcPosValue(Cursor.X);
    if (X >= FPlotRect.left() && X <= FPlotRect.right()) {
      P.save();
      P.setRenderHint(QPainter::Antialiasing, false);
      P.setPen(Cursor.Pen);
      P.drawLine(QPointF(qRound(X), FPlotRect.top()), QPointF(qRound(X), FPlotRect.bottom()));
      P.restore();
    }
  }
  if (OnAfterDraw) {
    P.save();
    OnAfterDraw(P, *this);
    P.restore();
  }
}

TChartHit TChart::HitTest(QPointF Pos) const {
  for (auto It = FSeries.rbegin(); It != FSeries.rend(); ++It) {
    const TChartSeries& S = **It;
    if (!S.Visible)
      continue;
    if (S.UsesAxes() && AxesVisible && !QRectF(FPlotRect).adjusted(-1, -1, 1, 1).contains(Pos))
      continue;
    const int i = S.Clicked(Pos);
    if (i >= 0)
      return {&S, i};
  }
  return {};
}
