#pragma once
// Pictures of RTF documents: the bytes of \pict groups to images, and the kinds of stored
// picture bytes.
#include "platform/richtext/RtfModel.h"

#include <QByteArray>
#include <QImage>

namespace rtf {

enum class TPictureKind { Unknown, Png, Jpeg, Emf, Wmf, Dib, Other };

// The kind of picture bytes by their signature (Png, Jpeg, Emf, Wmf or Unknown).
TPictureKind DetectPictureKind(const QByteArray& Bytes);

// A picture of a \pict group: Kind from its blip keyword, sizes as the group gives them
// (\picw, \pich, \picwgoal, \pichgoal, \picscalex, \picscaley; 0 when absent). PNG and JPEG
// are decoded; a bitmap inside a Windows metafile or an enhanced metafile is shown where
// there is one; anything else becomes a visible placeholder of the picture's size. Metafile
// bytes are kept as Encoded so that writing the document stores them again.
TImage MakePicture(TPictureKind Kind, const QByteArray& Data, int PicW, int PicH, int GoalW,
                   int GoalH, int ScaleX, int ScaleY);

// A light box with a cross, standing for a picture that cannot be shown.
QImage PlaceholderImage(int Width, int Height);

} // namespace rtf
