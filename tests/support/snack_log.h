#pragma once

// The texts the app's snack bar shows while it lives.
#include "ui/snack_bar.h"

#include <QSignalSpy>
#include <QStringList>

struct SnackLog {
  QSignalSpy spy{&SnackBar::instance(), &SnackBar::shown};
  QStringList texts() const {
    QStringList out;
    for (const auto& args : spy)
      out << args.value(0).toString();
    return out;
  }
};
