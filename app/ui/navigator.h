#pragma once

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The one way to open a page. Views and controllers name a page by its key ("bill",
// "held", "till", ...); Pages.qml maps every key to its page, whose type is made
// only when its key is first asked for. A page opened goes on the page stack that
// serves this engine (PageStack) with `stack` set to it, so that its back button can
// pop it; a tab loads the page of its key in place. Pages made from here live in the
// context of the stack or loader that holds them, and go with their window.
class Navigator : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QQuickItem* stack READ stack WRITE setStack NOTIFY stackChanged)
public:
  explicit Navigator(QQmlEngine* engine, QObject* parent = nullptr);
  static Navigator* create(QQmlEngine* engine, QJSEngine*);
  // The navigator an engine gives its views.
  static Navigator* of(QQmlEngine* engine);

  QQuickItem* stack() const { return stack_; }
  void setStack(QQuickItem* stack);

  // Every key Pages.qml maps, sorted.
  QStringList keys();
  // The page of a key, to push or to load as a tab; a key no page has is refused with
  // a warning (null).
  Q_INVOKABLE QQmlComponent* page(const QString& key);
  // Pushes the page of `key` with these properties and `stack`, and gives it back;
  // `closed` (a function) is called once the stack is back below the page. Null, with
  // a warning, for an unknown key or while no stack serves this engine.
  Q_INVOKABLE QQuickItem* open(const QString& key, const QVariantMap& properties = {},
                               const QJSValue& closed = QJSValue());

Q_SIGNALS:
  void stackChanged();

private:
  // Key to type name, read from Pages.qml once.
  const QHash<QString, QString>& types();

  QQmlEngine* engine_;
  QPointer<QQuickItem> stack_;
  std::optional<QHash<QString, QString>> types_;
  QHash<QString, QQmlComponent*> pages_;
};
