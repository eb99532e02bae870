/*
 * Places child items in rows of equal-width cells and derives its implicit height from them.
 * Changes to width, spacing, children or their implicit heights ask for a polish, so several
 * changes before a frame cost one relayout(). The first layout runs directly on completion.
 */
#include "ui/responsive_grid.h"

#include "ui/layout_math.h"

#include <algorithm>

ResponsiveGrid::ResponsiveGrid(QQuickItem* parent) : QQuickItem(parent) {}

void ResponsiveGrid::setColumnWidth(double v) {
  if (v == columnWidth_)
    return;
  columnWidth_ = v;
  polish();
  Q_EMIT layoutChanged();
}

void ResponsiveGrid::setGap(double v) {
  if (v == gap_)
    return;
  gap_ = v;
  polish();
  Q_EMIT layoutChanged();
}

QList<QQuickItem*> ResponsiveGrid::cells() const {
  QList<QQuickItem*> out;
  for (QQuickItem* child : childItems())
    if (!child->inherits("QQuickRepeater"))
      out.append(child);
  return out;
}

void ResponsiveGrid::relayout() {
  // A nested call while cells are being placed returns at once.
  if (placing_)
    return;
  placing_ = true;
  const QList<QQuickItem*> items = cells();
  // The gap is not counted here, so cells can be narrower than columnWidth: width 300 with 150
  // gives 2 columns of (300 - 12) / 2 = 144.
  const int n = layout_math::gridColumns(width(), columnWidth_);
  const double cellW = layout_math::cellWidth(width(), n, gap_);
  double y = 0;
  for (qsizetype start = 0; start < items.size(); start += n) {
    const qsizetype end = std::min<qsizetype>(start + n, items.size());
    double rowH = 0;
    for (qsizetype i = start; i < end; ++i)
      rowH = std::max(rowH, items[i]->implicitHeight());
    for (qsizetype i = start; i < end; ++i) {
      QQuickItem* cell = items[i];
      cell->setPosition(QPointF((i - start) * (cellW + gap_), y));
      cell->setSize(QSizeF(cellW, rowH));
    }
    y += rowH + gap_;
  }
  const int rowCount = layout_math::gridRows(int(items.size()), n);
  // Each row added a gap below it, and the last is taken off: heights 40 and 60 with gap 12 give
  // 124 - 12 = 112.
  setImplicitHeight(rowCount > 0 ? y - gap_ : 0);
  const bool changed = n != columns_ || rowCount != rows_;
  columns_ = n;
  rows_ = rowCount;
  placing_ = false;
  // Sent after placing_ is cleared, so a listener may lay out again.
  if (changed)
    Q_EMIT layoutChanged();
}

void ResponsiveGrid::itemChange(ItemChange change, const ItemChangeData& data) {
  if (change == ItemChildAddedChange && data.item) {
    connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    polish();
  } else if (change == ItemChildRemovedChange && data.item) {
    disconnect(data.item, nullptr, this, nullptr);
    polish();
  }
  QQuickItem::itemChange(change, data);
}

void ResponsiveGrid::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  // Height is left out, as the layout does not depend on it.
  if (newGeometry.width() != oldGeometry.width())
    polish();
}

void ResponsiveGrid::updatePolish() { relayout(); }

void ResponsiveGrid::componentComplete() {
  QQuickItem::componentComplete();
  relayout();
}
