#pragma once

// A suite link wired to the HTTPS test backend, with preferences in memory and a
// fresh run of its own (no registry, content run or help state left over from a test before).
#include "api/api.h"
#include "link/apps/zuli_apps.h"
#include "link/zuli_content.h"
#include "link/zuli_hookup.h"
#include "link/zuli_http.h"
#include "link/apps/zuli_registry.h"
#include "link/zuli_run.h"
#include "support/fake_platform.h"
#include "test_backend.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

struct ZuliRig {
  ZuliRig() {
    ZuliRun::setCurrent(&run);
    zuli_http::setCurrent(&http);
    zuli_hookup::setPrefs(&prefs);
  }
  ~ZuliRig() {
    // Every request ends before the network access manager goes.
    backend.setRefuseConnections(true);
    QTRY_COMPARE_WITH_TIMEOUT(http.pending(), 0, 30000);
    zuli_http::setCurrent(nullptr);
    zuli_hookup::setPrefs(nullptr);
    ZuliRun::setCurrent(nullptr);
  }

  QJsonObject& suite() { return backend.data(QStringLiteral("suite")); }

  ZuliRun run;  // first in, last out: requests still running find it
  TestBackend backend;
  Api api{backend.baseUrl(), backend.caCertificates()};
  ZuliHttp http{api.client(), api.baseUrl(), api.extraCa()};
  MemoryPreferences prefs;
};

inline QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

#include "platform/url_opener.h"

// Records the links the app hands to the system.
class RecordingUrlOpener final : public UrlOpener {
public:
  bool result = true;
  QList<QUrl> opened;
  QCoro::Task<bool> openExternal(QUrl url) override {
    opened << url;
    co_return bool(result);
  }
};
