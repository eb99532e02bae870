#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The small personal profile that the TALVEX apps of one user share: one JSON file,
// "TALVEX/profile.json" in the user's roaming application-data folder ("APPDATA").
namespace zuli_link {

// The nine profile keys, in the order the file holds them.
const QStringList& profileKeys();

// The profile file; none when the environment has no "APPDATA".
std::optional<QString> windowsFile();

// The profile as stored, every key with its value as text (not trimmed); empty when
// there is no file or it cannot be read as a JSON object.
QCoro::Task<QMap<QString, QString>> loadZuliProfile();
// A profile holds a few short texts; a larger file is read as damaged (empty).
inline constexpr qint64 kMaxProfileBytes = 1024 * 1024;

// Writes the profile made of the nine keys of `values` that are not blank (trimmed),
// then "_at" (now, in ms since 1970) and "_by" ("business"); other keys are dropped.
// The file is replaced in one step, so a reader never sees half of it. Gives the
// number of other suite apps, or 0 when the write failed.
QCoro::Task<int> shareZuliProfile(QMap<QString, QString> values);

// The file's text for `values` written at `atMs`.
QByteArray profileText(const QMap<QString, QString>& values, qint64 atMs);

}  // namespace zuli_link
