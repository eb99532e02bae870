#pragma once

#include "platform/platform.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

class BusinessApp;
class QQuickView;

// Runs the app's start-up into `view` and waits for it. Kept apart from the test's
// own TU: the start-up's namespace shares its name with the test's main().
BusinessApp* startApp(Platform platform, const QString& backendUrl, const QString& assets, QQuickView* view,
                      const QList<QSslCertificate>& extraCa = {});
