#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where the update tells the user what happens: the apps button or the apps page.
// A message reaches the user only while its place is shown.
class ZuliUpdatePlace : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
  // The lasting message with its "Restart now" action; empty when none shows.
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  // The notice offers "Restart now" (a downloaded update), not a failed install's notice.
  Q_PROPERTY(bool canRestart READ canRestart NOTIFY noticeChanged)
  // The progress dialog of a user-started update.
  Q_PROPERTY(bool progressOpen READ progressOpen NOTIFY progressChanged)
  Q_PROPERTY(QString progressTitle READ progressTitle NOTIFY progressChanged)
  Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)  // -1 while unknown
public:
  explicit ZuliUpdatePlace(QObject* parent = nullptr) : QObject(parent) {}

  bool shown() const { return shown_; }
  void setShown(bool shown);
  QString notice() const { return notice_; }
  bool canRestart() const { return !package_.isEmpty(); }
  bool progressOpen() const { return progressOpen_; }
  QString progressTitle() const { return progressTitle_; }
  QString progressText() const;
  double progress() const { return progress_; }

  // A plain snack bar, while shown.
  void snack(const QString& text);
  // The lasting "Update downloaded" message; "Restart now" installs `package`.
  void offerRestart(const QString& package, qint64 build);
  // The lasting "Could not install the update." in place of the "Update downloaded" one.
  void installFailed();
  // The progress dialog, titled with the app's emoji and name.
  void openProgress(const QString& title);
  void setProgress(double fraction);
  void closeProgress();

  Q_INVOKABLE void restartNow();
  Q_INVOKABLE void dismissNotice();
  // The progress dialog's "Cancel": the download stops and leaves no package.
  Q_INVOKABLE void cancelProgress();

Q_SIGNALS:
  void shownChanged();
  void noticeChanged();
  void progressChanged();
  void cancelRequested();

private:
  bool shown_ = false;
  QString notice_;
  QString package_;
  qint64 build_ = 0;
  bool progressOpen_ = false;
  QString progressTitle_;
  double progress_ = -1;
};
