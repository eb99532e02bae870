#pragma once

#include "ui/first_frame.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class BusinessApp;
class Session;
class QQuickWindow;

// The home of a signed-in user: the tabs its rights allow, fixed when the shell is
// made; the background work of the session started after the first frame; a
// sending pass whenever the app returns to the foreground; the waiting-bills button.
class HomeShell : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(HomeShellController)
  Q_PROPERTY(QStringList tabs READ tabs CONSTANT)
  Q_PROPERTY(QStringList labels READ labels NOTIFY textsChanged)
  Q_PROPERTY(QStringList icons READ icons CONSTANT)
  Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
  Q_PROPERTY(QString title READ title NOTIFY textsChanged)
  Q_PROPERTY(int waiting READ waiting NOTIFY queueChanged)
  Q_PROPERTY(bool sending READ sending NOTIFY queueChanged)
  Q_PROPERTY(QObject* view READ viewObject WRITE setViewObject NOTIFY viewChanged)
  Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
  // Takes the shared objects of the running app.
  explicit HomeShell(QObject* parent = nullptr);
  HomeShell(BusinessApp* app, QObject* parent);

  const QStringList& tabs() const { return tabs_; }
  QStringList labels() const;
  QStringList icons() const;
  int index() const { return index_; }
  void setIndex(int index);
  QString title() const;
  int waiting() const;
  bool sending() const;
  QQuickItem* view() const { return firstFrame_.item(); }
  // The shell's item: the start sequence runs after its window's first frame.
  void setView(QQuickItem* view);
  QObject* viewObject() const { return firstFrame_.item(); }
  void setViewObject(QObject* view) { setView(qobject_cast<QQuickItem*>(view)); }
  bool started() const { return started_; }

  // The tab keys a session's rights give, in tab order.
  static QStringList tabsFor(const Session* session);
  // The translated label of a tab key, and its icon (a Material icon name).
  static QString label(const QString& key);
  static QString icon(const QString& key);
  // The snack bar text after a tap on the waiting-bills button sent `sent` bills.
  static QString sentText(int sent);

  // Selects the tab of a key; a key that names no tab selects the first tab.
  Q_INVOKABLE void onTab(const QString& key);
  // The start-up sequence; runs once.
  QCoro::Task<> start();
  // Opens the tab a suite link asks for, then clears the request.
  void openAsked();
  // The app returned to the foreground: one sending pass, not awaited.
  void resumed();
  // The waiting-bills button: one pass, then the snack bar with its outcome (also given back).
  QCoro::Task<QString> sendWaiting();
  Q_INVOKABLE void tapWaiting();

Q_SIGNALS:
  void textsChanged();
  void indexChanged();
  void queueChanged();
  void viewChanged();
  void startedChanged();

private:
  QPointer<BusinessApp> app_;
  QStringList tabs_;
  int index_ = 0;
  bool started_ = false;
  // The start sequence, after the shell's first frame.
  FirstFrame firstFrame_{[this] { auto run = start(); }};
};
