#pragma once

#include "base/json_text.h"

#include "count_draft.h"
#include "ui/view_question.h"
#include "ui/rows_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;
class Preferences;
class Session;

// One stock count: staff tap a product and type the counted quantity. Every entry
// is kept on the device at once (the draft under "business.count." + scope + "." + id)
// until a save of this count succeeds, or until the count is found closed; an owner
// applies the count.
class CountScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(CountScreenController)
  // The id crosses QML as its digits: an int would wrap past 2^31, a JavaScript number round past 2^53.
  Q_PROPERTY(QString countId READ countId WRITE setIdText NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
  Q_PROPERTY(bool showApply READ showApply NOTIFY changed)
  Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
  Q_PROPERTY(QVariantList filters READ filters NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(RowsModel* items READ itemsModel CONSTANT)
public:
  explicit CountScreen(QObject* parent = nullptr);
  CountScreen(qint64 id, Api* api, Preferences* prefs, Session* session, QObject* parent = nullptr);

  qint64 id() const { return id_; }
  QString countId() const { return QString::number(id_); }
  void setId(qint64 id);
  // A text that is no whole id opens nothing (id 0).
  void setIdText(const QString& id) { setId(json_text::idFromText(id).value_or(0)); }
  const std::optional<QJsonObject>& count() const { return count_; }
  const PendingCounts& pending() const { return pending_; }
  const std::optional<QString>& error() const { return error_; }
  bool busy() const { return busy_; }

  // The entered quantity of an item when pending, else its saved "actual", else none.
  std::optional<double> counted(const QJsonObject& item) const;
  // The count takes entries while its status is "counting" or "draft".
  bool isOpen() const;
  QList<QJsonObject> items() const;
  // "business.count." + the session's scope + "." + id
  QString key() const;

  // Merges the device draft into the pending entries, then GETs the count. A draft
  // kept under the old key of this id is taken over once it proves to be of this
  // count; the draft of a count no longer open is removed, and the user told.
  QCoro::Task<> load();
  // Asks the counted quantity of an item.
  QCoro::Task<> type(QJsonObject item);
  // Records an entry (a negative quantity counts as 0) and keeps the draft.
  void set(qint64 productId, double quantity);
  // Writes the draft with every pending entry; a failure is ignored.
  QCoro::Task<> keepLocal();
  // Sends the pending entries; true when sent or nothing was pending.
  QCoro::Task<bool> save(bool quiet = false);
  // Saves quietly, asks for confirmation, applies.
  QCoro::Task<> apply();
  // Back: with entries pending, a quiet save first; the screen closes either way.
  QCoro::Task<> leave();

  QString title() const;
  bool loaded() const { return count_.has_value(); }
  // Shown only while no count has been loaded.
  QString errorText() const { return count_ ? QString() : error_.value_or(QString()); }
  QString progressText() const;
  bool showApply() const;
  QString saveLabel() const;
  bool canSave() const { return !pending_.isEmpty() && !busy_; }
  QString filter() const { return filter_; }
  void setFilter(const QString& filter);
  QVariantList filters() const;
  QString query() const { return query_; }
  void setQuery(const QString& query);
  // The visible items: [{productId, key, name, subtitle, tone ("amber", "red" or ""), trailing, pending, tappable}].
  QVariantList itemRows() const;
  RowsModel* itemsModel() { return &itemsModel_; }
  QList<QJsonObject> visibleItems() const;

  // For the view.
  Q_INVOKABLE void open() { load(); }
  Q_INVOKABLE void tap(int row);
  Q_INVOKABLE void saveNow() { save(false); }
  Q_INVOKABLE void applyNow() { apply(); }
  Q_INVOKABLE void back() { leave(); }
  Q_INVOKABLE void confirmAnswered(bool apply) { confirm_.answer(apply); }

Q_SIGNALS:
  void changed();
  // The confirmation dialog of Apply; the view answers with confirmAnswered().
  void askConfirm(const QString& title, const QString& text, const QString& okText);
  // The view closes the screen.
  void closeRequested();

private:
  // The draft under the old key, when it reads and names only products of the loaded
  // count, is merged and moved to this scope's key; any other stays where it is.
  QCoro::Task<> takeOverLegacyDraft();
  // A count no longer open takes no entries: its draft goes.
  QCoro::Task<> dropClosedDraft();

  qint64 id_ = 0;
  Api* api_ = nullptr;
  QPointer<Preferences> prefs_;
  QPointer<Session> session_;
  std::optional<QJsonObject> count_;
  PendingCounts pending_;
  QString filter_ = QStringLiteral("all");
  QString query_;
  bool busy_ = false;
  bool leaving_ = false;
  std::optional<QString> error_;
  quint64 loadSeq_ = 0;
  ViewQuestion confirm_;

  // The lists on screen, following the screen's changes.
  RowsModel itemsModel_{this};
};

namespace count_screen {
// The label of a count status; an unknown one as it came.
QString countStatus(const QString& status);
}  // namespace count_screen
