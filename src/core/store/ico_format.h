// Windows icon files (.ico) for the icon columns of folder entries: writing a picture as a 32-bit icon
// and reading one back, and the large (32x32) and small (16x16) icon pair of an image document.
#pragma once

#include "core/db/icon_pair.h"

#include <QByteArray>
#include <QImage>

inline constexpr int kLargeIconSide = 32;
inline constexpr int kSmallIconSide = 16;

// The picture scaled up or down to fit a side x side square (aspect ratio kept),
// centred on transparent pixels, as 32-bit ARGB.
QImage FitIconImage(const QImage &picture, int side);

// A Windows icon file with one 32-bit entry (BGRA pixels and an AND mask) holding the image as it is.
// Throws xError for a null image or one larger than 256 pixels on a side.
QByteArray EncodeIco(const QImage &image);

// The entry of an icon file whose width is preferred_side, else the largest entry, as premultiplied
// 32-bit ARGB (the form Qt's reader gives, so no precision is lost converting it back).
// Reads 1- to 32-bit and PNG-compressed entries. Bytes that are no icon give a null image.
QImage DecodeIco(const QByteArray &bytes, int preferred_side = 0);

// The large and small icons of an image document, made from its picture (or a thumbnail of it).
// Throws xError for a null picture.
IconPair MakeIconPair(const QImage &thumb);
