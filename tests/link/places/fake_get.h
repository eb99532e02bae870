#pragma once

#include "link/places/zuli_places.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>

// The suite link's GET for tests: records every path and gives the body set for
// it; while `hold` is set, answers wait until release().
class FakeGet : public QObject {
  Q_OBJECT
public:
  // The answer to every request: the body of a 200, or none (no answer or another status).
  std::optional<QByteArray> body;
  bool hold = false;
  QStringList asked;
  int waiting = 0;

  ZuliGet get() {
    return [this](QString path, int) -> QCoro::Task<std::optional<QByteArray>> {
      asked.append(path);
      if (hold) {
        ++waiting;
        co_await qCoro(this, &FakeGet::released);
        --waiting;
      }
      co_return body;
    };
  }
  void release() { Q_EMIT released(); }

Q_SIGNALS:
  void released();
};
