#pragma once

// The help button and page in a window, found and clicked by their keys.
#include "support/test_support.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

class HelpView {
public:
  explicit HelpView(QSize size = QSize(480, 900)) {
    view_.setResizeMode(QQuickView::SizeRootObjectToView);
    view_.resize(size);
    view_.setSource(QUrl::fromLocalFile(test_support::sourceDir() + QStringLiteral("/tests/link/HelpHost.qml")));
    view_.show();
  }
  bool ready() { return view_.status() == QQuickView::Ready && QTest::qWaitForWindowExposed(&view_); }
  QQuickView& window() { return view_; }

  // A shown item by key, also among items a Repeater, a list or a popup made.
  QQuickItem* item(const QString& key) { return shown(view_.contentItem(), key); }
  QString text(const QString& key) {
    QQuickItem* i = item(key);
    return i ? i->property("text").toString() : QStringLiteral("<%1 not shown>").arg(key);
  }
  QObject* stack() { return view_.contentItem()->findChild<QObject*>(QStringLiteral("nav-stack")); }

  // Clicks the middle of a shown, enabled item once it has come to rest.
  bool click(const QString& key) {
    QQuickItem* i = nullptr;
    QPointF at(-1, -1);
    bool still = false;
    // Waits for the item to stop moving: pages slide in and rows above it may still load.
    for (int n = 0; n < 250 && !still; ++n) {
      i = item(key);
      if (i && i->isEnabled() && !stack()->property("busy").toBool()) {
        const QPointF now = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        still = now == at;
        at = now;
      }
      if (!still)
        QTest::qWait(20);
    }
    if (!still)
      return false;
    QTest::mouseClick(&view_, Qt::LeftButton, {}, at.toPoint());
    return true;
  }
  // Types ASCII text into a text field: focus by click, then the keys.
  bool type(const QString& key, const QString& text) {
    if (!click(key))
      return false;
    for (const QChar c : text)
      QTest::keyClick(&view_, c.toLatin1());
    return true;
  }

private:
  static QQuickItem* shown(QQuickItem* root, const QString& key) {
    for (QQuickItem* child : root->childItems()) {
      if (!child->isVisible())
        continue;
      if (child->objectName() == key)
        return child;
      if (QQuickItem* found = shown(child, key))
        return found;
    }
    return nullptr;
  }

  QQuickView view_;
};
