#pragma once

#include <QMap>
#include <QString>

#include <functional>

namespace zuli_apps_page {

using ProfileSource = std::function<QMap<QString, QString>()>;

// The shared-profile values this app itself knows, read anew at every call;
// an empty map until the hook-up replaces the routine.
QMap<QString, QString> zuliProfileOf();
void setZuliProfileOf(ProfileSource source);

}  // namespace zuli_apps_page
