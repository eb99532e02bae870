#pragma once

// A running app for the printing tests, signed out: fake device stores, the HTTPS test
// backend, fake print and share services, and a fake Bluetooth channel.
#include "support/signed_in_app.h"

struct PrintTestApp : SignedInApp {
  PrintTestApp() : SignedInApp(Options().signedIn(SignIn::none).withPrinting()) {}
};
