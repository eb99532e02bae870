#pragma once

// A running app signed in against the HTTPS test backend, for the worklist and task
// screens. The demo users gain the "worklist" right here; the clock stands at
// 2026-12-17 12:00 India time.
#include "support/signed_in_app.h"
#include "ui/ask_dialogs.h"

#include <QJsonArray>

#include <functional>

struct WorklistRig : SignedInApp {
  static inline const QString kList = QStringLiteral("/api/v1/store/worklist");
  static QString taskPath(qint64 id) { return kList + QLatin1Char('/') + QString::number(id); }

  explicit WorklistRig(const QString& user = QStringLiteral("asha"))
      : SignedInApp(Options().as(user).signedIn(SignIn::tokenOnly).withFixtures([](TestBackend& b) {
          for (const char* name : {"asha", "ravi", "sunil"})
            grant(b, QString::fromLatin1(name), QStringLiteral("worklist"));
        })) {}
  ~WorklistRig() { ask::setPresenter({}); }

  // The backend's own record of a task.
  QJsonObject stored(qint64 id) {
    for (const QJsonValue& v : backend.data(QStringLiteral("worklist")).value(QStringLiteral("tasks")).toArray())
      if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
        return v.toObject();
    return {};
  }
  // Changes fields of the backend's record of a task (a null value removes the key).
  void edit(qint64 id, const QJsonObject& fields) {
    QJsonObject& data = backend.data(QStringLiteral("worklist"));
    QJsonArray tasks = data.value(QStringLiteral("tasks")).toArray();
    for (int i = 0; i < tasks.size(); ++i) {
      QJsonObject t = tasks[i].toObject();
      if (t.value(QStringLiteral("id")).toInteger() != id)
        continue;
      for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.value().isNull())
          t.remove(it.key());
        else
          t.insert(it.key(), it.value());
      }
      tasks[i] = t;
    }
    data.insert(QStringLiteral("tasks"), tasks);
  }
  void clearTasks() { backend.data(QStringLiteral("worklist")).insert(QStringLiteral("tasks"), QJsonArray()); }

  QList<BackendRequest> posts(qint64 id) { return requests(QStringLiteral("POST"), taskPath(id)); }
  int gets(const QString& path) { return int(requests(QStringLiteral("GET"), path).size()); }

  // Every text dialog answers through `answer` (none cancels); the dialogs are logged.
  struct Asked {
    QString title, hint, ok;
    bool required = false;
    bool okWhenEmpty = false;
  };
  QList<Asked> asked;
  void answerTexts(std::function<std::optional<QString>(const Asked&)> answer) {
    ask::setPresenter([this, answer](QObject*, AskDialog* dialog) {
      auto* text = qobject_cast<AskText*>(dialog);
      if (!text) {
        dialog->cancel();
        return;
      }
      text->setText(QString());
      Asked a{text->title(), text->hint(), text->okText(), text->required(), text->okEnabled()};
      asked << a;
      const std::optional<QString> reply = answer(a);
      if (reply)
        text->accept(*reply);
      else
        text->cancel();
    });
  }
};
