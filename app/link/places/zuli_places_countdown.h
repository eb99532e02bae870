#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Clock;
class PeriodicTimer;

// The state of a countdown: its text now, drawn again every 30 seconds while it
// lives; the timer stops with it.
class ZuliPlacesCountdownState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString until READ until WRITE setUntil NOTIFY changed)
  Q_PROPERTY(QString after READ after WRITE setAfter NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
public:
  // Runs on the clock of the process-wide placements, else the system's.
  explicit ZuliPlacesCountdownState(QObject* parent = nullptr);
  ZuliPlacesCountdownState(Clock* clock, QObject* parent);
  ~ZuliPlacesCountdownState() override;

  QString until() const { return until_; }
  void setUntil(const QString& until);
  QString after() const { return after_; }
  void setAfter(const QString& after);
  QString text() const;

Q_SIGNALS:
  void changed();

private:
  Clock* clock_;
  std::unique_ptr<PeriodicTimer> timer_;
  QString until_, after_;
};
