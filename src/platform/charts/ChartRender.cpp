#include "platform/charts/ChartRender.h"

#include "base/FileUtils.h"
#include "platform/charts/Chart.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include <string_view>
#include <system_error>

namespace {

// Draws with the layout of the target and puts the screen's layout back afterwards.
void DrawKeepingLayout(TChart& Chart, QPainter& P, const QRect& Rect) {
  const TChart::TLayoutState Saved = Chart.SaveLayout();
  Chart.Draw(P, Rect);
  Chart.RestoreLayout(Saved);
}

} // namespace

QImage ChartToImage(TChart& Chart, QSize Size) {
  QImage Image(Size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  Image.fill(Chart.BackColor);
  QPainter P(&Image);
  DrawKeepingLayout(Chart, P, Image.rect());
  return Image;
}

QByteArray PaintToSvg(QSize Size, const QString& Title,
                      const std::function<void(QPainter&)>& Paint) {
  Size = Size.expandedTo(QSize(1, 1));
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  QSvgGenerator Svg;
  Svg.setOutputDevice(&Buffer);
  Svg.setSize(Size);
  Svg.setViewBox(QRect(QPoint(0, 0), Size));
  Svg.setResolution(96);
  Svg.setTitle(Title);
  {
    QPainter P(&Svg);
    Paint(P);
  }
  return Bytes;
}

QByteArray ChartToSvg(TChart& Chart, QSize Size, const QString& Title) {
  Size = Size.expandedTo(QSize(1, 1));
  return PaintToSvg(
      Size, Title.isEmpty() && !Chart.Title.Lines.isEmpty() ? Chart.Title.Lines.join(' ') : Title,
      [&](QPainter& P) { DrawKeepingLayout(Chart, P, QRect(QPoint(0, 0), Size)); });
}

void DrawChartScaled(TChart& Chart, QPainter& Painter, const QRectF& Target, QSize Logical) {
  Logical = Logical.expandedTo(QSize(1, 1));
  Painter.save();
  Painter.translate(Target.topLeft());
  Painter.scale(Target.width() / Logical.width(), Target.height() / Logical.height());
  DrawKeepingLayout(Chart, Painter, QRect(QPoint(0, 0), Logical));
  Painter.restore();
}

QByteArray ImageToPng(const QImage& Image) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  return Bytes;
}

bool SaveBytes(const QByteArray& Bytes, const std::filesystem::path& File) {
  if (Bytes.isEmpty())
    return false;
  try {
    WriteFileAtomic(File, std::string_view(Bytes.constData(), std::size_t(Bytes.size())));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool SaveChartPng(TChart& Chart, QSize Size, const std::filesystem::path& File) {
  return SaveBytes(ImageToPng(ChartToImage(Chart, Size)), File);
}

bool SaveChartSvg(TChart& Chart, QSize Size, const std::filesystem::path& File) {
  return SaveBytes(ChartToSvg(Chart, Size), File);
}

QMimeData* ChartMimeData(TChart& Chart, QSize Size, bool Vector) {
  auto* Data = new QMimeData;
  const QImage Image = ChartToImage(Chart, Size);
  Data->setImageData(Image);
  Data->setData(QStringLiteral("image/png"), ImageToPng(Image));
  if (Vector)
    Data->setData(QStringLiteral("image/svg+xml"), ChartToSvg(Chart, Size));
  return Data;
}

void CopyChartToClipboard(TChart& Chart, QSize Size, bool Vector) {
  if (QClipboard* C = QGuiApplication::clipboard())
    C->setMimeData(ChartMimeData(Chart, Size, Vector));
}
