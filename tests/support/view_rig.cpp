/*
 * Loads QML into a QQuickView, finds its items by objectName and drives them with QTest mouse and
 * key events. The constructors show the window without waiting for it; ready() does the waiting
 * and so comes before lookups and input. type() goes through click(), and click() through
 * settled(), which polls until its target can take the event. item() walks the visual tree, while
 * object() follows QObject parents, which is how the navigation stack is reached.
 */
#include "support/view_rig.h"

#include "support/test_support.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QJSEngine>
#include <QQmlEngine>
#include <QTest>

namespace test_support {

namespace {

// How long the rig waits for a window or an item at most: long enough for a slow,
// busy machine; only a failing wait ever takes that long.
constexpr int kPatience = 30000;

// A URL such as "qrc:/qt/qml/..." holds ":/" and is used as it is; "tests/selling/TillHost.qml"
// does not and becomes a file URL below sourceDir().
QUrl sourceUrl(const QString& source) {
  if (source.contains(QLatin1String(":/")))
    return QUrl(source);
  return QUrl::fromLocalFile(QDir(sourceDir()).filePath(source));
}

}  // namespace

ViewRig::ViewRig(const QString& source, QSize size, const QVariantMap& properties) {
  // The import path and the initial properties must be set before setSource(), which resolves the
  // imports and creates the root object.
  view_.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
  view_.setResizeMode(QQuickView::SizeRootObjectToView);
  view_.resize(size);
  if (!properties.isEmpty())
    view_.setInitialProperties(properties);
  view_.setSource(sourceUrl(source));
  view_.show();
  view_.requestActivate();
}

ViewRig::ViewRig(QSize size) {
  view_.setResizeMode(QQuickView::SizeRootObjectToView);
  view_.resize(size);
  view_.show();
  view_.requestActivate();
}

bool ViewRig::ready() {
  for (const QQmlError& e : view_.errors())
    qWarning("%s", qPrintable(e.toString()));
  // The order matters: a failed load ends the chain at once instead of spending up to kPatience on
  // each wait.
  return view_.status() == QQuickView::Ready && view_.rootObject() && QTest::qWaitForWindowExposed(&view_, kPatience) &&
         QTest::qWaitForWindowActive(&view_, kPatience);
}

QQuickItem* ViewRig::item(const QString& key) { return shown(view_.contentItem(), key); }

QQuickItem* ViewRig::shown(QQuickItem* root, const QString& key) {
  if (!root)
    return nullptr;
  for (QQuickItem* child : root->childItems()) {
    // Skipping the child drops its whole subtree. That is needed for opacity, since the children
    // of a transparent item still report their own opacity.
    if (!child->isVisible() || child->opacity() <= 0)
      continue;
    if (child->objectName() == key)
      return child;
    if (QQuickItem* found = shown(child, key))
      return found;
  }
  return nullptr;
}

QQuickItem* ViewRig::visible(QQuickItem* root, const QString& key) {
  if (!root)
    return nullptr;
  if (root->objectName() == key && root->isVisible())
    return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = visible(child, key))
      return found;
  return nullptr;
}

QObject* ViewRig::object(const QString& key) { return view_.contentItem()->findChild<QObject*>(key); }

QString ViewRig::text(const QString& key) {
  QQuickItem* i = item(key);
  // The placeholder carries the key, so a failed text comparison says which item was absent.
  return i ? i->property("text").toString() : QStringLiteral("<%1 not shown>").arg(key);
}

bool ViewRig::opened(const QString& key) {
  QObject* popup = object(key);
  return popup && popup->property("opened").toBool();
}

int ViewRig::depth() {
  QObject* stack = object(QStringLiteral("nav-stack"));
  return stack ? stack->property("depth").toInt() : 0;
}

void ViewRig::pop() {
  QJSValue stack = view_.engine()->newQObject(object(QStringLiteral("nav-stack")));
  stack.property(QStringLiteral("pop")).callWithInstance(stack);
}

QQuickItem* ViewRig::settled(const QString& key) {
  QObject* stack = object(QStringLiteral("nav-stack"));
  QQuickItem* found = nullptr;
  // A place far outside the window, so the first look cannot count as a repeat.
  QPointF at(-1e9, -1e9);
  int still = 0;
  // Still means: at the same place over three looks in a row, with events run
  // between them (a page or a sheet that slides moves between two looks).
  const bool isStill = QTest::qWaitFor(
      [&] {
        found = nullptr;
        if (stack && stack->property("busy").toBool()) {
          still = 0;
          return false;
        }
        QQuickItem* i = item(key);
        if (!i || !i->isEnabled() || i->width() <= 0 || i->height() <= 0) {
          still = 0;
          return false;
        }
        const QPointF now = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        // The first look at a place gives 0, the second 1, the third 2, which ends the wait; a
        // move starts again at 0.
        still = now == at ? still + 1 : 0;
        at = now;
        found = i;
        if (still < 2) {
          QTest::qWait(20);
          return false;
        }
        return true;
      },
      kPatience);
  return isStill ? found : nullptr;
}

bool ViewRig::click(const QString& key) {
  QQuickItem* i = settled(key);
  if (!i)
    return false;
  QTest::mouseClick(&view_, Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
  return true;
}

bool ViewRig::type(const QString& key, const QString& text, bool enter) {
  if (!click(key))
    return false;
  // Puts the focus on the keyed item itself, so the select-all and the keystrokes below go there.
  if (QQuickItem* field = item(key))
    field->forceActiveFocus();
  QTest::keyClick(&view_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&view_, Qt::Key_Backspace);
  keys(text);
  if (enter)
    QTest::keyClick(&view_, Qt::Key_Return);
  return true;
}

void ViewRig::keys(const QString& text) {
  for (const QChar c : text)
    QTest::keyClick(&view_, c.toLatin1());
}

QString ViewRig::saveShot(const QString& name) {
  const QImage shot = view_.grabWindow();
  if (shot.isNull())
    return QStringLiteral("no picture of the window");
  // The grabbed image is in device pixels and the view's size is not: 800x1400 at a ratio of 2
  // must give 1600x2800.
  const QSize expected = view_.size() * view_.devicePixelRatio();
  if (shot.size() != expected)
    return QStringLiteral("a picture of %1x%2, not %3x%4")
        .arg(shot.width()).arg(shot.height()).arg(expected.width()).arg(expected.height());
  // Looking at each 7th pixel both ways keeps this quick: 800x1400 takes 115 x 200 = 23000
  // samples.
  QSet<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 7)
    for (int x = 0; x < shot.width(); x += 7)
      colours.insert(shot.pixel(x, y));
  if (colours.size() <= 50)
    return QStringLiteral("a blank window: %1 colours").arg(colours.size());
  const QString dir = buildDir() + QStringLiteral("/artefacts/screens");
  // mkpath() also succeeds when the folder is already there.
  if (!QDir().mkpath(dir) || !shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")))
    return QStringLiteral("could not save ") + name;
  return {};
}

}  // namespace test_support
