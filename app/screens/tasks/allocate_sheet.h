#pragma once

#include "ui/view_question.h"
#include "ui/rows_model.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Clock;
class OrderedJsonObject;

// The sheet in which a task is given to one person with a due date and a note. Its
// choices start from the task's values each time it opens; it closes once, with
// {"to", "due", "text"} from save() or with nothing.
class AllocateSheet : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AllocateSheetController)
  QML_UNCREATABLE("opened by the task screen")
  // [{value, label}]: "Nobody — take it back" first, then the people in the list's order.
  Q_PROPERTY(QVariantList people READ personOptions NOTIFY changed)
  // The entry the field shows.
  Q_PROPERTY(int personIndex READ personIndex NOTIFY changed)
  Q_PROPERTY(QString to READ to NOTIFY changed)
  Q_PROPERTY(bool noDue READ noDue NOTIFY changed)
  // [{days, key, label, selected}] for today, in 3 days and in 7 days.
  Q_PROPERTY(RowsModel* quickDue READ quickDueModel CONSTANT)
  // "Pick a date", or the chosen date as DD-MM-YYYY.
  Q_PROPERTY(QString dateChipText READ dateChipText NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
  Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
public:
  // `people`: the task's "people"; `assigned`: its "assigned_to" as text; `due`: its "due".
  AllocateSheet(QJsonArray people, QString assigned, std::optional<QString> due, const Clock* clock,
                QObject* parent = nullptr);

  // Today's date in India.
  QDate today() const;

  QVariantList personOptions() const;
  int personIndex() const;
  QString to() const { return to_; }
  bool noDue() const { return !due_.has_value(); }
  std::optional<QDate> due() const { return due_; }
  QVariantList quickDue() const;
  RowsModel* quickDueModel() { return &quickDueModel_; }
  QString dateChipText() const;
  QString note() const { return note_; }
  void setNote(const QString& note);
  QString saveLabel() const;
  bool isFinished() const { return finished_; }

  // A choice of the field: the entry's value (none counts as empty).
  Q_INVOKABLE void choosePerson(const QString& value);
  Q_INVOKABLE void choosePersonAt(int index);
  Q_INVOKABLE void clearDue();
  Q_INVOKABLE void dueIn(int days);
  // The date chip: the date picker from today to a year ahead.
  Q_INVOKABLE void pickDate() { pick(); }
  QCoro::Task<> pick();
  // Closes with {"to", "due" (YYYY-MM-DD or null), "text" (the note trimmed)}.
  Q_INVOKABLE void save();
  // Closes with nothing (dragged down, a tap outside, back).
  Q_INVOKABLE void cancel();

  // Completes once the sheet closes: the map of save(), or none.
  ViewQuestion::Awaiter result() { return closed_.ask(); }

  // The post body of a saved choice: "action" ("assign"), then the map's entries.
  static OrderedJsonObject assignBody(const QVariantMap& choice);
  // "YYYY-MM-DD" with the year unpadded.
  static QString dayText(const QDate& day);

Q_SIGNALS:
  void changed();
  // The sheet closed: the view goes.
  void finished();

private:
  void finish(std::optional<QVariantMap> result);

  QJsonArray people_;
  QString assigned_;
  const Clock* clock_;
  QString to_;
  std::optional<QDate> due_;
  QString note_;
  bool finished_ = false;
  ViewQuestion closed_;

  // The lists on screen, following the screen's changes.
  RowsModel quickDueModel_{this};
};
