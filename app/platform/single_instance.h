#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running copy of the app per user. The first start holds a lock file in the
// per-user data folder and listens for later starts; a later start asks the
// running copy to come to the front and then ends.
class SingleInstance : public QObject {
  Q_OBJECT
public:
  explicit SingleInstance(QString folder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when no other copy runs: the lock is held from now on and later starts
  // are heard. False when another copy runs; it has then been asked to come to
  // the front (when it could be reached).
  bool claim();
  // Gives the claim up: a later start runs on its own.
  void release();

  // Where later starts knock: a socket in the data folder, or a name derived
  // from that folder when its path is too long for a socket.
  QString serverName() const;

Q_SIGNALS:
  // A later start asked this copy to come to the front.
  void raiseRequested();

private:
  void listen();
  bool knock() const;

  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};
