#include "api/path_segment.h"

#include <QUrl>

namespace path_segment {

QString of(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace path_segment
