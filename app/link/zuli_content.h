#pragma once

#include "link/zuli_shared.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ZuliHttp;

// Content files that the backend publishes for this app under
// "/static/app-content/business/", listed in its "manifest.json" with size and version.
// Once per run the files newer than this build and than the copy on the device are
// downloaded into the content folder, each checked (exact size, UTF-8, JSON) before
// it replaces the old copy; their versions are kept under "zuli.content.versions".
namespace zuli_content {

// Raised by 1 after every download run that replaced at least one file.
ZuliVersion& zuliContentVersion();

// Starts this run's download on the first call; every caller gets that run's result,
// the number of files replaced.
QCoro::Task<int> refreshZuliContent();
// One download run through `client`.
QCoro::Task<int> refresh(ZuliHttp* client);

// The names to download, in the order the manifest text lists them; none when a "v"
// or "min_build" is present but not a number. An entry whose "v" has no whole part
// within 64 bits is left out.
std::optional<QStringList> zuliContentToFetch(const QByteArray& manifestText, const QMap<QString, qint64>& versions);
// The names under "files" in the order the text writes them (a JSON object forgets it).
QStringList fileOrder(const QByteArray& manifestText, const QJsonObject& files);
// Where the file `name` of the manifest goes inside `dir`; none when the name is
// empty, absolute, has a drive letter, or climbs out of the folder. Both "/" and "\"
// separate folders.
std::optional<QString> targetPath(const QString& dir, const QString& name);

// The content folder: the per-user application-data folder + "/zuli_content".
QString dir();
// The stored versions; empty when there are none or they cannot be read.
QMap<QString, qint64> versions();
QCoro::Task<bool> saveVersions(QMap<QString, qint64> versions);

}  // namespace zuli_content
