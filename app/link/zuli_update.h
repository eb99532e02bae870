#pragma once

#include "link/zuli_apps.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Preferences;

// An update offer of the registry: a newer build of a suite app and its package.
struct ZuliUpdate {
  ZuliApp app;
  qint64 build = 0;
  qint64 size = 0;      // the package's bytes; 0 when the registry gives none
  QString zip;          // the package's https address
  bool install = false;  // to install an app not on the device; never here
  QString sha256;       // the package's digest in lower-case hex; empty when not given

  bool isSelf() const { return app.id == QLatin1String("business"); }
};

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

namespace zuli_update {

// The number of updates on offer; the apps button shows it as its badge.
class UpdateCount : public QObject {
  Q_OBJECT
public:
  int value() const { return value_; }
  void set(int value);
Q_SIGNALS:
  void changed(int value);

private:
  int value_ = 0;
};
UpdateCount& zuliUpdateCount();

// The offer of one registry row for a device running `build`; none unless its "windows"
// object names a newer build and an https package address.
std::optional<ZuliUpdate> zuliOffer(const ZuliApp& app, qint64 build, const QStringList& abis, bool android,
                                    bool install = false);
QCoro::Task<std::optional<ZuliUpdate>> zuliSelfUpdate(bool force = false);
// Offers for the suite's other apps: none on this system.
QCoro::Task<QList<ZuliUpdate>> zuliOtherUpdates();

// The update folder: the per-user temporary folder + "/zuli_updates", created when missing.
QString dir();
// The package's file name, chosen by the app: "business-" + build + ".zip".
QString packageName(const ZuliUpdate& update);

// A download's outcome: the package file, or the reason it failed.
struct Download {
  QString file;
  QString error;
  bool ok() const { return error.isEmpty(); }
};
// The limits of one package download. The whole may take as long as the package needs
// on a slow but real line, 256 kbit/s (a weak mobile-data link), plus five minutes:
// a 60 MiB package gets 37 minutes, and a server that trickles bytes to stay under the
// stall limit is cut off.
struct DownloadLimits {
  int headersMs = 30000;                       // the status line and headers
  int stallMs = 60000;                         // the longest gap between two pieces
  qint64 lineBytesPerSecond = 32 * 1024;       // the slow line the overall limit allows for
  qint64 graceMs = 5 * 60 * 1000;              // added to the time the line needs
  qint64 maxBytes = 512LL * 1024 * 1024;       // the largest package taken, announced or not
  qint64 overallMs(qint64 bytes) const { return graceMs + bytes * 1000 / qMax<qint64>(1, lineBytesPerSecond); }
};
// Downloads the package into the update folder; `onProgress` gets the fraction done.
QCoro::Task<Download> download(ZuliUpdate update, std::function<void(double)> onProgress = {},
                               DownloadLimits limits = DownloadLimits{});
// Stops the running download of `update`'s package, if any; it fails with "cancelled".
void cancelDownload(const ZuliUpdate& update);

// The build setting that names the publisher's signing certificate (its thumbprint);
// empty when the build names none, and the installed program's signer is trusted.
void setTrustedSigner(const QString& thumbprint);
QString trustedSigner();

// The install script's text; `signer` is the trusted signer's thumbprint or empty.
QString zuliApplyScript(const QString& dest, const QString& exe, qint64 pid, bool restart, const QString& work,
                        const QString& zip, const QString& signer);
// A PowerShell single-quoted literal of `text` that stays one literal whatever it holds.
QString psLiteral(const QString& text);
// Writes and starts the install script; with `restart` the app then ends. False when
// the script could not be written or started (installing is not available here).
QCoro::Task<bool> applyWindows(QString package, qint64 build, bool restart);
// Installs `package` when the app ends; replaces an earlier hook.
void installOnExit(const QString& package, qint64 build);
// Installs a package downloaded in an earlier run; true when the install started.
QCoro::Task<bool> pendingWindows(QPointer<ZuliUpdatePlace> place, Preferences* prefs);
// The once-per-run check after the apps button's first frame.
QCoro::Task<> zuliCheckForUpdates(QPointer<ZuliUpdatePlace> place);
// The update the user starts from the apps page.
QCoro::Task<bool> runZuliUpdate(QPointer<ZuliUpdatePlace> place, ZuliUpdate update);
// The build's date in India time, "DD-MM-YYYY".
QString zuliBuildDate(qint64 build);

// Tests: the time limits (0 keeps the real ones), the exit hook, a fresh run.
void setLimitsForTests(int headersMs, int stallMs, int pauseMs);
bool runExitHookForTests();
void resetForTests();

}  // namespace zuli_update
