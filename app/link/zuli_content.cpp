/*
 * Brings published JSON files into the content folder and remembers their versions.
 * refreshZuliContent starts one shared run, whose count runOnce hands to those who wait. In
 * refresh, an unusable manifest ends the run with 0; otherwise zuliContentToFetch picks the names
 * and the files are taken one after another, each checked, written and then recorded. A file that
 * fails is skipped and the next one follows.
 */
#include "link/zuli_content.h"

#include "link/apps/zuli_apps.h"
#include "link/zuli_build.h"
#include "link/zuli_hookup.h"
#include "link/zuli_http.h"
#include "link/zuli_run.h"
#include "link/zuli_shared.h"
#include "platform/preferences.h"
#include "base/json_scan.h"
#include "base/json_text.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cmath>

namespace zuli_content {

namespace {

const QString kVersions = QStringLiteral("zuli.content.versions");
const QString kFolder = QStringLiteral("/static/app-content/business/");
constexpr int kManifestLimitMs = 20000;
constexpr int kFileLimitMs = 90000;

// Returned by reference, so that refreshZuliContent can put the run into the empty slot.
std::shared_ptr<ZuliShared<int>>& thisRun() { return ZuliRun::current().content; }

// A number of the manifest: 0 when missing, none when present but not a number.
std::optional<double> numberOr0(const QJsonObject& entry, const char* key) {
  const QJsonValue v = entry.value(QLatin1String(key));
  if (v.isUndefined())
    return 0.0;
  return json_text::finite(v);
}

// The name of an object member as written ("name": value), read as JSON reads it.
QString memberName(const QByteArray& member) {
  if (!member.startsWith('"'))
    return QString();
  // A backslash takes the next character with it, so an escaped quote does not end the name. A
  // name without its closing quote fails to parse below and comes out empty.
  qsizetype end = 1;
  while (end < member.size() && member[end] != '"')
    end += member[end] == '\\' ? 2 : 1;
  // The array makes the bare string a whole document, and the parser resolves its escapes.
  const QJsonDocument key = QJsonDocument::fromJson('[' + member.left(end + 1) + ']');
  return key.array().at(0).toString();
}

// Strict UTF-8: a malformed sequence gives none.
std::optional<QString> utf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError())
    return std::nullopt;
  return text;
}

// Any JSON value, scalars included, proves the file whole.
bool isJson(const QString& text) {
  QJsonParseError error;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArrayLiteral("[") + text.toUtf8() + QByteArrayLiteral("\n]"), &error);
  // The text is parsed as the content of an array, which lets scalars through. Exactly one element
  // is required: empty text gives none and "1, 2" gives two, so both are refused.
  return error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1;
}

// The target's folder exists and, with every link resolved, lies inside the content folder.
bool folderInside(const QString& root, const QString& target) {
  const QString parent = QFileInfo(target).absolutePath();
  // The folder is made first, because canonicalFilePath is empty for a path that does not exist.
  if (!QDir().mkpath(parent))
    return false;
  const QString base = QFileInfo(root).canonicalFilePath();
  const QString real = QFileInfo(parent).canonicalFilePath();
  // The added slash keeps a sibling such as "zuli_content2" from counting as inside
  // "zuli_content".
  return !base.isEmpty() && (real == base || real.startsWith(base + QLatin1Char('/')));
}

// Replaces the file at `target` in one step: the old copy stays until the new one is whole.
bool replace(const QString& target, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and renames it on commit; leaving without a commit
  // discards it and keeps the old copy.
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  if (file.write(bytes) != bytes.size())
    return false;
  return file.commit();
}

// Takes the pointer by value, so the shared result lives as long as this coroutine, which nobody
// awaits.
QCoro::Task<int> runOnce(std::shared_ptr<ZuliShared<int>> run) {
  const int count = co_await refresh(zuli_http::current());
  run->finish(count);
  co_return count;
}

}  // namespace

void ContentVersion::raise() {
  ++value_;
  Q_EMIT changed(value_);
}

ContentVersion& zuliContentVersion() {
  static ContentVersion version;
  return version;
}

QStringList fileOrder(const QByteArray& manifestText, const QJsonObject& files) {
  QStringList order;
  const auto filesText = json_scan::member(manifestText, QByteArrayLiteral("\"files\""));
  const auto members = filesText ? json_scan::split(*filesText, '{') : std::nullopt;
  for (const QByteArray& member : members.value_or(QList<QByteArray>())) {
    const QString name = memberName(member);
    // A name written twice keeps its first position, and a name the parsed object does not have is
    // left out.
    if (files.contains(name) && !order.contains(name))
      order.append(name);
  }
  // Whatever the scan could not place keeps the object's order after the rest.
  for (auto it = files.begin(); it != files.end(); ++it)
    if (!order.contains(it.key()))
      order.append(it.key());
  return order;
}

std::optional<QStringList> zuliContentToFetch(const QByteArray& manifestText, const QMap<QString, qint64>& versions) {
  QStringList names;
  const QJsonValue files = QJsonDocument::fromJson(manifestText).object().value(QLatin1String("files"));
  if (!files.isObject())
    return names;
  const QJsonObject entries = files.toObject();
  for (const QString& name : fileOrder(manifestText, entries)) {
    const QJsonValue value = entries.value(name);
    if (!value.isObject())
      continue;
    const QJsonObject entry = value.toObject();
    const auto v = numberOr0(entry, "v");
    const auto minBuild = numberOr0(entry, "min_build");
    // A single bad number gives up the whole manifest, while an entry that is not an object is
    // only passed over.
    if (!v || !minBuild)
      return std::nullopt;
    // The version is stored as a whole number: one that has none is no version.
    if (entry.contains(QLatin1String("v")) && !json_text::whole(entry.value(QLatin1String("v"))))
      continue;
    // With build 491549 and a stored version of 491580, a "v" of 491600 is fetched if "min_build"
    // is at most 491549. A "v" of 491500 is not, even with no stored copy, because it is not above
    // the build. A missing "v" counts as 0 and never passes.
    if (*v > zuliBuild && *v > double(versions.value(name, 0)) && zuliBuild >= *minBuild)
      names.append(name);
  }
  return names;
}

// Works on the text alone and does not look at the disk; links are dealt with by folderInside
// before the write.
std::optional<QString> targetPath(const QString& dir, const QString& name) {
  if (name.isEmpty() || name.contains(QChar(0)) || name.contains(QLatin1Char(':')) ||
      name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
    return std::nullopt;
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  QStringList kept;
  for (const QString& part : name.split(separators)) {
    if (part.isEmpty() || part == QLatin1String("."))
      continue;
    // Takes back the last kept folder: "a/../b.json" becomes "b.json", while "a/../../b.json" has
    // nothing left to take back and gives none.
    if (part == QLatin1String("..")) {
      if (kept.isEmpty())
        return std::nullopt;  // climbs out of the folder
      kept.removeLast();
      continue;
    }
    kept.append(part);
  }
  // Names such as "." or "a/.." stand for the folder itself, not for a file in it.
  if (kept.isEmpty())
    return std::nullopt;
  return QDir::cleanPath(dir) + QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

QString dir() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/zuli_content");
}

QMap<QString, qint64> versions() {
  QMap<QString, qint64> out;
  Preferences* prefs = zuli_hookup::prefs();
  const auto text = prefs ? prefs->getString(kVersions) : std::nullopt;
  if (!text)
    return out;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject())
    return {};
  const QJsonObject stored = doc.object();
  for (auto it = stored.begin(); it != stored.end(); ++it) {
    const std::optional<qint64> version = json_text::whole(it.value());
    // One version that is not whole empties the map. Each file then counts as version 0, so
    // whatever is newer than the build is downloaded again.
    if (!version)
      return {};
    out.insert(it.key(), *version);
  }
  return out;
}

// The map is taken by value, so the coroutine has its own copy while the caller goes on.
QCoro::Task<bool> saveVersions(QMap<QString, qint64> versions) {
  Preferences* prefs = zuli_hookup::prefs();
  if (!prefs)
    co_return false;
  QJsonObject object;
  for (auto it = versions.cbegin(); it != versions.cend(); ++it)
    object.insert(it.key(), it.value());
  co_return co_await prefs->set(kVersions, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QCoro::Task<int> refresh(ZuliHttp* client) {
  if (!client)
    co_return 0;
  // The minute in the query gives the manifest a new address each minute, so an HTTP cache does
  // not answer with a copy from an earlier one.
  const qint64 minutes = QDateTime::currentSecsSinceEpoch() / 60;
  const auto answer =
      co_await client->get(kFolder + QStringLiteral("manifest.json?t=") + QString::number(minutes), kManifestLimitMs);
  if (!answer || answer->status != 200)
    co_return 0;
  const auto text = utf8(answer->body);
  const QJsonDocument doc = text ? QJsonDocument::fromJson(text->toUtf8()) : QJsonDocument();
  if (!doc.isObject())
    co_return 0;
  const QJsonObject manifest = doc.object();
  // Kept up to date through the loop, because each save writes the whole map and not just one
  // entry.
  QMap<QString, qint64> stored = versions();
  const QString folder = dir();
  const auto names = zuliContentToFetch(text->toUtf8(), stored);
  if (!names)
    co_return 0;

  const QJsonObject files = manifest.value(QLatin1String("files")).toObject();
  int count = 0;
  for (const QString& name : *names) {
    const QJsonObject entry = files.value(name).toObject();
    const auto target = targetPath(folder, name);
    if (!target)
      continue;
    const std::optional<qint64> bytes = json_text::whole(entry.value(QLatin1String("bytes")));
    if (!bytes || *bytes < 0)
      continue;
    // The body is cut off as soon as it passes its announced size.
    const auto file =
        co_await client->get(kFolder + zuli_apps::text(entry.value(QLatin1String("path"))), kFileLimitMs, *bytes);
    // The limit stops only a longer body; the comparison also refuses one that broke off early.
    if (!file || file->status != 200 || qint64(file->body.size()) != *bytes)
      continue;
    const auto body = utf8(file->body);
    if (!body || !isJson(*body))
      continue;
    // The decoded text is what is kept: a byte-order mark is not part of it.
    if (!folderInside(folder, *target) || !replace(*target, body->toUtf8()))
      continue;
    // The version goes up only once the new copy is in place.
    stored.insert(name, json_text::whole(entry.value(QLatin1String("v"))).value_or(0));
    // Saved after each file, so a run that is cut short keeps the versions it has recorded. If the
    // save fails, the new file stays in place but is not counted.
    if (!co_await saveVersions(stored))
      continue;
    ++count;
  }
  // Raised once after the loop, so listeners reload once however many files were replaced.
  if (count > 0)
    zuliContentVersion().raise();
  co_return count;
}

QCoro::Task<int> refreshZuliContent() {
  if (!thisRun()) {
    // The slot is filled before runOnce starts, so a call that comes during the download finds it
    // and only waits. Nothing here empties it afterwards, so later calls get the same count
    // without a new download.
    thisRun() = std::make_shared<ZuliShared<int>>();
    auto run = runOnce(thisRun());  // runs on by itself
  }
  co_return co_await zuliWait(thisRun());
}

}  // namespace zuli_content
