#pragma once

#include "receive_line.h"
#include "base/json_writer.h"
#include "ui/view_question.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class Api;
class Catalog;
class LineEditor;

// "Receive goods": the goods that arrived from a supplier, scanned or searched line
// by line, sent as a draft receipt that the office finalizes on the website. The
// lines live only on this screen. The receipt's client uid stays the same until a
// save succeeds, so a repeated save is recognised by the backend.
class ReceiveScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ReceiveScreenController)
  Q_PROPERTY(QString supplierText READ supplierText NOTIFY changed)
  Q_PROPERTY(QString invoice READ invoice WRITE setInvoice NOTIFY invoiceChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(QVariantList lines READ lineRows NOTIFY changed)
  Q_PROPERTY(bool hasLines READ hasLines NOTIFY changed)
  Q_PROPERTY(QString barText READ barText NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QVariantList recent READ recentRows NOTIFY changed)
public:
  using Line = std::shared_ptr<ReceiveLine>;
  static constexpr int kSearchLimit = 20;

  // The app's shared objects, or the given ones (tests). Draws the client uid and
  // asks for the recent receipts.
  explicit ReceiveScreen(QObject* parent = nullptr);
  ReceiveScreen(Api* api, Catalog* catalog, QObject* parent = nullptr);
  ~ReceiveScreen() override;

  const QList<Line>& lines() const { return lines_; }
  std::optional<qint64> supplierId() const { return supplierId_; }
  QString supplierName() const { return supplierName_; }
  QString clientUid() const { return clientUid_; }
  const QList<QJsonObject>& recent() const { return recent_; }
  bool busy() const { return busy_; }
  // Quantity × cost over the lines; free quantities do not count.
  double total() const;

  // The search field's submit action: a code the catalogue knows, else its name
  // search (a pick sheet for any match), else the backend by code.
  QCoro::Task<> search(QString text);
  // One more unit of a product; the message to show.
  QCoro::Task<QString> add(std::optional<QString> code, std::optional<qint64> productId);
  // Opens the line editor for a line; the view shows it.
  LineEditor* edit(int row);
  QCoro::Task<> supplier();
  QCoro::Task<> save();
  QCoro::Task<> loadRecent();
  // A floating snack bar on `colour` (the standard one when none).
  void snack(const QString& text, std::optional<quint32> colour = std::nullopt);

  QString supplierText() const;
  QString invoice() const { return invoice_; }
  void setInvoice(const QString& text);
  QString query() const { return query_; }
  void setQuery(const QString& text);
  bool hasLines() const { return !lines_.isEmpty(); }
  // [{productId, key, name, subtitle, qtyText}], newest first.
  QVariantList lineRows() const;
  // "3 items · ₹1,250.00"
  QString barText() const;
  // [{draft, first, second}]
  QVariantList recentRows() const;

  // For the view.
  Q_INVOKABLE void submit(const QString& text) { search(text); }
  Q_INVOKABLE void editLine(int row) { edit(row); }
  Q_INVOKABLE void lineEditorClosed(LineEditor* editor);
  Q_INVOKABLE void chooseSupplier() { supplier(); }
  Q_INVOKABLE void startSave() { save(); }
  // The view's answers: a product id from the pick sheet (invalid: closed without
  // a choice), a supplier object (invalid: Cancel), the success dialog closed.
  Q_INVOKABLE void productPicked(const QVariant& id) { productPick_.answer(id.isValid() ? std::optional(id) : std::nullopt); }
  Q_INVOKABLE void supplierPicked(const QVariant& supplier);
  Q_INVOKABLE void savedClosed() { saved_.answer(true); }

Q_SIGNALS:
  void changed();
  void invoiceChanged();
  void queryChanged();
  // A snack bar; `tinted` false for the standard colour.
  void snackShown(const QString& text, const QColor& colour, bool tinted);
  // The pick sheet: [{id, name, barcode}].
  void pickProduct(const QVariantList& rows);
  void pickSupplier();
  void lineEditorOpened(LineEditor* editor);
  void showSaved(const QString& title, const QString& text);

private:
  // One save's request: its body as sent, and each line with what it held then.
  struct Request {
    OrderedJsonObject body;
    QList<QPair<Line, ReceiveLine>> sent;
    QString invoice;
  };
  Request request() const;
  Line lineOf(qint64 productId) const;
  Line grow(const Line& line);
  QString grownText(const Line& line) const;
  // After a successful save: takes what was sent off each line that went out.
  void keepUnsent(const QList<QPair<Line, ReceiveLine>>& sent);

  Api* api_ = nullptr;
  QPointer<Catalog> catalog_;
  std::optional<qint64> supplierId_;
  QString supplierName_;
  QString invoice_;
  QString query_;
  QList<Line> lines_;
  QString clientUid_;
  // The request whose answer never came, to be sent again unchanged.
  std::optional<Request> unanswered_;
  bool busy_ = false;
  QList<QJsonObject> recent_;
  quint64 recentSeq_ = 0;
  ViewQuestion productPick_;
  ViewQuestion supplierPick_;
  ViewQuestion saved_;
};
