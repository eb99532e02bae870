#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The bill being rung up.
class Cart : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("shared by the app")
public:
  using QObject::QObject;

Q_SIGNALS:
  void changed();
};
