#pragma once

#include <QByteArray>
#include <QIODevice>

class QNetworkReply;

// Pieces shared by every HTTP client of the app (the backend client and the suite link's).
namespace transfer {

// A request body that can be rewound only before its first byte is read. Qt's
// HTTP client silently re-sends a request whose connection drops before the
// answer; the backend may already have acted on a POST, so it must not go out twice.
class OnceBody final : public QIODevice {
public:
  OnceBody(QByteArray data, QObject* parent);
  bool isSequential() const override { return true; }
  qint64 size() const override { return data_.size(); }
  qint64 bytesAvailable() const override { return data_.size() - pos_; }
  bool atEnd() const override { return pos_ >= data_.size(); }
  bool reset() override { return !touched_; }
  bool seek(qint64 pos) override { return pos == 0 && !touched_; }

protected:
  qint64 readData(char* out, qint64 max) override;
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QByteArray data_;
  qint64 pos_ = 0;
  bool touched_ = false;
};

// True when a finished reply carries no answer: no status, or a failure below HTTP
// (connection, TLS, time-out, a dropped or broken-off transfer, a refused re-send),
// even after a status line.
bool noAnswer(const QNetworkReply* reply);

// Aborts a reply that is still under way. A reply that has met an error is already
// ending by itself (its end arrives as a separate event): aborting it then would
// report a second error, which Qt refuses with a warning.
void stop(QNetworkReply* reply);

}  // namespace transfer
