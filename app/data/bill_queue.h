#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class Preferences;

// Every sale is kept on the device first, then posted.
class BillQueue : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made once by the app")
public:
  explicit BillQueue(Preferences* prefs, QObject* parent = nullptr);

  // Restores the queued bills from the device.
  QCoro::Task<> load();

Q_SIGNALS:
  void changed();

private:
  Preferences* prefs_;
};
