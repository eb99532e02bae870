#include "app_main.h"

#include "api/api.h"
#include "business_app.h"
#include "data/bill_queue.h"
#include "data/catalog.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "link/zuli_hookup.h"
#include "link/update/zuli_update.h"
#include "utils/receipt_doc.h"

#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>

namespace main {

QCoro::Task<BusinessApp*> main(Platform platform, Settings settings, QQuickView* view) {
  // The window may close while the shared objects restore themselves: the root then goes nowhere.
  const QPointer<QQuickView> shown(view);
  ReceiptFonts::setFolder(QDir(settings.assetsPath).filePath(QString::fromUtf8("assets/fonts")));
  co_await i18n::initI18n(platform.prefs, QDir(settings.assetsPath).filePath(QString::fromUtf8("assets/i18n.json")));

  auto* api = new Api(settings.backendUrl, settings.extraCa);
  auto* session = new Session(api, platform.prefs, platform.credentials);
  auto* queue = new BillQueue(platform.prefs, platform.clock, platform.random);

  // Both restore at once; they share no state.
  auto restoring = session->init();
  auto loading = queue->load();
  co_await restoring;
  co_await loading;

  auto* catalog = new Catalog(platform.prefs);
  co_await catalog->load(session->scope());

  zuli_hookup::setUp(api, platform.prefs, platform.clock);
  zuli_update::setTrustedSigner(settings.updateSigner);
  zuli_hookup::hookUpZuli(session);

  auto* app = new BusinessApp(std::move(platform), api, session, catalog, queue);
  api->setParent(app);
  session->setParent(app);
  queue->setParent(app);
  catalog->setParent(app);
  if (shown) {
    // Every text is retranslated in place when the language changes; screens keep their state.
    QObject::connect(&i18n::appLang(), &i18n::AppLang::changed, view->engine(),
                     [engine = view->engine()] { engine->retranslate(); });
    view->setSource(QUrl(QString::fromUtf8("qrc:/qt/qml/Tillora/BusinessApp.qml")));
  }
  co_return app;
}

}  // namespace main
