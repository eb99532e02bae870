#include "link/apps/zuli_profile.h"

#include "base/json_writer.h"
#include "link/apps/zuli_apps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringDecoder>

namespace zuli_link {

const QStringList& profileKeys() {
  static const QStringList keys{QStringLiteral("name"),    QStringLiteral("dob"),     QStringLiteral("mobile"),
                                QStringLiteral("business"), QStringLiteral("vehicle"), QStringLiteral("plot_l"),
                                QStringLiteral("plot_b"),  QStringLiteral("bearing"), QStringLiteral("facing")};
  return keys;
}

std::optional<QString> windowsFile() {
  // An empty value counts as none: the file would land at the root of the disk.
  if (qEnvironmentVariableIsEmpty("APPDATA"))
    return std::nullopt;
  return QDir::cleanPath(qEnvironmentVariable("APPDATA") + QStringLiteral("/TALVEX/profile.json"));
}

QCoro::Task<QMap<QString, QString>> loadZuliProfile() {
  QMap<QString, QString> profile;
  const auto path = windowsFile();
  if (!path)
    co_return profile;
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly))
    co_return profile;
  // Read no further than the limit: one byte more proves the file too large.
  const QByteArray bytes = file.read(kMaxProfileBytes + 1);
  if (bytes.size() > kMaxProfileBytes)
    co_return profile;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError() || text.isEmpty())
    co_return profile;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isObject())
    co_return profile;
  const QJsonObject object = doc.object();
  for (auto it = object.begin(); it != object.end(); ++it)
    profile.insert(it.key(), zuli_apps::text(it.value()));
  co_return profile;
}

QByteArray profileText(const QMap<QString, QString>& values, qint64 atMs) {
  OrderedJsonObject out;
  for (const QString& key : profileKeys()) {
    const QString value = values.value(key).trimmed();
    if (!value.isEmpty())
      out.add(key, QJsonValue(value));
  }
  out.add("_at", QJsonValue(QString::number(atMs)));
  out.add("_by", QJsonValue(QStringLiteral("business")));
  return out.toJson();
}

QCoro::Task<int> shareZuliProfile(QMap<QString, QString> values) {
  const QByteArray text = profileText(values, QDateTime::currentMSecsSinceEpoch());
  if (const auto path = windowsFile()) {
    // A temporary file beside it, then one rename: another suite app reading at the
    // same moment sees the old file or the new one, never half of one.
    if (!QDir().mkpath(QFileInfo(*path).absolutePath()))
      co_return 0;
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
      co_return 0;
  }
  co_return int(zuli_apps::appsInUse().size()) - 1;
}

}  // namespace zuli_link
