#include "ui/navigator.h"

#include <QJSValueIterator>
#include <QQmlEngine>

#include <algorithm>

namespace {

// Calls back once the stack is no deeper than it was before a page went on it: the
// page and whatever was opened over it have gone.
class ClosedWatch : public QObject {
  Q_OBJECT
public:
  ClosedWatch(QQuickItem* stack, int depth, QJSValue closed)
      : QObject(stack), stack_(stack), depth_(depth), closed_(std::move(closed)) {
    connect(stack, SIGNAL(depthChanged()), this, SLOT(check()));
  }

public Q_SLOTS:
  void check() {
    if (stack_->property("depth").toInt() > depth_)
      return;
    disconnect(stack_, nullptr, this, nullptr);
    deleteLater();
    const QJSValue result = closed_.call();
    if (result.isError())
      qWarning("Navigator: the closing call of a page failed: %s", qUtf8Printable(result.toString()));
  }

private:
  QQuickItem* stack_;
  int depth_;
  QJSValue closed_;
};

}  // namespace

Navigator* Navigator::of(QQmlEngine* engine) {
  return engine->singletonInstance<Navigator*>(qmlTypeId("Tillora", 1, 0, "Navigator"));
}

void Navigator::setStack(QQuickItem* stack) {
  if (stack_ == stack)
    return;
  stack_ = stack;
  Q_EMIT stackChanged();
}

const QHash<QString, QPointer<QQmlComponent>>& Navigator::book() {
  if (bookOf_ == stack_ && bookOf_)
    return pages_;
  pages_.clear();
  bookOf_ = stack_;
  QObject* book = stack_ ? stack_->property("book").value<QObject*>() : nullptr;
  if (!book)
    return pages_;
  QJSValueIterator it(book->property("pages").value<QJSValue>());
  while (it.hasNext()) {
    it.next();
    if (auto* page = qobject_cast<QQmlComponent*>(it.value().toQObject()))
      pages_.insert(it.name(), page);
  }
  return pages_;
}

QStringList Navigator::keys() {
  QStringList out = book().keys();
  std::sort(out.begin(), out.end());
  return out;
}

QQmlComponent* Navigator::page(const QString& key) {
  if (!stack_) {
    qWarning("Navigator: no page stack serves the page \"%s\"", qUtf8Printable(key));
    return nullptr;
  }
  QQmlComponent* page = book().value(key);
  if (!page)
    qWarning("Navigator: no page has the key \"%s\"", qUtf8Printable(key));
  return page;
}

QQuickItem* Navigator::open(const QString& key, const QVariantMap& properties, const QJSValue& closed) {
  QQmlComponent* component = page(key);
  if (!component)
    return nullptr;
  QQmlEngine* engine = qmlEngine(stack_);
  QVariantMap initial = properties;
  initial.insert(QStringLiteral("stack"), QVariant::fromValue<QObject*>(stack_.data()));
  const int depth = stack_->property("depth").toInt();
  QJSValue stack = engine->toScriptValue<QObject*>(stack_.data());
  const QJSValue pushed = stack.property(QStringLiteral("push"))
                              .callWithInstance(stack, {engine->toScriptValue<QObject*>(component),
                                                        engine->toScriptValue(initial)});
  auto* item = qobject_cast<QQuickItem*>(pushed.toQObject());
  // A page that could not be made is reported by the stack itself.
  if (item && closed.isCallable())
    new ClosedWatch(stack_, depth, closed);
  return item;
}

#include "navigator.moc"
