// The app's end and closing work as the engine drives them: the end request goes to
// the engine that started the app; the closing work runs once, in order, the store's
// last writes after everything else, and what was waiting to be saved is on disk.
#include "data/catalog.h"
#include "platform/app_end.h"
#include "platform/sqlite_preferences.h"
#include "tillora_app_abi.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

// What an engine hands the app, and what it heard from it.
struct FakeEngine {
  QList<int> exitRequests;
  void (*closing)(void*) = nullptr;
  void* closingData = nullptr;

  TlAppContext context() {
    TlAppContext c{};
    c.abi_version = TL_APP_ABI_VERSION;
    c.engine = this;
    c.request_exit = [](void* engine, int code) { static_cast<FakeEngine*>(engine)->exitRequests.append(code); };
    c.set_closing = [](void* engine, void (*closing)(void*), void* data) {
      static_cast<FakeEngine*>(engine)->closing = closing;
      static_cast<FakeEngine*>(engine)->closingData = data;
    };
    return c;
  }
  // The window's close request reached the engine.
  void close() {
    if (closing)
      closing(closingData);
  }
};

}  // namespace

class TestClosingWork : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void theEndRequestGoesToTheEngine() {
    FakeEngine engine;
    const TlAppContext context = engine.context();
    app_end::attach(&context);
    app_end::request(0);
    app_end::request(3);
    QCOMPARE(engine.exitRequests, (QList<int>{0, 3}));
  }

  void closingWorkRunsOnceInOrder() {
    FakeEngine engine;
    const TlAppContext context = engine.context();
    app_end::attach(&context);
    QStringList ran;
    QObject owner;
    auto* gone = new QObject;
    app_end::onClose(&owner, [&] { ran << "store"; }, app_end::Order::Store);
    app_end::onClose(&owner, [&] { ran << "first"; });
    app_end::onClose(gone, [&] { ran << "of an owner gone"; });
    app_end::onClose(&owner, [&] { throw std::runtime_error("disk full"); });
    app_end::onClose(&owner, [&] { ran << "after a failure"; });
    delete gone;

    QVERIFY(engine.closing);
    engine.close();
    QCOMPARE(ran, (QStringList{"first", "after a failure", "store"}));
    // Once: a second close request, or the engine's release after it, runs nothing more.
    engine.close();
    app_end::runClosing();
    QCOMPARE(ran.size(), 3);
  }

  // A sale's save still waiting when the window closes is on disk when the closing
  // work has run, with nothing of the event loop left to do it afterwards.
  void aWaitingCatalogueSaveIsWrittenAtClose() {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.sqlite");
    FakeEngine engine;
    const TlAppContext context = engine.context();
    app_end::attach(&context);
    {
      SqlitePreferences prefs(path);
      Catalog catalog(&prefs);
      catalog.upsert(Product(QJsonObject{{"id", 7}, {"name", "Masala tea 250 g"}, {"stock", 10}}));
      catalog.applySold({{7, 2.0}});
      engine.close();
      QVERIFY(prefs.utf8(Catalog::kCacheKey).has_value());
    }
    SqlitePreferences reopened(path);
    Catalog catalog(&reopened);
    QCoro::waitFor(catalog.load(QString()));
    QVERIFY(catalog.byId(7));
    QCOMPARE(catalog.byId(7)->stock(), 8.0);
  }
};

QTEST_GUILESS_MAIN(TestClosingWork)
#include "test_closing_work.moc"
