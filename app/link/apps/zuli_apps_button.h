#pragma once

#include "link/update/zuli_update.h"
#include "ui/first_frame.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// The apps button of the home's app bar: its badge counts the updates on offer, and
// after its first frame it starts the once-per-run update check, whose messages
// ("Update downloaded" with "Restart now") show while the button lives.
class ZuliAppsButtonState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(QString tip READ tip NOTIFY countChanged)
  Q_PROPERTY(ZuliUpdatePlace* place READ place CONSTANT)
  Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
public:
  explicit ZuliAppsButtonState(QObject* parent = nullptr);

  int count() const;
  // "TALVEX apps", with " · Update available" while an update is on offer.
  QString tip() const;
  ZuliUpdatePlace* place() { return &place_; }
  QQuickItem* view() const { return firstFrame_.item(); }
  void setView(QQuickItem* view);

Q_SIGNALS:
  void countChanged();
  void viewChanged();

private:
  ZuliUpdatePlace place_;
  // The once-per-run update check, after the button's first frame.
  FirstFrame firstFrame_{[this] { auto run = zuli_update::zuliCheckForUpdates(QPointer<ZuliUpdatePlace>(&place_)); }};
};
