#pragma once

#include "receive_line.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The receive line editor: corrects one line of a goods receipt in place. The five
// number fields reach the line only through Done; an expiry picked or cleared
// reaches it at once.
class LineEditor : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(LineEditorController)
  QML_UNCREATABLE("opened by the receiving screen")
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString fromLine READ fromLine NOTIFY changed)
  Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)
  Q_PROPERTY(QStringList keys READ keys CONSTANT)
  Q_PROPERTY(QString expiryTitle READ expiryTitle NOTIFY changed)
  Q_PROPERTY(bool hasExpiry READ hasExpiry NOTIFY changed)
  Q_PROPERTY(qreal keyboardHeight READ keyboardHeight NOTIFY keyboardChanged)
public:
  static constexpr double kMaxQty = 1000000000.0;

  LineEditor(std::shared_ptr<ReceiveLine> line, QObject* parent = nullptr);

  ReceiveLine* line() const { return line_.get(); }
  QString name() const { return line_->name; }
  // "Filled from: …", or "" when the lookup named no source.
  QString fromLine() const;
  // The field keys in their order: qty, free, cost, mrp, tax.
  QStringList keys() const;
  Q_INVOKABLE QString label(const QString& key) const;
  // The label of every field key.
  QVariantMap labels() const;
  Q_INVOKABLE QString text(const QString& key) const { return texts_.value(key); }
  Q_INVOKABLE void setText(const QString& key, const QString& text);
  QString expiryTitle() const;
  bool hasExpiry() const { return line_->expiry.has_value(); }
  // The on-screen keyboard's height, kept clear below the sheet's content.
  qreal keyboardHeight() const;

  // Copies the fields into the line; a text that is not a number leaves its value.
  void apply();
  // The date picker: 30 days back to 3650 days ahead, starting at the expiry or
  // 180 days from today.
  QCoro::Task<> pickExpiry();
  // The dates the picker offers: {first, last, initial}.
  struct Range {
    QDate first, last, initial;
  };
  Range range() const;

  Q_INVOKABLE void done();
  Q_INVOKABLE void remove();
  Q_INVOKABLE void chooseExpiry() { pickExpiry(); }
  Q_INVOKABLE void clearExpiry();

Q_SIGNALS:
  void changed();
  void keyboardChanged();
  // The view closes the sheet.
  void closeRequested();

private:
  static QDate today();

  std::shared_ptr<ReceiveLine> line_;
  QHash<QString, QString> texts_;
};
