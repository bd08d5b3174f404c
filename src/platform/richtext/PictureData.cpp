#include "platform/richtext/PictureData.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rtf {

namespace {

uint32_t U32(const char* P) {
  uint32_t V;
  std::memcpy(&V, P, 4);
  return V; // little-endian host
}

uint16_t U16(const char* P) {
  uint16_t V;
  std::memcpy(&V, P, 2);
  return V;
}

// Picture bytes as an image when it has at most MaxPixels pixels; the size is read from the
// header (and given in Size) before anything is decoded. Format null: by the bytes.
QImage Decode(const QByteArray& Bytes, const char* Format, std::int64_t MaxPixels,
              QSize* Size = nullptr) {
  QBuffer Buf;
  Buf.setData(Bytes);
  Buf.open(QIODevice::ReadOnly);
  QImageReader Reader(&Buf, Format);
  const QSize Header = Reader.size();
  if (Size && Header.isValid())
    *Size = Header;
  if (!Header.isValid() || std::int64_t(Header.width()) * Header.height() > MaxPixels)
    return {};
  return Reader.read();
}

// A device-independent bitmap (BITMAPINFO followed by the pixels, or the pixels apart) as an
// image, through Qt's BMP reader with a file header put in front. Qt leaves the rows that a
// short bitmap does not reach as they were in memory, so the missing part of the palette and
// of the rows of an uncompressed bitmap is given as zeros: a damaged picture shows the same,
// black where its data ends, every time it is read.
QImage DibToImage(std::int64_t MaxPixels, const char* Info, std::size_t InfoSize,
                  const char* Bits = nullptr, std::size_t BitsSize = 0) {
  if (InfoSize < 12)
    return {};
  const uint32_t HeaderSize = U32(Info);
  std::size_t Palette = 0;
  std::int64_t Width = 0, Height = 0;
  uint16_t BitCount = 0;
  uint32_t Compression = 0;
  if (HeaderSize == 12) {
    Width = U16(Info + 4);
    Height = U16(Info + 6);
    BitCount = U16(Info + 10);
    Palette = BitCount <= 8 ? (std::size_t(1) << BitCount) * 3 : 0;
  } else if (HeaderSize >= 40 && HeaderSize <= InfoSize) {
    Width = std::int32_t(U32(Info + 4));
    Height = std::int32_t(U32(Info + 8));
    BitCount = U16(Info + 14);
    Compression = U32(Info + 16);
    const uint32_t Used = U32(Info + 32);
    std::size_t Entries = Used ? std::min<uint32_t>(Used, 256) : 0;
    if (!Used && BitCount <= 8)
      Entries = std::size_t(1) << BitCount;
    Palette = Entries * 4;
    if (HeaderSize == 40 && Compression == 3)
      Palette += 12; // the three colour masks
    else if (HeaderSize == 40 && Compression == 6)
      Palette += 16;
  } else {
    return {};
  }
  const std::size_t ColourPart = HeaderSize + Palette; // the header and the palette
  const char* Pixels = Bits ? Bits : Info + std::min(ColourPart, InfoSize);
  const std::size_t PixelBytes = Bits ? BitsSize : InfoSize - std::min(ColourPart, InfoSize);
  // Rows of an uncompressed bitmap (plain or with colour masks) hold whole 32-bit words.
  std::size_t RowBytes = 0;
  if ((Compression == 0 || Compression == 3 || Compression == 6) && BitCount >= 1 &&
      BitCount <= 32 && Width > 0 && Height != 0 && Width * std::abs(Height) <= MaxPixels)
    RowBytes = std::size_t((Width * BitCount + 31) / 32 * 4);
  const std::size_t PixelPart = std::max(PixelBytes, RowBytes * std::size_t(std::abs(Height)));
  if (ColourPart + PixelPart > 0x7FFFFFF0)
    return {};
  const std::size_t Body = ColourPart + PixelPart;
  QByteArray File;
  File.reserve(qsizetype(14 + Body));
  File.append("BM", 2);
  const uint32_t FileSize = uint32_t(14 + Body), Zero = 0, Offset = uint32_t(14 + ColourPart);
  File.append(reinterpret_cast<const char*>(&FileSize), 4);
  File.append(reinterpret_cast<const char*>(&Zero), 4);
  File.append(reinterpret_cast<const char*>(&Offset), 4);
  File.append(Info, qsizetype(std::min(ColourPart, InfoSize)));
  File.append(qsizetype(ColourPart - std::min(ColourPart, InfoSize)), '\0');
  File.append(Pixels, qsizetype(PixelBytes));
  File.append(qsizetype(PixelPart - PixelBytes), '\0');
  return Decode(File, "BMP", MaxPixels);
}

bool IsWmf(const QByteArray& B) {
  return B.size() >= 18 && (B[0] == 1 || B[0] == 2) && B[1] == 0 && B[2] == 9 && B[3] == 0 &&
         (B[5] == 1 || B[5] == 3) && B[4] == 0;
}

bool IsEmf(const QByteArray& B) {
  return B.size() >= 88 && U32(B.constData()) == 1 &&
         std::memcmp(B.constData() + 40, " EMF", 4) == 0;
}

// The largest bitmap drawn by a Windows metafile (a pasted picture is usually one).
QImage ImageFromWmf(const QByteArray& B, std::int64_t MaxPixels) {
  if (!IsWmf(B))
    return {};
  const char* P = B.constData();
  const std::size_t Size = std::size_t(B.size());
  std::size_t Pos = std::size_t(U16(P + 2)) * 2;
  const char* Best = nullptr;
  std::size_t BestSize = 0;
  while (Pos + 6 <= Size) {
    const std::size_t RecBytes = std::size_t(U32(P + Pos)) * 2;
    const uint16_t Func = U16(P + Pos + 4);
    if (RecBytes < 6 || RecBytes > Size - Pos || Func == 0)
      break;
    std::size_t Skip = 0;
    switch (Func) {
    case 0x0F43: // StretchDIB
      Skip = 22;
      break;
    case 0x0B41: // DibStretchBlt
      Skip = 20;
      break;
    case 0x0940: // DibBitBlt
      Skip = 16;
      break;
    case 0x0D33: // SetDIBToDev
      Skip = 18;
      break;
    default:
      break;
    }
    if (Skip && RecBytes > 6 + Skip + 40 && RecBytes - 6 - Skip > BestSize) {
      Best = P + Pos + 6 + Skip;
      BestSize = RecBytes - 6 - Skip;
    }
    Pos += RecBytes;
  }
  return Best ? DibToImage(MaxPixels, Best, BestSize) : QImage();
}

// The largest bitmap of an enhanced metafile's StretchDIBits / SetDIBitsToDevice records.
QImage ImageFromEmf(const QByteArray& B, std::int64_t MaxPixels) {
  if (!IsEmf(B))
    return {};
  const char* P = B.constData();
  const std::size_t Size = std::size_t(B.size());
  std::size_t Pos = 0;
  QImage Best;
  std::size_t BestSize = 0;
  while (Pos + 8 <= Size) {
    const uint32_t Type = U32(P + Pos);
    const std::size_t RecSize = U32(P + Pos + 4);
    if (RecSize < 8 || RecSize > Size - Pos || Type == 14)
      break;
    if ((Type == 80 || Type == 81) && RecSize >= 76) {
      const std::size_t OffBmi = U32(P + Pos + 48), CbBmi = U32(P + Pos + 52);
      const std::size_t OffBits = U32(P + Pos + 56), CbBits = U32(P + Pos + 60);
      if (OffBmi < RecSize && CbBmi <= RecSize - OffBmi && OffBits < RecSize &&
          CbBits <= RecSize - OffBits && CbBmi >= 12 && CbBits > BestSize) {
        QImage Img = DibToImage(MaxPixels, P + Pos + OffBmi, CbBmi, P + Pos + OffBits, CbBits);
        if (!Img.isNull()) {
          Best = Img;
          BestSize = CbBits;
        }
      }
    }
    Pos += RecSize;
  }
  return Best;
}

} // namespace

TPictureKind DetectPictureKind(const QByteArray& Bytes) {
  if (Bytes.startsWith("\x89PNG\r\n\x1a\n"))
    return TPictureKind::Png;
  if (Bytes.startsWith("\xFF\xD8\xFF"))
    return TPictureKind::Jpeg;
  if (IsEmf(Bytes))
    return TPictureKind::Emf;
  if (IsWmf(Bytes))
    return TPictureKind::Wmf;
  return TPictureKind::Unknown;
}

QImage PlaceholderImage(int Width, int Height) {
  Width = std::clamp(Width, 8, 1200);
  Height = std::clamp(Height, 8, 1200);
  QImage Img(Width, Height, QImage::Format_RGB32);
  Img.fill(QColor(240, 240, 240));
  QPainter P(&Img);
  P.setPen(QColor(176, 176, 176));
  P.drawLine(0, 0, Width - 1, Height - 1);
  P.drawLine(0, Height - 1, Width - 1, 0);
  P.setPen(QColor(128, 128, 128));
  P.drawRect(0, 0, Width - 1, Height - 1);
  return Img;
}

TImage MakePicture(TPictureKind Kind, const QByteArray& Data, int PicW, int PicH, int GoalW,
                   int GoalH, int ScaleX, int ScaleY, TPictureBudget& Budget) {
  TImage Out;
  if (Kind == TPictureKind::Unknown)
    Kind = DetectPictureKind(Data);
  const std::int64_t MaxPixels = std::max<std::int64_t>(0, Budget.PixelsLeft);
  bool Metafile = false;
  QSize Size; // of a picture that is not decoded, as its header gives it
  switch (Kind) {
  case TPictureKind::Png:
  case TPictureKind::Jpeg: {
    const TPictureKind Detected = DetectPictureKind(Data);
    Out.Image = Decode(Data, Kind == TPictureKind::Png ? "PNG" : "JPEG", MaxPixels, &Size);
    if (Out.Image.isNull())
      Out.Image = Decode(Data, nullptr, MaxPixels);
    // Bytes of a kind we store verbatim are kept even when the budget leaves them unshown.
    if (!Out.Image.isNull()
            ? Detected == Kind || Detected == TPictureKind::Png || Detected == TPictureKind::Jpeg
            : Detected == Kind)
      Out.Encoded = Data;
    break;
  }
  case TPictureKind::Dib:
    Out.Image = DibToImage(MaxPixels, Data.constData(), std::size_t(Data.size()));
    break;
  case TPictureKind::Wmf:
    Metafile = true;
    Out.Image = ImageFromWmf(Data, MaxPixels);
    if (IsWmf(Data))
      Out.Encoded = Data;
    break;
  case TPictureKind::Emf:
    Metafile = true;
    Out.Image = ImageFromEmf(Data, MaxPixels);
    if (IsEmf(Data))
      Out.Encoded = Data;
    break;
  default:
    break;
  }
  Budget.PixelsLeft -= std::int64_t(Out.Image.width()) * Out.Image.height();
  // Display size in layout pixels (96 per inch).
  const auto Natural = [&](int Pic, int ImageSide) -> double {
    if (Metafile && Pic > 0)
      return Pic * 96.0 / 2540.0; // metafile \picw / \pich are in 0.01 mm
    if (ImageSide > 0)
      return ImageSide;
    return Pic > 0 ? Pic : 96;
  };
  if (!Out.Image.isNull())
    Size = Out.Image.size();
  double W = GoalW > 0 ? GoalW / 15.0 : Natural(PicW, Size.width());
  double H = GoalH > 0 ? GoalH / 15.0 : Natural(PicH, Size.height());
  W = std::clamp(W * std::clamp(ScaleX, 1, 10000) / 100.0, 1.0, 20000.0);
  H = std::clamp(H * std::clamp(ScaleY, 1, 10000) / 100.0, 1.0, 20000.0);
  // whole twips, as a saved document states the size
  Out.WidthPx = std::round(W * 15) / 15;
  Out.HeightPx = std::round(H * 15) / 15;
  if (Out.Image.isNull()) {
    if (Budget.Placeholder.isNull())
      Budget.Placeholder = PlaceholderImage(96, 96);
    Out.Image = Budget.Placeholder;
  }
  return Out;
}

} // namespace rtf
