#pragma once

#include "data/session.h"

#include <QImage>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>


namespace upi_qr {

// The modules of a QR code for `text` (error correction L, the smallest version
// that holds it): `width` × `width` booleans, row by row; empty when it can't be encoded.
struct Modules {
  int width = 0;
  QVector<bool> dark;
  bool isEmpty() const { return width == 0; }
};
Modules encode(const QString& text);

// Paints the code into `area` with a quiet margin of `margin` around it: black
// square modules on white, each module's edges snapped to whole pixels.
void paint(class QPainter& painter, const Modules& code, const QRectF& area, qreal margin);

// The code as an image `size` pixels square (white when it can't be encoded).
QImage image(const QString& text, int size, int margin);

}  // namespace upi_qr

// A QR code of `text`, filling the item (quiet margin included).
class QrCodeItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
public:
  explicit QrCodeItem(QQuickItem* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  qreal margin() const { return margin_; }
  void setMargin(qreal margin);
  void paint(QPainter* painter) override;

Q_SIGNALS:
  void textChanged();
  void marginChanged();

private:
  QString text_;
  qreal margin_ = 10;
  upi_qr::Modules code_;
};

// The scan-to-pay panel's texts and link for an amount, from the session's business.
class UpiQr : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(UpiQrController)
  Q_PROPERTY(Session* session READ session WRITE setSession NOTIFY changed)
  Q_PROPERTY(double amount READ amount WRITE setAmount NOTIFY changed)
  Q_PROPERTY(QString link READ link NOTIFY changed)
  Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString payee READ payee NOTIFY changed)
public:
  explicit UpiQr(QObject* parent = nullptr);

  Session* session() const { return session_; }
  void setSession(Session* session);
  double amount() const { return amount_; }
  void setAmount(double amount);

  QString link() const;
  bool hasLink() const { return !link().isEmpty(); }
  // "Scan to pay ₹1,235.00"
  QString title() const;
  // The account's name, " · ", its id.
  QString payee() const;

Q_SIGNALS:
  void changed();

private:
  QJsonValue account() const;

  QPointer<Session> session_;
  QMetaObject::Connection sessionConn_;
  double amount_ = 0;
};
