#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {

const QByteArray kRaise = "raise\n";
// A copy that holds the lock may still be setting up its listener.
constexpr int kKnocks = 25;
constexpr int kKnockWaitMs = 200;

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() const {
  const QString path = QDir(folder_).absoluteFilePath(QStringLiteral("running.sock"));
#ifdef Q_OS_UNIX
  // A socket path must fit sockaddr_un (108 bytes with its terminator).
  if (QFile::encodeName(path).size() < 100)
    return path;
#endif
  const QByteArray hash = QCryptographicHash::hash(QDir(folder_).absolutePath().toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("tillora-") + QString::fromLatin1(hash.toHex().left(24));
}

void SingleInstance::release() {
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  lock_.reset();
}

bool SingleInstance::claim() {
  QDir().mkpath(folder_);
  lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(QStringLiteral("running.lock")));
  // Held for the whole run: never stale by age, only when its process is gone.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    listen();
    return true;
  }
  lock_.reset();
  knock();
  return false;
}

void SingleInstance::listen() {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left by a copy that was killed is ours to replace: we hold the lock.
  QLocalServer::removeServer(serverName());
  if (!server_->listen(serverName()))
    return;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        while (socket->canReadLine())
          if (socket->readLine() == kRaise)
            Q_EMIT raiseRequested();
      });
    }
  });
}

bool SingleInstance::knock() const {
  for (int i = 0; i < kKnocks; ++i) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (socket.waitForConnected(kKnockWaitMs)) {
      socket.write(kRaise);
      const bool sent = socket.waitForBytesWritten(2000);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
      return sent;
    }
    QThread::msleep(kKnockWaitMs);
  }
  return false;
}
