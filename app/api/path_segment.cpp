/*
 * Encodes text as one URL path segment and checks paths for empty and dot segments.
 */
#include "api/path_segment.h"

#include <QUrl>

namespace path_segment {

QString of(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

bool isId(const QString& text) {
  return !text.isEmpty() && text != QLatin1String(".") && text != QLatin1String("..");
}

bool isWhole(const QString& path) {
  const QString part = path.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
  // Split before decoding: "a%2Fb" stays one segment, while "%2E%2E" decodes to ".." and is
  // refused.
  const QStringList segments = part.split(QLatin1Char('/'));
  // The leading "/" gives one empty segment first.
  for (qsizetype i = part.startsWith(QLatin1Char('/')) ? 1 : 0; i < segments.size(); ++i)
    if (!isId(QUrl::fromPercentEncoding(segments.at(i).toUtf8())))
      return false;
  return true;
}

}  // namespace path_segment
