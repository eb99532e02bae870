/*
 * Turns text into a grid of QR modules with libqrencode and draws that grid through one shared
 * paint routine, used by both the Qt Quick item and the image function. The item encodes when its
 * text changes and keeps the grid, so a repaint or a new margin costs no new encoding. The panel's
 * controller stores just a session and an amount; link, title and payee are worked out on each
 * read, and one signal announces them all.
 */
#include "upi_qr.h"

#include "base/json_text.h"
#include "data/money.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "upi_link.h"

#include <QJsonObject>
#include <QPainter>

#include <qrencode.h>

#include <cmath>

namespace upi_qr {

Modules encode(const QString& text) {
  Modules out;
  if (text.isEmpty())
    return out;
  const QByteArray utf8 = text.toUtf8();
  // Version 0: the smallest that holds the text; modes chosen per segment.
  QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
  // The library gives null when it can't encode, for instance when the text is too long; the width
  // then stays 0, which isEmpty() reports.
  if (!code)
    return out;
  out.width = code->width;
  out.dark.resize(code->width * code->width);
  // libqrencode stores one byte per module: the lowest bit is the colour, the others describe the
  // module's role and must be masked off.
  for (int i = 0; i < out.dark.size(); ++i)
    out.dark[i] = (code->data[i] & 1) != 0;
  QRcode_free(code);
  return out;
}

void paint(QPainter& painter, const Modules& code, const QRectF& area, qreal margin) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(area, Qt::white);
  if (!code.isEmpty()) {
    const QRectF inner = area.adjusted(margin, margin, -margin, -margin);
    const qreal step = std::min(inner.width(), inner.height()) / code.width;
    const qreal x0 = inner.left() + (inner.width() - step * code.width) / 2;
    const qreal y0 = inner.top() + (inner.height() - step * code.width) / 2;
    // Neighbours compute their common edge from the same index, so rounding leaves no gaps or
    // overlaps. With a 200 pixel area, margin 10 and 25 modules, the step is 7.2 and the edges
    // fall at 10, 17, 24 and 32: modules are 7 or 8 pixels wide.
    auto edge = [step](qreal origin, int i) { return std::round(origin + step * i); };
    for (int y = 0; y < code.width; ++y) {
      const qreal top = edge(y0, y);
      const qreal bottom = edge(y0, y + 1);
      for (int x = 0; x < code.width; ++x) {
        if (!code.dark[y * code.width + x])
          continue;
        const qreal left = edge(x0, x);
        painter.fillRect(QRectF(left, top, edge(x0, x + 1) - left, bottom - top), Qt::black);
      }
    }
  }
  painter.restore();
}

QImage image(const QString& text, int size, int margin) {
  QImage img(size, size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  paint(painter, encode(text), QRectF(0, 0, size, size), margin);
  return img;
}

}  // namespace upi_qr

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(false);
}

void QrCodeItem::setText(const QString& text) {
  if (text == text_)
    return;
  text_ = text;
  code_ = upi_qr::encode(text);
  update();
  Q_EMIT textChanged();
}

void QrCodeItem::setMargin(qreal margin) {
  if (qFuzzyCompare(margin, margin_))
    return;
  margin_ = margin;
  update();
  Q_EMIT marginChanged();
}

void QrCodeItem::paint(QPainter* painter) {
  upi_qr::paint(*painter, code_, QRectF(0, 0, width(), height()), margin_);
}

UpiQr::UpiQr(QObject* parent) : QObject(parent) {
  i18n::retranslates(this, &UpiQr::changed);
}

void UpiQr::setSession(Session* session) {
  if (session == session_)
    return;
  // Without this, the former session would go on triggering changed() here.
  QObject::disconnect(sessionConn_);
  session_ = session;
  if (session)
    sessionConn_ = connect(session, &Session::changed, this, &UpiQr::changed);
  Q_EMIT changed();
}

void UpiQr::setAmount(double amount) {
  if (amount == amount_)
    return;
  amount_ = amount;
  Q_EMIT changed();
}

QJsonValue UpiQr::account() const {
  // With no session the JSON value is null, which reads as an empty object further on, so the link
  // comes out empty and hasLink() is false.
  return session_ ? session_->business().value(QLatin1String("upi")) : QJsonValue();
}

QString UpiQr::link() const {
  return pay_sheet::upiLink(account(), amount_);
}

QString UpiQr::title() const {
  return i18n::t("Scan to pay") + QLatin1Char(' ') + money::money(amount_);
}

QString UpiQr::payee() const {
  const QJsonObject upi = account().toObject();
  return json_text::of(upi.value(QLatin1String("name"))) + QStringLiteral(" · ") +
         json_text::of(upi.value(QLatin1String("id")));
}
