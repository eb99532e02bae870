/*
 * Plain arithmetic for bars and grids, part of which PieceMath hands to QML.
 */
#include "ui/layout_math.h"

#include <QJSEngine>

#include <algorithm>
#include <cmath>

namespace layout_math {

double fraction(double value) {
  if (std::isnan(value))
    return 0;
  return std::clamp(value, 0.0, 1.0);
}

int gridColumns(double width, double columnWidth) {
  // Negated tests, so not-a-number also gives one column.
  if (!(width > 0) || !(columnWidth > 0))
    return 1;
  return int(std::clamp(std::floor(width / columnWidth), 1.0, 4.0));
}

// Rounds up: 7 cells in 3 columns make (7 + 2) / 3 = 3 rows.
int gridRows(int cells, int columns) { return cells <= 0 ? 0 : (cells + columns - 1) / std::max(columns, 1); }

double cellWidth(double width, int columns, double gap) {
  columns = std::max(columns, 1);
  return std::max(0.0, (width - gap * (columns - 1)) / columns);
}

}  // namespace layout_math

PieceMath* PieceMath::create(QQmlEngine*, QJSEngine*) {
  static PieceMath math;
  // The object is static, so the engine must not delete it.
  QJSEngine::setObjectOwnership(&math, QJSEngine::CppOwnership);
  return &math;
}
