#pragma once
// Pictures of RTF documents: the bytes of \pict groups to images, and the kinds of stored
// picture bytes.
#include "platform/richtext/RtfModel.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace rtf {

enum class TPictureKind { Unknown, Png, Jpeg, Emf, Wmf, Dib, Other };

// The kind of picture bytes by their signature (Png, Jpeg, Emf, Wmf or Unknown).
TPictureKind DetectPictureKind(const QByteArray& Bytes);

// What the pictures of one document may still decode, and the one placeholder they share.
struct TPictureBudget {
  std::int64_t PixelsLeft = 0;
  QImage Placeholder; // made on first use
};

// A picture of a \pict group: Kind from its blip keyword, sizes as the group gives them
// (\picw, \pich, \picwgoal, \pichgoal, \picscalex, \picscaley; 0 when absent). PNG and JPEG
// are decoded; a bitmap inside a Windows metafile or an enhanced metafile is shown where
// there is one; anything else, and any picture larger than the budget has left, shows the
// budget's placeholder at the picture's size. The decoded pixels are taken from the budget.
// PNG, JPEG and metafile bytes are kept as Encoded so that writing the document stores them
// again.
TImage MakePicture(TPictureKind Kind, const QByteArray& Data, int PicW, int PicH, int GoalW,
                   int GoalH, int ScaleX, int ScaleY, TPictureBudget& Budget);

// A light box with a cross, standing for a picture that cannot be shown.
QImage PlaceholderImage(int Width, int Height);

} // namespace rtf
