#pragma once

#include "platform/platform.h"

#include <QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>

class QQuickView;
class BusinessApp;

// The app's start-up: makes the shared objects in their fixed order, lets them
// restore themselves from the device, then shows the root view in `view`.
namespace main {

struct Settings {
  QString backendUrl;
  QList<QSslCertificate> extraCa;
  QString assetsPath;  // the folder that holds "assets/i18n.json"
  QString updateSigner;  // the thumbprint update packages must be signed with; empty: the installed program's
};

QCoro::Task<BusinessApp*> main(Platform platform, Settings settings, QQuickView* view);

}  // namespace main
