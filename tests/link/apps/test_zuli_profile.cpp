// The shared profile file: what is written, in which order, what is read back,
// and a write that fails.
#include "link/apps/zuli_apps.h"
#include "link/apps/zuli_profile.h"
#include "link/apps/zuli_registry.h"
#include "link/zuli_run.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folder first and truncates an old file. A failed QVERIFY here records the
// failure but only leaves this helper; the calling test runs on.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

using Profile = QMap<QString, QString>;

}  // namespace

// Every test works on a real file below its own temporary APPDATA. The text to be written is
// checked through profileText with a fixed time; shareZuliProfile and loadZuliProfile are
// coroutines that touch the disk, so each call is run to its end with QCoro::waitFor before the
// file is looked at.
class TestZuliProfile : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // APPDATA is set anew for each test, so one that unsets or empties it leaves nothing behind for
  // the next.
  void init() {
    appData = std::make_unique<QTemporaryDir>();
    qputenv("APPDATA", appData->path().toUtf8());
    // Spelled out by hand and not taken from windowsFile(), so that theFileLocation has something
    // independent to compare with. The file and its TALVEX folder do not exist yet.
    file = appData->path() + "/TALVEX/profile.json";
    run = std::make_unique<ZuliRun>();
    ZuliRun::setCurrent(run.get());
  }
  void cleanup() {
    // The current run is a plain pointer to the object owned here; it must be cleared before that
    // object is destroyed.
    ZuliRun::setCurrent(nullptr);
    run.reset();
  }

  void theFileLocation() {
    QCOMPARE(zuli_link::windowsFile().value_or(QString()), file);
    // An unset APPDATA and an empty one must both give no path, or the profile would land in a
    // folder relative to the root or the working directory.
    qunsetenv("APPDATA");
    QVERIFY(!zuli_link::windowsFile());
    qputenv("APPDATA", "");
    QVERIFY(!zuli_link::windowsFile());
  }

  // Trimmed values, blank ones and unknown keys dropped, the fixed key order, "_at" and "_by" last.
  void whatIsWritten_data() {
    QTest::addColumn<Profile>("values");
    QTest::addColumn<QByteArray>("text");
    // "city" is an unknown key and "mobile" is blank, so both go. "name" comes before "business"
    // although the QMap hands out its keys alphabetically: the order is the writer's own.
    QTest::newRow("trimmed, dropped, ordered")
        << Profile{{"city", "Pune"}, {"business", "Sharma Kirana"}, {"mobile", ""}, {"name", "  Asha Rao "}}
        << QByteArray(R"({"name":"Asha Rao","business":"Sharma Kirana","_at":"1767225600000","_by":"business"})");
    QTest::newRow("every key in order")
        << Profile{{"facing", "East"}, {"bearing", "92"}, {"plot_b", "30"}, {"plot_l", "40"}, {"vehicle", "MH12 AB 1234"},
                   {"business", "B"}, {"mobile", "98"}, {"dob", "1990-01-02"}, {"name", "N"}}
        << QByteArray(R"({"name":"N","dob":"1990-01-02","mobile":"98","business":"B","vehicle":"MH12 AB 1234",)"
                      R"("plot_l":"40","plot_b":"30","bearing":"92","facing":"East","_at":"1767225600000","_by":"business"})");
    // With no value left the text is still a valid object holding the two stamps.
    QTest::newRow("all blank") << Profile{{"name", "   "}, {"business", ""}}
                               << QByteArray(R"({"_at":"1767225600000","_by":"business"})");
    // The caller's "5" and "astro" lose to the time passed in and this app's id, so a profile read
    // from another app can be passed on as it is.
    QTest::newRow("an old _at and _by are replaced")
        << Profile{{"_at", "5"}, {"_by", "astro"}, {"name", "N"}}
        << QByteArray(R"({"name":"N","_at":"1767225600000","_by":"business"})");
    QTest::newRow("text that needs escaping") << Profile{{"name", "Asha \"Didi\" \\ राव"}}
                                              << QByteArray("{\"name\":\"Asha \\\"Didi\\\" \\\\ राव\",\"_at\":\"1767225600000\",\"_by\":\"business\"}");
  }
  void whatIsWritten() {
    QFETCH(Profile, values);
    QFETCH(QByteArray, text);
    // Compared byte by byte, which checks key order and spacing too; a fixed time keeps the result
    // the same on each run.
    QCOMPARE(zuli_link::profileText(values, 1767225600000LL), text);
  }

  void aWriteReplacesTheFileAndCountsTheOtherApps() {
    write(file, "{\"name\":\"Old\",\"city\":\"Pune\"}");
    // Taken before the write, as the lower bound for the stamp in the file.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The result is the number of apps other than this one: the built-in table has 21, so 20.
    QCOMPARE(QCoro::waitFor(zuli_link::shareZuliProfile({{"business", "Sharma Kirana"}})),
             int(zuli_apps::builtInApps().size()) - 1);
    const QJsonObject written = QJsonDocument::fromJson(read(file)).object();
    // The old "name" and "city" are gone: sharing replaces the file and does not merge into it.
    // QJsonObject sorts its keys, so this says nothing about their order in the file.
    QCOMPARE(written.keys(), QStringList({"_at", "_by", "business"}));
    QVERIFY(written.value("_at").toString().toLongLong() >= before);
    QVERIFY(!read(file).startsWith("\xef\xbb\xbf"));
    // Nothing but the file is left in its folder.
    QCOMPARE(QDir(appData->path() + "/TALVEX").entryList(QDir::Files | QDir::Hidden), QStringList{"profile.json"});

    // With a registry of 5 apps: 4 others.
    QJsonArray apps;
    for (const char* id : {"business", "credit", "chat", "astro", "vaastu"})
      apps.append(QJsonObject{{"id", id}, {"name", id}});
    QVERIFY(zuli_registry::apply(QString::fromUtf8(QJsonDocument(QJsonObject{{"apps", apps}}).toJson())));
    QCOMPARE(QCoro::waitFor(zuli_link::shareZuliProfile({{"name", "N"}})), 4);
  }

  // Having no place for the file is not a failed write: the count of other apps comes back as
  // usual, and zero is kept for a write that was tried and failed.
  void withoutAppDataNothingIsWritten() {
    qunsetenv("APPDATA");
    QCOMPARE(QCoro::waitFor(zuli_link::shareZuliProfile({{"name", "N"}})), int(zuli_apps::builtInApps().size()) - 1);
    QVERIFY(QCoro::waitFor(zuli_link::loadZuliProfile()).isEmpty());
    QVERIFY(QDir(appData->path()).isEmpty());
  }

  void aFailedWriteGivesZeroAndKeepsTheOldFile() {
    write(file, "{\"name\":\"Old\"}");
    QFile::setPermissions(QFileInfo(file).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
    // Some users and systems may write in spite of the permissions. The two checks below run only
    // where the folder really became read-only.
    const bool readOnly = !QFileInfo(QFileInfo(file).absolutePath()).isWritable();
    if (readOnly) {
      QCOMPARE(QCoro::waitFor(zuli_link::shareZuliProfile({{"name", "New"}})), 0);
      QCOMPARE(read(file), QByteArray("{\"name\":\"Old\"}"));
    }
    // Write access must come back before the file can be removed and the temporary folder cleaned
    // up.
    QFile::setPermissions(QFileInfo(file).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A folder where the file should be: the write fails even for a user who may write anywhere.
    QVERIFY(QFile::remove(file));
    // Makes a folder named profile.json.
    QVERIFY(QDir().mkpath(file));
    QCOMPARE(QCoro::waitFor(zuli_link::shareZuliProfile({{"name", "New"}})), 0);
    // A file where the folder should be.
    QDir(appData->path() + "/TALVEX").removeRecursively();
    write(appData->path() + "/TALVEX", "x");
    QCOMPARE(QCoro::waitFor(zuli_link::shareZuliProfile({{"name", "New"}})), 0);
  }

  void whatIsRead_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Profile>("profile");
    // Reading is looser than writing: spaces stay, unknown keys are kept, and other JSON types
    // turn into their text, so 41 gives "41" and the list gives ["a"] in compact form.
    QTest::newRow("every key, untrimmed, extra keys as text")
        << QByteArray(R"({"name":" Asha ","age":41,"vip":true,"note":null,"tags":["a"],"_by":"astro"})")
        << Profile{{"name", " Asha "}, {"age", "41"}, {"vip", "true"}, {"note", "null"}, {"tags", "[\"a\"]"}, {"_by", "astro"}};
    QTest::newRow("a list") << QByteArray("[\"Asha\"]") << Profile{};
    QTest::newRow("not JSON") << QByteArray("name=Asha") << Profile{};
    QTest::newRow("empty") << QByteArray("") << Profile{};
    // One bad byte empties the whole profile; it is not swapped for a replacement character.
    QTest::newRow("not UTF-8") << QByteArray("{\"name\":\"\xff\"}") << Profile{};
    // Sizes around the limit: a profile of a few texts is far below it.
    const auto padded = [](qint64 size) {
      const QByteArray frame = R"({"name":"Asha","pad":""})";
      // The frame is 24 bytes long and the filler goes in before its last two, the closing quote
      // and brace. The text is thus exactly "size" bytes and "pad" holds size - 24 letters, as the
      // row at the limit expects.
      return QByteArray(frame).insert(frame.size() - 2, QByteArray(size - frame.size(), 'x'));
    };
    QTest::newRow("at the limit") << padded(zuli_link::kMaxProfileBytes)
                                  << Profile{{"name", "Asha"}, {"pad", QString(zuli_link::kMaxProfileBytes - 24, 'x')}};
    QTest::newRow("one byte past the limit") << padded(zuli_link::kMaxProfileBytes + 1) << Profile{};
  }
  void whatIsRead() {
    QFETCH(QByteArray, text);
    QFETCH(Profile, profile);
    write(file, text);
    QCOMPARE(QCoro::waitFor(zuli_link::loadZuliProfile()), profile);
  }

  void noFileReadsAsEmpty() { QVERIFY(QCoro::waitFor(zuli_link::loadZuliProfile()).isEmpty()); }

  void aWrittenProfileReadsBack() {
    QVERIFY(QCoro::waitFor(zuli_link::shareZuliProfile({{"name", "Asha"}, {"plot_l", "40"}})) > 0);
    const Profile back = QCoro::waitFor(zuli_link::loadZuliProfile());
    QCOMPARE(back.value("name"), QStringLiteral("Asha"));
    QCOMPARE(back.value("plot_l"), QStringLiteral("40"));
    QCOMPARE(back.value("_by"), QStringLiteral("business"));
    // The stamp comes back as text, in milliseconds, which has 13 digits for present dates.
    QVERIFY(back.value("_at").contains(QRegularExpression("^\\d{13}$")));
  }

private:
  std::unique_ptr<QTemporaryDir> appData;
  std::unique_ptr<ZuliRun> run;  // a fresh run: the built-in registry list
  QString file;
};

// No window is needed, only the event loop that QCoro::waitFor runs.
QTEST_GUILESS_MAIN(TestZuliProfile)
#include "test_zuli_profile.moc"
