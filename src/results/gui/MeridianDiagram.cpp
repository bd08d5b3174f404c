#include "results/gui/MeridianDiagram.h"

#include "base/NumberFormat.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);
const QColor Grey(128, 128, 128);
const QColor LegendFill(192, 255, 255);

QColor ToQColor(const TColor& C) {
  return QColor(C.R, C.G, C.B, C.A);
}

// Legend names hold CR LF where they break; Qt lays out "\n".
QString MeridianName(int i) {
  QString S = ToQString(MeridianNames[i]);
  S.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return S;
}

QSizeF TextSize(const QFont& F, const QString& S) {
  return QFontMetricsF(F).size(0, S);
}

struct TFonts {
  QFont Title, Bold, Regular;
};

void MeasureMeridianLegend(TMeridianLayout& L, TFonts& F) {
  F.Bold = MeridianFont(L.LegendFontSize, true);
  F.Regular = MeridianFont(L.LegendFontSize, false);
  const QSizeF Twelve = TextSize(F.Regular, QStringLiteral("12"));
  L.M = std::max(Twelve.width(), Twelve.height());
  double Widest = 0, Height = 0;
  for (int i = 0; i < 12; ++i) {
    const QSizeF S =
        TextSize(F.Regular, QLatin1Char(' ') + MeridianName(i) + QLatin1String(", 99.1"));
    L.MeridianLine[i] = S.height() + L.Spacing;
    Widest = std::max(Widest, S.width());
    Height += L.MeridianLine[i];
  }
  for (int z = 0; z < 5; ++z) {
    const QSizeF S = TextSize(F.Bold, ToQString(MeridiansZone[z].Name));
    L.ZoneLine[z] = S.height() + L.Spacing;
    Widest = std::max(Widest, S.width());
    Height += L.ZoneLine[z];
  }
  L.W = Widest + 12 + 8 + L.M;
  L.H = Height + 4;
}

TMeridianLayout Layout(int CW, int CH, TFonts& F) {
  TMeridianLayout L;
  L.CW = CW;
  L.CH = CH;
  F.Title = MeridianFont(14, true);
  L.T = TextSize(F.Title, QStringLiteral("M")).height();
  L.Y = 1.5 * L.T;
  MeasureMeridianLegend(L, F);
  if (CH < L.Y + L.H) {
    // Shrink the legend to the height there is.
    const double K = 12.0 * CH / (L.Y + L.H);
    L.LegendFontSize = std::max(K, 2.0) - 1;
    L.Spacing = 8.0 * CH / (L.Y + L.H);
    MeasureMeridianLegend(L, F);
  }
  const double Side = std::min(CH - L.Y - 4, CW - L.W - 8);
  const double R0 = std::max(Side / 2, 1.0);
  // A window too small for the badges still gets a rose of one pixel, never a negative one.
  L.R = std::max(R0 - 2 * L.M, 1.0);
  L.Cx = 4 + 1.5 * L.M + L.R;
  L.Cy = L.Y + 1.5 * L.M + L.R;
  L.U = L.Cx + L.R + 2 * L.M + 4;
  return L;
}

// A point at distance Radius from the centre, Degrees clockwise from straight up.
QPointF Polar(const TMeridianLayout& L, double Degrees, double Radius) {
  const double A = Degrees * std::numbers::pi / 180;
  return {L.Cx + Radius * std::sin(A), L.Cy - Radius * std::cos(A)};
}

void RoundedBox(QPainter& P, const QRectF& R, double Diameter, const QBrush& Fill,
                const QColor& Outline) {
  P.setPen(QPen(Outline, 1));
  P.setBrush(Fill);
  P.drawRoundedRect(R, Diameter / 2, Diameter / 2);
}

void CentredText(QPainter& P, const QRectF& R, const QFont& F, const QString& S) {
  P.setFont(F);
  P.setPen(Black);
  P.drawText(R, Qt::AlignCenter, S);
}

QIcon CopyIcon() {
  // Two overlapping sheets, drawn here so that the button looks the same in every skin.
  QPixmap Pix(16, 16);
  Pix.fill(Qt::transparent);
  QPainter P(&Pix);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QPen(QColor(60, 60, 60), 1));
  P.setBrush(QColor(235, 235, 235));
  P.drawRect(QRectF(1.5, 1.5, 9, 10));
  P.setBrush(White);
  P.drawRect(QRectF(5.5, 4.5, 9, 10));
  return QIcon(Pix);
}

} // namespace

QFont MeridianFont(double PixelSize, bool Bold) {
  QFont F(QStringLiteral("Times New Roman"));
  F.setPixelSize(std::max(1, int(std::lround(PixelSize))));
  F.setBold(Bold);
  F.setStyleHint(QFont::Serif);
  return F;
}

TMeridianLayout MeridianLayout(int CW, int CH) {
  TFonts F;
  return Layout(CW, CH, F);
}

QString MeridianValueText(float V) {
  return QString::fromStdString(": " + FormatFixed(V, 1, 3));
}

double MeridianRadius(double R, float V) {
  if (!std::isfinite(V))
    V = 0;
  V = std::clamp(V, 0.0f, 100.0f);
  const double B = std::nearbyint(0.2 * R);
  return B + std::nearbyint((R - B) * V / 100);
}

std::vector<TMeridianLegendRow> MeridianLegendRows(const TMeridianLayout& L,
                                                   const TMeridians& Meridians) {
  std::vector<TMeridianLegendRow> Rows;
  double Y = L.Y + 4;
  for (int z = 0; z < 5; ++z) {
    Rows.push_back({z, -1, Y, L.ZoneLine[z] - L.Spacing});
    Y += L.ZoneLine[z];
    for (int i = 0; i < 12; ++i) {
      if (MeridiansZone[z].Lower <= Meridians[i] && Meridians[i] < MeridiansZone[z].Upper) {
        Rows.push_back({z, i, Y, L.MeridianLine[i] - L.Spacing});
        Y += L.MeridianLine[i];
      }
    }
  }
  return Rows;
}

void DrawMeridians(QPainter& P, int CW, int CH, const TMeridians& Meridians) {
  P.save();
  P.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
  // 1. Background.
  P.fillRect(QRectF(0, 0, CW, CH), White);
  // 2-5. Fonts, legend measure, rose size.
  TFonts F;
  const TMeridianLayout L = Layout(CW, CH, F);
  const double M = L.M;
  auto Radius = [&](float V) { return MeridianRadius(L.R, V); };
  // 7. Grid pen.
  const QPen GridPen(Grey, std::max(1.0, std::nearbyint(0.004 * L.R)));

  // 8. Title.
  {
    const QString Title = QStringLiteral("Меридианы");
    const QSizeF S = TextSize(F.Title, Title);
    P.setFont(F.Title);
    P.setPen(Black);
    P.drawText(QRectF(L.Cx - S.width() / 2, L.T / 2, S.width(), S.height()),
               Qt::AlignLeft | Qt::AlignTop, Title);
  }

  // 9. Legend panel with its shadow.
  P.setPen(Qt::NoPen);
  P.setBrush(Grey);
  P.drawRoundedRect(QRectF(L.U + 2, L.Y + 2, L.W, L.H), 2, 2);
  P.setBrush(LegendFill);
  P.drawRoundedRect(QRectF(L.U, L.Y, L.W, L.H), 2, 2);

  // 10. Legend rows.
  const double X = L.U + 4;
  for (const TMeridianLegendRow& Row : MeridianLegendRows(L, Meridians)) {
    const QColor ZoneColor = ToQColor(MeridiansZone[Row.Zone].Color);
    const double Mid = Row.Top + Row.Height / 2;
    if (Row.Meridian < 0) {
      const QRectF Square(X, Mid - 4, 8, 8);
      P.setPen(Qt::NoPen);
      P.setBrush(White);
      P.drawRect(Square);
      P.setBrush(ZoneColor);
      P.drawRect(Square);
      P.setPen(QPen(Black, 1));
      P.setBrush(Qt::NoBrush);
      P.drawRect(Square);
      P.setFont(F.Bold);
      P.drawText(QRectF(X + 12, Row.Top, L.W, Row.Height), Qt::AlignLeft | Qt::AlignTop,
                 ToQString(MeridiansZone[Row.Zone].Name));
    } else {
      const int i = Row.Meridian;
      const QRectF Badge(X, Mid - M / 2, M, M);
      RoundedBox(P, Badge, 2, White, ZoneColor);
      CentredText(P, Badge, F.Regular, QString::number(i + 1));
      P.setFont(F.Regular);
      P.setPen(Black);
      P.drawText(QRectF(X + M + 12, Row.Top, L.W, Row.Height), Qt::AlignLeft | Qt::AlignTop,
                 MeridianName(i) + MeridianValueText(Meridians[i]));
    }
  }

  // 11. Grid: circles every 10 and the twelve sector borders.
  P.setPen(GridPen);
  P.setBrush(Qt::NoBrush);
  for (int k = 0; k <= 10; ++k) {
    const double Rk = Radius(10.0f * k);
    P.drawEllipse(QPointF(L.Cx, L.Cy), Rk, Rk);
  }
  for (int k = 0; k < 12; ++k)
    P.drawLine(Polar(L, 30.0 * k, Radius(0)), Polar(L, 30.0 * k, Radius(100)));

  // 12. Sectors, clockwise from twelve o'clock.
  P.setPen(Qt::NoPen);
  for (int i = 0; i < 12; ++i) {
    const double Ri = Radius(Meridians[i]);
    QPainterPath Slice;
    Slice.moveTo(L.Cx, L.Cy);
    // Qt counts angles counter-clockwise from three o'clock.
    Slice.arcTo(QRectF(L.Cx - Ri, L.Cy - Ri, 2 * Ri, 2 * Ri), 90 - 30.0 * (i + 1), 30);
    Slice.closeSubpath();
    P.setBrush(ToQColor(GetMeridiansParams(Meridians[i]).gpColor));
    P.drawPath(Slice);
  }

  // 13. Number badges round the rim.
  for (int i = 0; i < 12; ++i) {
    const QPointF C = Polar(L, 30.0 * i + 15, L.R + M);
    const QRectF Badge(C.x() - M / 2, C.y() - M / 2, M, M);
    RoundedBox(P, Badge, 2, White, ToQColor(GetMeridiansParams(Meridians[i]).gpColor));
    CentredText(P, Badge, F.Regular, QString::number(i + 1));
  }

  // 14. Value scale up the twelve o'clock line.
  const QFont ScaleFont =
      MeridianFont(std::clamp(0.6 * (Radius(10) - Radius(0)), 2.0, 12.0), false);
  const QSizeF Box = TextSize(ScaleFont, QStringLiteral("199"));
  for (int k = 0; k <= 10; ++k) {
    const double Yk = L.Cy - Radius(10.0f * k);
    const QRectF R(L.Cx - Box.width() / 2, Yk - Box.height() / 2, Box.width(), Box.height());
    RoundedBox(P, R, 2, QColor(255, 255, 255, 192), Black);
    CentredText(P, R, ScaleFont, QString::number(10 * k));
  }
  P.restore();
}

QImage MeridianDiagramImage(const TMeridians& Meridians) {
  QImage Image(650, 600, QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::white);
  QPainter P(&Image);
  DrawMeridians(P, Image.width(), Image.height(), Meridians);
  P.end();
  return Image;
}

TMeridianPage::TMeridianPage(QWidget* Parent) : QWidget(Parent) {
  auto* Button = new QToolButton(this);
  Button->setObjectName(QStringLiteral("sSpeedButton11"));
  Button->setToolTip(QStringLiteral("Скопировать график в буфер обмена"));
  Button->setIcon(CopyIcon());
  Button->setAutoRaise(true);
  Button->setFixedSize(24, 24);
  connect(Button, &QToolButton::clicked, this, [this] { CopyToClipboard(); });
  FCopyButton = Button;
}

void TMeridianPage::SetMeridians(const TMeridians& Meridians) {
  FMeridians = Meridians;
  update();
}

void TMeridianPage::CopyToClipboard() const {
  QApplication::clipboard()->setImage(MeridianDiagramImage(FMeridians));
}

void TMeridianPage::paintEvent(QPaintEvent*) {
  QPainter P(this);
  DrawMeridians(P, width(), height(), FMeridians);
}

void TMeridianPage::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FCopyButton->move(width() - FCopyButton->width() - 4, 4);
}
