#pragma once

#include "ui/rows_model.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A month calendar between a first and a last selectable date. Weeks start on
// Sunday; days outside the range cannot be picked.
class DatePickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QDate firstDate READ firstDate WRITE setFirstDate NOTIFY changed)
  Q_PROPERTY(QDate lastDate READ lastDate WRITE setLastDate NOTIFY changed)
  Q_PROPERTY(QDate selected READ selected WRITE select NOTIFY changed)
  Q_PROPERTY(QDate today READ today WRITE setToday NOTIFY changed)
  Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)  // DD-MM-YYYY
  Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
  Q_PROPERTY(QStringList weekdays READ weekdays NOTIFY changed)
  // One entry per place of the month grid: {day (0 for a leading blank), date, enabled, selected, today}.
  Q_PROPERTY(RowsModel* cells READ cellsModel CONSTANT)
  Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
  Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
  Q_PROPERTY(QString previousMonthText READ previousMonthText NOTIFY changed)
  Q_PROPERTY(QString nextMonthText READ nextMonthText NOTIFY changed)
public:
  explicit DatePickerModel(QObject* parent = nullptr);

  QDate firstDate() const { return first_; }
  void setFirstDate(const QDate& d);
  QDate lastDate() const { return last_; }
  void setLastDate(const QDate& d);
  QDate selected() const { return selected_; }
  // Picks a day within the range and shows its month; other days are refused.
  Q_INVOKABLE bool select(const QDate& d);
  QDate today() const { return today_; }
  void setToday(const QDate& d);

  QString selectedText() const;
  QString monthTitle() const;
  QStringList weekdays() const;
  QVariantList cells() const;
  RowsModel* cellsModel() { return &cellsModel_; }
  bool canGoBack() const;
  bool canGoForward() const;
  QString previousMonthText() const;
  QString nextMonthText() const;
  QDate shownMonth() const { return shown_; }

  Q_INVOKABLE void previousMonth();
  Q_INVOKABLE void nextMonth();
  bool selectable(const QDate& d) const;

Q_SIGNALS:
  void changed();

private:
  void settle();
  QDate first_, last_, selected_, today_, shown_;

  // The lists on screen, following the screen's changes.
  RowsModel cellsModel_{this, QStringLiteral("date")};
};
