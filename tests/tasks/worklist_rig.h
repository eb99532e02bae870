#pragma once

// A running app signed in against the HTTPS test backend, for the worklist and task
// screens. The demo users gain the "worklist" right here; the clock stands at
// 2026-12-17 12:00 India time.
#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "support/fake_platform.h"
#include "test_backend.h"
#include "ui/ask_dialogs.h"
#include "ui/snack_bar.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

struct WorklistRig {
  static inline const QString kList = QStringLiteral("/api/v1/store/worklist");
  static QString taskPath(qint64 id) { return kList + QLatin1Char('/') + QString::number(id); }

  explicit WorklistRig(const QString& user = QStringLiteral("asha"))
      : api(backend.baseUrl(), backend.caCertificates()), session(&api, &device.prefs, &device.credentials),
        catalog(&device.prefs), queue(&device.prefs, &device.clock, &device.random) {
    for (const char* name : {"asha", "ravi", "sunil"})
      grantWorklist(QString::fromLatin1(name));
    api.setToken(backend.issueToken(user));
    app = std::make_unique<BusinessApp>(device.platform(), &api, &session, &catalog, &queue);
  }
  ~WorklistRig() {
    ask::setPresenter({});
    QTest::qWait(20);  // let late answers land before the backend goes
  }

  // Gives a demo user the "worklist" right beside the rights it has.
  void grantWorklist(const QString& username) {
    QJsonObject& auth = backend.data(QStringLiteral("auth"));
    QJsonArray users = auth.value(QStringLiteral("users")).toArray();
    for (int i = 0; i < users.size(); ++i) {
      QJsonObject u = users[i].toObject();
      if (u.value(QStringLiteral("username")).toString() != username)
        continue;
      QJsonArray can = u.contains(QStringLiteral("can")) ? u.value(QStringLiteral("can")).toArray()
                                                        : QJsonArray{QStringLiteral("till"), QStringLiteral("checkin")};
      if (u.value(QStringLiteral("owner")).toBool())
        can.append(QStringLiteral("owner"));
      can.append(QStringLiteral("worklist"));
      u.insert(QStringLiteral("can"), can);
      users[i] = u;
    }
    auth.insert(QStringLiteral("users"), users);
  }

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

  QList<BackendRequest> posts(qint64 id) {
    QList<BackendRequest> out;
    for (const BackendRequest& r : backend.requests(taskPath(id)))
      if (r.method == QLatin1String("POST"))
        out << r;
    return out;
  }
  int gets(const QString& path) {
    int n = 0;
    for (const BackendRequest& r : backend.requests(path))
      n += r.method == QLatin1String("GET") ? 1 : 0;
    return n;
  }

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

  TestBackend backend;
  FakePlatform device;
  Api api;
  Session session;
  Catalog catalog;
  BillQueue queue;
  std::unique_ptr<BusinessApp> app;
};

// Snack bar texts shown while it lives.
struct SnackLog {
  QSignalSpy spy{&SnackBar::instance(), &SnackBar::shown};
  QStringList texts() const {
    QStringList out;
    for (const auto& args : spy)
      out << args.value(0).toString();
    return out;
  }
};
