#pragma once

#include "ui/view_question.h"
#include "ui/rows_model.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;

namespace worklist_screen {

// The filter keys in the order of their chips.
const QStringList& filterKeys();
// The translated label of a filter key.
QString filterLabel(const QString& key);
// Whether a task is in a filter; a key outside the list lets every task in.
bool in(const QString& key, const QJsonObject& task);

// One small tag of a task card.
struct Tag {
  QString text;
  QColor color;
};
// The tags of a task card, in their order.
QList<Tag> tagsOf(const QJsonObject& task);
// The line under a card's title: the department, and "owner sign-off" for the owner's tasks.
QString departmentLine(const QJsonObject& task);

}  // namespace worklist_screen

// "Worklist": the tasks the signed-in user may see, narrowed by filter chips; a tap
// opens one task, and the list reloads when that task's screen reports a change.
class WorklistScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(WorklistScreenController)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(QString filter READ filter WRITE choose NOTIFY changed)
  // [{key, objectName, label, selected}] of the chips shown; none while the list is empty.
  Q_PROPERTY(RowsModel* chips READ chipsModel CONSTANT)
  // [{id, key, title, department, flagColor, tags: [{text, color}]}] in the chosen filter.
  Q_PROPERTY(RowsModel* cards READ cardsModel CONSTANT)
  // Loaded, and no task in the chosen filter.
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
public:
  // Takes the running app's Api.
  explicit WorklistScreen(QObject* parent = nullptr);
  WorklistScreen(Api* api, QObject* parent);

  const std::optional<QList<QJsonObject>>& tasks() const { return tasks_; }
  const std::optional<QString>& error() const { return error_; }
  bool loaded() const { return tasks_.has_value(); }
  bool loading() const { return loads_ > 0; }
  QString errorText() const { return error_.value_or(QString()); }
  QString filter() const { return filter_; }
  QVariantList chips() const;
  RowsModel* chipsModel() { return &chipsModel_; }
  QVariantList cards() const;
  RowsModel* cardsModel() { return &cardsModel_; }
  bool empty() const;
  // How many loaded tasks a filter holds.
  int count(const QString& key) const;

  // First show: the first load.
  Q_INVOKABLE void start();
  // Pull to refresh.
  Q_INVOKABLE void refresh();
  // Chooses a filter (the chosen one again keeps it).
  Q_INVOKABLE void choose(const QString& key);
  // A tap on a card.
  Q_INVOKABLE void openTask(double id) { open(qint64(id)); }
  // The task screen opened for the last openRequested() closed with this result.
  Q_INVOKABLE void taskClosed(bool changed) { taskClosed_.answer(QVariant(changed)); }

  QCoro::Task<> load();
  // Opens the task's screen and waits for it to close; reloads when it closes with true.
  QCoro::Task<> open(qint64 id);

Q_SIGNALS:
  void changed();
  // The view pushes the task's screen and reports its result through taskClosed().
  void openRequested(double id);

private:
  Api* api_ = nullptr;
  std::optional<QList<QJsonObject>> tasks_;
  std::optional<QString> error_;
  QString filter_ = QStringLiteral("all");
  bool started_ = false;
  int loads_ = 0;
  quint64 loadSeq_ = 0;
  quint64 appliedSeq_ = 0;
  ViewQuestion taskClosed_;

  // The lists on screen, following the screen's changes.
  RowsModel cardsModel_{this};
  RowsModel chipsModel_{this};
};
