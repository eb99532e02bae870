#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The arithmetic of the shared pieces, kept out of QML so tests reach it.
namespace layout_math {

// A progress value as a fraction of the bar: clamped to 0..1, not-a-number counts as 0.
double fraction(double value);
// Columns of a responsive grid: floor(width / columnWidth), 1..4.
int gridColumns(double width, double columnWidth = 150);
int gridRows(int cells, int columns);
// Width of one place when `columns` places and their gaps share `width`.
double cellWidth(double width, int columns, double gap = 12);

}  // namespace layout_math

class PieceMath : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PieceMath)
  QML_SINGLETON
public:
  static PieceMath* create(QQmlEngine*, QJSEngine*);
  Q_INVOKABLE double fraction(double value) const { return layout_math::fraction(value); }
  Q_INVOKABLE int gridColumns(double width, double columnWidth = 150) const {
    return layout_math::gridColumns(width, columnWidth);
  }

private:
  PieceMath() = default;
};
