#pragma once

#include "link/apps/zuli_apps.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QUrl>

namespace zuli_link {

// The ids of the suite apps on this device. Their web pages open in the browser, so
// here every app of the list in use counts as installed.
QCoro::Task<QSet<QString>> installedZuliApps();

// A suite app's web page as this app opens it: its page with "do=home&from=business".
QUrl zuliAppUrl(const ZuliApp& app);
// Opens that page in the browser; false when it did not open, whatever the reason.
QCoro::Task<bool> openZuliApp(ZuliApp app);

}  // namespace zuli_link
