#pragma once

// One QML file in a window, offscreen, driven by mouse and keyboard as a user would:
// items are found by their key (objectName) among the shown items, clicks land in
// the middle of an item once it is shown, enabled and standing still, and no click
// lands while a page of the navigation stack ("nav-stack") slides in or out.
#include <QQuickItem>
#include <QQuickView>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace test_support {

class ViewRig {
public:
  // `source`: a file below the source folder ("tests/selling/TillHost.qml") or a URL
  // ("qrc:/qt/qml/Tillora/screens/InsightsScreen.qml"). `properties` are given to
  // the root object as it is made (required properties included).
  explicit ViewRig(const QString& source, QSize size = QSize(800, 1400), const QVariantMap& properties = {});
  // An empty window of that size, shown, for a caller that sets its source itself
  // (the app's start-up does).
  explicit ViewRig(QSize size);
  ViewRig(const ViewRig&) = delete;
  ViewRig& operator=(const ViewRig&) = delete;

  // The root was made without errors (they are printed) and the window is exposed
  // and active.
  bool ready();

  QQuickView& view() { return view_; }
  QQuickItem* root() { return view_.rootObject(); }

  // The shown item of that key; list rows and popups are found through the visual
  // tree (a row has no object parent). Hidden or fully transparent items and those
  // inside them count as not shown.
  QQuickItem* item(const QString& key);
  static QQuickItem* shown(QQuickItem* root, const QString& key);
  // The first visible item of that key at or below `root`, through the visual tree;
  // unlike shown(), it may be `root` itself and fully transparent items count.
  static QQuickItem* visible(QQuickItem* root, const QString& key);
  // Any object of that key below the window's content, shown or not (popups, dialogs).
  QObject* object(const QString& key);
  // The "text" of a shown item; "<key not shown>" when there is none.
  QString text(const QString& key);
  // The C++ controller of a shown screen (its "controller" property).
  template <typename T>
  T* controller(const QString& key) {
    QQuickItem* i = item(key);
    return i ? qobject_cast<T*>(i->property("controller").value<QObject*>()) : nullptr;
  }

  // A popup or sheet that has finished opening; one that is still there (also closing).
  bool opened(const QString& key);
  bool present(const QString& key) { return object(key) != nullptr; }

  // The navigation stack's depth, and closing its top page as its back button does.
  int depth();
  void pop();

  // Waits until the item of that key is shown, enabled and still, then clicks its
  // middle. False when it never became clickable.
  bool click(const QString& key);
  // Clicks a field, replaces its text with `text` by keystrokes, then Enter when asked.
  bool type(const QString& key, const QString& text, bool enter = false);
  // A picture of the window as shown, of the rig's size and not blank (more than a few colours),
  // kept as build/artefacts/screens/<name>.png; what went wrong, or an empty text.
  QString saveShot(const QString& name);
  // Keystrokes into whatever has the focus.
  void keys(const QString& text);

private:
  // Waits until nothing slides: the stack is not busy and the item stands still.
  QQuickItem* settled(const QString& key);

  QQuickView view_;
};

}  // namespace test_support
