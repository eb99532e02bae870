/*
 * Turns a page key into a component and puts it on the page stack. open() asks page() for the
 * component, page() takes the type name from types(), and both results are kept for later calls. A
 * page opened with a callable gets a ClosedWatch, which compares the stack's depth with the one
 * noted before the push.
 */
#include "ui/navigator.h"

#include <QQmlEngine>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

// Calls back once the stack is no deeper than it was before a page went on it: the
// page and whatever was opened over it have gone.
class ClosedWatch : public QObject {
  Q_OBJECT
public:
  ClosedWatch(QQuickItem* stack, int depth, QJSValue closed)
      : QObject(stack), stack_(stack), depth_(depth), closed_(std::move(closed)) {
    // Connected by name, as the stack is known here just as a QQuickItem, which has no
    // depthChanged of its own.
    connect(stack, SIGNAL(depthChanged()), this, SLOT(check()));
  }

public Q_SLOTS:
  void check() {
    // With depth 1 before the push, the page makes it 2; the call waits until it is 1 or less, so
    // pages opened on top do not trigger it.
    if (stack_->property("depth").toInt() > depth_)
      return;
    // Cut off before the call, since the callable may itself push or pop and would otherwise come
    // back in here.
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

Navigator::Navigator(QQmlEngine* engine, QObject* parent) : QObject(parent), engine_(engine) {}

Navigator* Navigator::create(QQmlEngine* engine, QJSEngine*) { return new Navigator(engine); }

Navigator* Navigator::of(QQmlEngine* engine) {
  return engine->singletonInstance<Navigator*>(qmlTypeId("Tillora", 1, 0, "Navigator"));
}

void Navigator::setStack(QQuickItem* stack) {
  if (stack_ == stack)
    return;
  stack_ = stack;
  Q_EMIT stackChanged();
}

const QHash<QString, QString>& Navigator::types() {
  if (types_)
    return *types_;
  // Set before the reading, so a failed read leaves an empty map that is kept and not tried again.
  types_.emplace();
  QQmlComponent component(engine_);
  component.setData("import Tillora\nPages {}\n", QUrl());
  const std::unique_ptr<QObject> book(component.create());
  if (!book) {
    qWarning("Navigator: the map of pages could not be read: %s", qUtf8Printable(component.errorString()));
    return *types_;
  }
  const QVariantMap pages = book->property("pages").value<QJSValue>().toVariant().toMap();
  for (auto it = pages.begin(); it != pages.end(); ++it)
    types_->insert(it.key(), it.value().toString());
  return *types_;
}

QStringList Navigator::keys() {
  QStringList out = types().keys();
  std::sort(out.begin(), out.end());
  return out;
}

QQmlComponent* Navigator::page(const QString& key) {
  if (QQmlComponent* made = pages_.value(key))
    return made;
  const QString type = types().value(key);
  // The map holds type names alone; nothing else is put into the document.
  static const QRegularExpression typeName(QStringLiteral("^[A-Z][A-Za-z0-9]*$"));
  // An unknown key gives an empty type name, which fails this match too.
  if (!typeName.match(type).hasMatch()) {
    qWarning("Navigator: no page has the key \"%s\"", qUtf8Printable(key));
    return nullptr;
  }
  // No creation context: a page is made in the context of the stack or loader that holds it.
  auto* page = new QQmlComponent(engine_, this);
  page->setData("import Tillora\n" + type.toUtf8() + " {}\n", QUrl());
  if (!page->isReady()) {
    qWarning("Navigator: the page \"%s\" could not be made: %s", qUtf8Printable(key),
             qUtf8Printable(page->errorString()));
    // A failed component is not kept, so the next request for the key builds it anew.
    delete page;
    return nullptr;
  }
  pages_.insert(key, page);
  return page;
}

QQuickItem* Navigator::open(const QString& key, const QVariantMap& properties, const QJSValue& closed) {
  QQmlComponent* component = page(key);
  if (!component)
    return nullptr;
  if (!stack_) {
    qWarning("Navigator: no page stack to open \"%s\" on", qUtf8Printable(key));
    return nullptr;
  }
  QVariantMap initial = properties;
  // Replaces any "stack" entry the caller passed.
  initial.insert(QStringLiteral("stack"), QVariant::fromValue<QObject*>(stack_.data()));
  // Must be read before the push, which raises it.
  const int depth = stack_->property("depth").toInt();
  QJSValue stack = engine_->toScriptValue<QObject*>(stack_.data());
  const QJSValue pushed = stack.property(QStringLiteral("push"))
                              .callWithInstance(stack, {engine_->toScriptValue<QObject*>(component),
                                                        engine_->toScriptValue(initial)});
  auto* item = qobject_cast<QQuickItem*>(pushed.toQObject());
  // A page that could not be made is reported by the stack itself.
  if (item && closed.isCallable())
    new ClosedWatch(stack_, depth, closed);
  return item;
}

#include "navigator.moc"
