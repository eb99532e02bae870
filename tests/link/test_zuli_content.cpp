// The content download: which files are fetched, where they go, and the checks a
// file passes before it replaces the copy on the device.
#include "link/zuli_build.h"
#include "link/zuli_rig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Ends with a slash, so a file's path can be appended directly and cut off again by length.
const QString kFolder = QStringLiteral("/static/app-content/business/");

// `v` is a double because JSON numbers are. To be fetched, an entry needs a `v` above zuliBuild,
// and `bytes` must equal the size of the body as sent.
QJsonObject entry(double v, const char* path, qint64 bytes = 0) {
  return QJsonObject{{"v", v}, {"path", path}, {"bytes", bytes}};
}

// The marker keeps a missing file apart from an empty one, and it is not valid JSON, so it cannot
// be mistaken for stored content.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the parent folder first, because init() removes the content folder before each test. The
// file is closed on return, so the code under test sees all the bytes.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

// Runs the download code against the rig's backend and then looks at four things: the files on
// disk, the stored versions, the change signal and the backend's request log.
class TestZuliContent : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    QVERIFY(home.isValid());
    // Has to come before dir() is used: the content folder should lie under the temporary home, so
    // that the removal on the next line does not reach the user's own data.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QDir(zuli_content::dir()).removeRecursively();
    // A new rig brings an empty request log and a run not yet made, so the result remembered from
    // one test is not handed to the next.
    rig = std::make_unique<ZuliRig>();
  }
  void cleanup() { rig.reset(); }

  // A file is wanted when its `v` is above both the build and the stored version, and its
  // `min_build`, if given, is not above the build. The rows test each limit at the last value on
  // either side.
  void whatIsFetched_data() {
    QTest::addColumn<QJsonObject>("file");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("v equals the build") << QJsonObject{{"v", zuliBuild}} << 0LL << false;
    QTest::newRow("v one above the build") << QJsonObject{{"v", zuliBuild + 1}} << 0LL << true;
    // Versions are compared with their fraction. Cut to a whole number first, this one would equal
    // the build and be left out.
    QTest::newRow("v a fraction above") << QJsonObject{{"v", zuliBuild + 0.5}} << 0LL << true;
    QTest::newRow("no v") << QJsonObject{} << 0LL << false;
    QTest::newRow("min_build above this build") << QJsonObject{{"v", zuliBuild + 5}, {"min_build", zuliBuild + 1}} << 0LL << false;
    QTest::newRow("min_build this build") << QJsonObject{{"v", zuliBuild + 5}, {"min_build", zuliBuild}} << 0LL << true;
    QTest::newRow("stored equal") << QJsonObject{{"v", zuliBuild + 5}} << qint64(zuliBuild + 5) << false;
    QTest::newRow("stored lower") << QJsonObject{{"v", zuliBuild + 5}} << qint64(zuliBuild + 4) << true;
    // A version with no whole part in 64 bits would be stored as another number.
    QTest::newRow("v 1e300") << QJsonObject{{"v", 1e300}} << 0LL << false;
    // 2^63 is one more than the largest qint64.
    QTest::newRow("v 2^63") << QJsonObject{{"v", 9223372036854775808.0}} << 0LL << false;
    // This is 2^63 - 1024, the largest double below 2^63, so it still fits and is accepted.
    QTest::newRow("v just below 2^63") << QJsonObject{{"v", 9223372036854774784.0}} << 0LL << true;
  }
  void whatIsFetched() {
    QFETCH(QJsonObject, file);
    QFETCH(qint64, stored);
    QFETCH(bool, fetched);
    // "skip.json" has a number where an object belongs. It is in every row to show that such an
    // entry is passed over without failing the choice.
    const QJsonObject manifest{{"files", QJsonObject{{"a.json", file}, {"skip.json", 3}}}};
    QMap<QString, qint64> versions;
    // A stored 0 in the table means no entry in the map, not an entry of 0.
    if (stored)
      versions.insert("a.json", stored);
    const auto names = zuli_content::zuliContentToFetch(QJsonDocument(manifest).toJson(), versions);
    QVERIFY(names);
    QCOMPARE(*names, fetched ? QStringList{"a.json"} : QStringList{});
  }

  void aMalformedNumberFailsTheWholeChoice() {
    for (const char* key : {"v", "min_build"}) {
      // In the "v" round the later pair replaces the good number with a text; in the "min_build"
      // round `v` stays good. Either way there is no result at all, which differs from an empty
      // list.
      const QJsonObject manifest{{"files", QJsonObject{{"a.json", QJsonObject{{"v", zuliBuild + 1}, {key, "491600"}}}}}};
      QVERIFY(!zuli_content::zuliContentToFetch(QJsonDocument(manifest).toJson(), {}));
    }
    // An empty array under "files" counts as no files: there is a result, and it is empty.
    QCOMPARE(*zuli_content::zuliContentToFetch(QJsonDocument(QJsonObject{{"files", QJsonArray{}}}).toJson(), {}), QStringList());
  }

  // Backslashes count as separators on every platform, and dots are resolved before the name is
  // judged, so a name is refused for where it ends up and not for containing "..".
  void targetPaths_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");  // below the folder; empty: refused
    QTest::newRow("plain") << "a.json" << "a.json";
    QTest::newRow("sub-folder with a backslash") << "sub\\x.json" << "sub/x.json";
    QTest::newRow("sub-folder with a slash") << "sub/x.json" << "sub/x.json";
    // "./" drops out and "b/.." cancels, which leaves a/c.json.
    QTest::newRow("dots that stay inside") << "a/./b/../c.json" << "a/c.json";
    QTest::newRow("climbs out with a backslash") << "..\\x.json" << "";
    QTest::newRow("climbs out with a slash") << "../x.json" << "";
    // The first ".." only cancels "a"; the second one climbs above the folder.
    QTest::newRow("climbs out further down") << "a/../../x.json" << "";
    QTest::newRow("absolute") << "/etc/passwd" << "";
    QTest::newRow("absolute with a backslash") << "\\x.json" << "";
    QTest::newRow("network share") << "\\\\server\\share\\x.json" << "";
    QTest::newRow("drive letter") << "C:\\x.json" << "";
    // Without a slash after the colon, Windows takes this as relative to the current folder of
    // drive C, so looking for a leading slash would not catch it.
    QTest::newRow("drive-relative") << "c:x.json" << "";
    QTest::newRow("empty") << "" << "";
    // Resolves to the content folder itself, which is no place for a file.
    QTest::newRow("only dots") << "./." << "";
  }
  void targetPaths() {
    QFETCH(QString, name);
    QFETCH(QString, target);
    const auto path = zuli_content::targetPath(QStringLiteral("/data/zuli_content"), name);
    if (target.isEmpty())
      QVERIFY2(!path, qPrintable(path.value_or(QString())));
    else
      QCOMPARE(path.value_or(QString()), QStringLiteral("/data/zuli_content/") + target);
  }

  // The backend's two files land in the folder, one in its sub-folder; the
  // version goes up once for the run.
  void aRunDownloadsNewerFiles() {
    // Connected before the run, since a spy does not see signals sent earlier.
    QSignalSpy version(&zuli_content::zuliContentVersion(), &zuli_content::ContentVersion::changed);
    const QJsonObject content = rig->suite().value("content").toObject();
    // The result is the number of files stored by the run.
    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 2);
    const QString dir = zuli_content::dir();
    QCOMPARE(read(dir + "/offers.json"), content.value("offers.json").toString().toUtf8());
    QCOMPARE(read(dir + "/sub/labels.json"), content.value("sub/labels.json").toString().toUtf8());
    QCOMPARE(version.size(), 1);
    const auto stored = zuli_content::versions();
    QCOMPARE(stored.value("offers.json"), 491600);
    QCOMPARE(stored.value("sub/labels.json"), 491601);
    const auto manifestRequest = rig->backend.requests(kFolder + "manifest.json");
    QCOMPARE(manifestRequest.size(), 1);
    QVERIFY(manifestRequest[0].hasQuery("t"));

    // The same run for every later caller, without a request.
    rig->backend.clearLog();
    // The 2 is the first run's result given again; it is kept in `rig->run.content` until that is
    // cleared below.
    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 2);
    QVERIFY(rig->backend.requests().isEmpty());

    // A new run finds nothing newer than the stored versions.
    rig->run.content = {};
    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 0);
    QCOMPARE(rig->backend.requests(kFolder + "offers.json").size(), 0);
    // Still the one signal from the first run: a run that stores nothing does not announce a
    // change.
    QCOMPARE(version.size(), 1);
  }

  // A file that fails a check leaves the old copy and its stored version as they were.
  void aBadFileKeepsTheOldCopy_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("extraBytes");
    // The body has 7 bytes and the entry says 8; in the next row the entry says 6. The rows with 0
    // pass the size check, so a later check has to refuse them.
    QTest::newRow("one byte short") << QByteArray("{\"n\":2}") << 1;
    QTest::newRow("one byte long") << QByteArray("{\"n\":2}") << -1;
    QTest::newRow("not UTF-8") << QByteArray("{\"n\":\"\xff\xfe\"}") << 0;
    QTest::newRow("not JSON") << QByteArray("{\"n\":") << 0;
    // Looks harmless to a check that wraps the text in brackets to allow single values: [1, 2] is
    // a valid list.
    QTest::newRow("two JSON values") << QByteArray("1, 2") << 0;
  }
  void aBadFileKeepsTheOldCopy() {
    QFETCH(QByteArray, body);
    QFETCH(int, extraBytes);
    const QString target = zuli_content::dir() + "/offers.json";
    write(target, "{\"n\":1}");
    // The old copy is stored as build + 1 and the manifest offers build + 2, so the file is wanted
    // and really downloaded.
    QVERIFY(QCoro::waitFor(zuli_content::saveVersions({{"offers.json", zuliBuild + 1}})));
    rig->suite().insert("manifest", QJsonObject{{"files", QJsonObject{{"offers.json", entry(zuliBuild + 2, "offers.json", body.size() + extraBytes)}}}});
    rig->backend.setFault(kFolder + "offers.json", BackendFault::answer(BackendReply::raw(200, body, "application/json")));
    QSignalSpy version(&zuli_content::zuliContentVersion(), &zuli_content::ContentVersion::changed);

    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 0);
    QCOMPARE(read(target), QByteArray("{\"n\":1}"));
    QCOMPARE(zuli_content::versions().value("offers.json"), zuliBuild + 1);
    QCOMPARE(version.size(), 0);
    // One request shows that the file was fetched and then refused, not skipped, and that it was
    // not tried again.
    QCOMPARE(rig->backend.requests(kFolder + "offers.json").size(), 1);
  }

  // Files are fetched in the order the manifest lists them, not sorted by name.
  void filesComeInManifestOrder() {
    rig->suite().insert("content", QJsonObject{{"zeta.json", "[]"}, {"alpha.json", "{}"}, {"mid.json", "1"}});
    const QByteArray manifest =
        "{\"files\": {\"zeta.json\": {\"path\": \"zeta.json\", \"v\": 491600, \"bytes\": 2},"
        " \"alpha.json\": {\"path\": \"alpha.json\", \"v\": 491600, \"bytes\": 2},"
        " \"m\\u0069d.json\": {\"path\": \"mid.json\", \"v\": 491600, \"bytes\": 1}}}";
    QCOMPARE(*zuli_content::zuliContentToFetch(manifest, {}), (QStringList{"zeta.json", "alpha.json", "mid.json"}));
    rig->backend.setFault(kFolder + "manifest.json", BackendFault::answer(BackendReply::raw(200, manifest, "application/json")));
    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 3);
    QStringList fetched;
    for (const BackendRequest& r : rig->backend.requests())
      if (!r.path.endsWith("manifest.json"))
        fetched << r.path.mid(kFolder.size());
    QCOMPARE(fetched, (QStringList{"zeta.json", "alpha.json", "mid.json"}));
  }

  // What is kept is the decoded text: a UTF-8 byte-order mark does not reach the file.
  void aByteOrderMarkIsNotKept() {
    // 14 bytes are sent, 3 of them the mark. The entry's size counts all 14, while the file keeps
    // the other 11.
    const QByteArray body = "\xEF\xBB\xBF{\"n\":\"\xE0\xA4\x95\"}";
    rig->suite().insert("manifest", QJsonObject{{"files", QJsonObject{{"bom.json", entry(zuliBuild + 2, "bom.json", body.size())}}}});
    rig->backend.setFault(kFolder + "bom.json", BackendFault::answer(BackendReply::raw(200, body, "application/json")));
    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 1);
    QCOMPARE(read(zuli_content::dir() + "/bom.json"), QByteArray("{\"n\":\"\xE0\xA4\x95\"}"));
  }

  // A body that announces or grows past the entry's size is cut off while it arrives;
  // the run ends without waiting for the rest (the backend never sends it).
  void anOversizedBodyStopsWhileArriving_data() {
    QTest::addColumn<QByteArray>("wire");
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    // Only 4096 of the announced bytes are sent, so the header alone has to be enough to stop the
    // download.
    QTest::newRow("announced 96 MiB") << head + "Content-Length: 100663296\r\n\r\n" + QByteArray(4096, ' ');
    // One chunk of hexadecimal 10000, that is 65536 bytes, without the closing zero chunk. With no
    // announced length, only counting what arrives can stop it.
    QTest::newRow("no length, grows past") << head + "Transfer-Encoding: chunked\r\n\r\n10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
  }
  void anOversizedBodyStopsWhileArriving() {
    QFETCH(QByteArray, wire);
    write(zuli_content::dir() + "/big.json", "{}");
    rig->suite().insert("manifest", QJsonObject{{"files", QJsonObject{{"big.json", entry(zuliBuild + 2, "big.json", 2)}}}});
    BackendReply reply;
    reply.wire = wire;
    // The connection stays open, so a client that waits for the end of the body would hang until
    // its time limit.
    reply.keepOpen = true;
    rig->backend.setFault(kFolder + "big.json", BackendFault::answer(reply));
    auto result = std::make_shared<std::optional<int>>();
    // The pointer is passed as a parameter because parameters are copied into the coroutine, while
    // captures would vanish with the temporary lambda. Shared ownership keeps the result valid
    // even if the wait below fails and the test returns first.
    auto run = [](std::shared_ptr<std::optional<int>> out) -> QCoro::Task<> {
      *out = co_await zuli_content::refreshZuliContent();
    }(result);
    // Far inside the file's 90 s time limit.
    QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 20000);
    QCOMPARE(**result, 0);
    QCOMPARE(read(zuli_content::dir() + "/big.json"), QByteArray("{}"));
    QVERIFY(zuli_content::versions().isEmpty());
  }

  void aScalarIsJsonToo() {
    // QJsonDocument accepts only an object or a list at the top level, so a check with it alone
    // would refuse this file.
    rig->suite().insert("content", QJsonObject{{"n.json", "42"}});
    rig->suite().insert("manifest", QJsonObject{{"files", QJsonObject{{"n.json", entry(zuliBuild + 2, "n.json", 2)}}}});
    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 1);
    QCOMPARE(read(zuli_content::dir() + "/n.json"), QByteArray("42"));
  }

  // Names that would leave the content folder are skipped without a request;
  // a backslash name goes into its sub-folder.
  void namesStayInsideTheFolder() {
    rig->suite().insert("content", QJsonObject{{"x.json", "{}"}, {"sub/x.json", "[1]"}});
    // The key decides where a file goes on the device, `path` what is asked of the backend. All
    // three paths can be served, so a skipped entry is skipped for its name.
    rig->suite().insert("manifest",
                        QJsonObject{{"files", QJsonObject{{"..\\x.json", entry(zuliBuild + 2, "x.json", 2)},
                                                          {"C:\\x.json", entry(zuliBuild + 2, "x.json", 2)},
                                                          {"sub\\x.json", entry(zuliBuild + 2, "sub/x.json", 3)}}}});
    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 1);
    QCOMPARE(read(zuli_content::dir() + "/sub/x.json"), QByteArray("[1]"));
    // The place where "..\x.json" would have landed.
    QVERIFY(!QFile::exists(QFileInfo(zuli_content::dir()).absolutePath() + "/x.json"));
    QCOMPARE(rig->backend.requests(kFolder + "x.json").size(), 0);
    // The version is kept under the name as the manifest writes it, backslash included, not under
    // the resolved path, so the next run finds it by the same key.
    QCOMPARE(zuli_content::versions().keys(), QStringList{"sub\\x.json"});
  }

  // A folder inside the content folder that links elsewhere is not written through.
  void aLinkedFolderIsNotFollowedOut() {
    QTemporaryDir outside;
    QDir().mkpath(zuli_content::dir());
    // By its text "sub/labels.json" stays inside, so the name check lets it through; only looking
    // at the real folder on disk shows that it leads out.
    QVERIFY(QFile::link(outside.path(), zuli_content::dir() + "/sub"));
    rig->suite().insert("manifest", QJsonObject{{"files", QJsonObject{{"sub/labels.json", entry(zuliBuild + 2, "sub/labels.json", 31)}}}});
    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 0);
    QVERIFY(!QFile::exists(outside.path() + "/labels.json"));
  }

  void aFailedManifestEndsTheRunBeforeAnyFile_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<int>("status");
    QTest::newRow("files a list") << QByteArray("{\"files\":[{\"path\":\"offers.json\",\"v\":491600}]}") << 200;
    QTest::newRow("v a text") << QByteArray("{\"files\":{\"offers.json\":{\"path\":\"offers.json\",\"v\":\"491600\",\"bytes\":5}}}") << 200;
    QTest::newRow("not an object") << QByteArray("[]") << 200;
    QTest::newRow("not found") << QByteArray("{}") << 404;
  }
  void aFailedManifestEndsTheRunBeforeAnyFile() {
    QFETCH(QByteArray, manifest);
    QFETCH(int, status);
    rig->backend.setFault(kFolder + "manifest.json", BackendFault::answer(BackendReply::raw(status, manifest, "application/json")));
    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 0);
    // The single request is the one for the manifest itself.
    QCOMPARE(rig->backend.requests().size(), 1);
    // The key is not even created, so a failed run leaves no trace in the stored versions.
    QVERIFY(!rig->prefs.contains("zuli.content.versions"));
  }

  void noAnswerIsZero() {
    // With no connection the run still finishes and gives 0, so callers need no separate error
    // path.
    rig->backend.setRefuseConnections(true);
    QCOMPARE(QCoro::waitFor(zuli_content::refreshZuliContent()), 0);
  }

  void storedVersionsThatCannotBeReadCountAsNone() {
    rig->prefs.values.insert("zuli.content.versions", "{\"a.json\":\"5\"}");
    QVERIFY(zuli_content::versions().isEmpty());
    rig->prefs.values.insert("zuli.content.versions", "[1]");
    QVERIFY(zuli_content::versions().isEmpty());
    // A stored fraction is cut off, not rounded: 491600.9 reads as 491600.
    rig->prefs.values.insert("zuli.content.versions", "{\"a.json\":491600.9}");
    QCOMPARE(zuli_content::versions().value("a.json"), 491600);
  }

private:
  // One folder for the whole class, deleted with it; init() empties the content folder inside it
  // between tests.
  QTemporaryDir home;
  std::unique_ptr<ZuliRig> rig;
};

// No window is used, so a core application is enough: its event loop drives the network and the
// waiting, and no display is needed.
QTEST_GUILESS_MAIN(TestZuliContent)
#include "test_zuli_content.moc"
