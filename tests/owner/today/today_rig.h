#pragma once

// A signed-in owner's app against the HTTPS test backend for the Today dashboard,
// team attendance and the held messages.
#include "support/signed_in_app.h"

struct TodayRig : SignedInApp {
  explicit TodayRig(const QString& user = QStringLiteral("asha"))
      : SignedInApp(Options().as(user).signedIn(SignIn::tokenOnly)) {}
};
