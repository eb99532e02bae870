#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Equal-width cells in rows; the column count follows the width (1 to 4). Every
// place of a row is as high as the row's tallest cell; the grid takes only the
// height its rows need. Its children are the cells, in order (a Repeater's
// delegates count; the Repeater itself does not). Place it where its width is bounded.
class ResponsiveGrid : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double columnWidth READ columnWidth WRITE setColumnWidth NOTIFY layoutChanged)
  Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY layoutChanged)
  Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
  Q_PROPERTY(int rows READ rows NOTIFY layoutChanged)
public:
  explicit ResponsiveGrid(QQuickItem* parent = nullptr);

  double columnWidth() const { return columnWidth_; }
  void setColumnWidth(double v);
  double gap() const { return gap_; }
  void setGap(double v);
  int columns() const { return columns_; }
  int rows() const { return rows_; }

  QList<QQuickItem*> cells() const;
  // Places the cells now (the item also does it before each frame).
  void relayout();

Q_SIGNALS:
  void layoutChanged();

protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void updatePolish() override;
  void componentComplete() override;

private:
  double columnWidth_ = 150;
  double gap_ = 12;
  int columns_ = 1;
  int rows_ = 0;
  bool placing_ = false;
};
