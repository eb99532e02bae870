#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The app bar's name plate follows the store it shows: a new slug (empty counts as
// "root") loads that store's design, without waiting for it.
class PlateState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString slug READ slug WRITE setSlug NOTIFY slugChanged)
public:
  using QObject::QObject;
  // The slug whose design was last loaded.
  QString slug() const { return slug_; }
  void setSlug(const QString& slug);

Q_SIGNALS:
  void slugChanged();

private:
  QString slug_;
};
