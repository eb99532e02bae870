#pragma once

#include <QByteArrayView>

// Compares UTF-8 texts in the order of their UTF-16 code units (the order
// QString::compare gives), without converting them.
namespace utf8_order {

// Negative, 0 or positive.
int compare(QByteArrayView a, QByteArrayView b);

}  // namespace utf8_order
