#pragma once

#include <QByteArray>
#include <QString>

namespace sfnt {

// The TrueType/OpenType font `font` with its family names (name IDs 1, 4, 16, 18
// and 21) replaced by `family` (the full name becomes family + " " + style), so
// that it cannot be confused with an installed font of the same family. The
// style and PostScript names stay. The empty array when `font` is not a
// well-formed single font.
QByteArray withFamily(const QByteArray& font, const QString& family);

}  // namespace sfnt
