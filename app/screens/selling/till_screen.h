#pragma once

#include "data/cart.h"
#include "data/product.h"
#include "pay_sheet.h"
#include "ui/view_question.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Api;
class BillDoneScreen;
class BillQueue;
class Catalog;
class LineSheet;
class Session;
class TillHits;
class TillLines;

// The till: code entry and name search, the cart's lines, totals and the road of
// one sale (pay sheet, checkout, sale-complete page). Dialogs and pages go through
// the view; the data steps of a checkout do not depend on the screen being shown.
class TillScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TillScreenController)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
  Q_PROPERTY(TillHits* hits READ hitList CONSTANT)
  Q_PROPERTY(TillLines* lines READ lines CONSTANT)
  Q_PROPERTY(QString catalogHint READ catalogHint NOTIFY changed)
  Q_PROPERTY(QString customerName READ customerName NOTIFY changed)
  Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
  Q_PROPERTY(bool hasLines READ hasLines NOTIFY changed)
  Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  Q_PROPERTY(bool checkingOut READ checkingOut NOTIFY changed)
  Q_PROPERTY(bool canPay READ canPay NOTIFY changed)
public:
  static constexpr quint32 kRed = 0xFFFF4D6D;
  static constexpr quint32 kAmber = 0xFFFFB23F;

  // The app's shared objects, or the given ones (tests).
  explicit TillScreen(QObject* parent = nullptr);
  TillScreen(Cart* cart, Catalog* catalog, BillQueue* queue, Session* session, Api* api, QObject* parent = nullptr);
  ~TillScreen() override;

  Cart* cart() const { return cart_; }
  QString search() const { return search_; }
  // Typing: the hits follow at once (none below 2 characters); no backend request.
  void setSearch(const QString& text);
  const QList<Product>& hits() const;
  // The hits as the list shows them: rows made only when a delegate asks.
  TillHits* hitList() const { return hits_; }
  TillLines* lines() const { return lines_; }
  QString catalogHint() const;
  QString customerName() const;
  bool hasCustomer() const;
  bool hasLines() const;
  // "3 items · discount ₹10.00"
  QString countLine() const;
  QString totalText() const;
  bool checkingOut() const { return checkingOut_; }
  // Pay is offered while the cart has a line and no checkout is under way, from
  // this till or any other (a home rebuilt during a checkout shows the same cart).
  bool canPay() const { return hasLines() && !checkingOut_ && !cart_->locked(); }

  // The field's submit action.
  QCoro::Task<> submitCode(QString text);
  // A product by code: the catalogue's code index, then the backend; none when no
  // product has the code or the lookup failed.
  QCoro::Task<std::optional<Product>> find(QString code);
  // Adds with the near-expiry question, the refusals and the warnings.
  QCoro::Task<bool> add(Product product);
  // The refusal text of an AddResult that refuses the product.
  static std::optional<QString> why(const Product& product, AddResult result);
  QCoro::Task<> customer();
  QCoro::Task<> pay();
  QCoro::Task<> checkout(PayChoice choice);

  // For the view.
  Q_INVOKABLE void submit(const QString& text) { submitCode(text); }
  Q_INVOKABLE void clearSearch();
  Q_INVOKABLE void addHit(int row);
  Q_INVOKABLE void minus(int row);
  Q_INVOKABLE void plus(int row);
  Q_INVOKABLE void removeLine(int row);
  Q_INVOKABLE void openLine(int row);
  Q_INVOKABLE void lineSheetClosed(LineSheet* sheet);
  Q_INVOKABLE void clearBill();
  Q_INVOKABLE void chooseCustomer() { customer(); }
  Q_INVOKABLE void startPay() { pay(); }
  // The view's answers.
  Q_INVOKABLE void nearExpiryAnswered(bool add) { nearExpiry_.answer(add); }
  Q_INVOKABLE void customerPicked(const QVariant& answer) { customerPick_.answer(answer); }
  Q_INVOKABLE void payChosen(const QVariant& choice) { paySheet_.answer(choice); }
  Q_INVOKABLE void refusalClosed() { refusal_.answer(true); }
  Q_INVOKABLE void billDoneClosed(BillDoneScreen* screen);

  // Used by the checkout.
  ViewQuestion::Awaiter askRefusal(const QString& title, const QString& message);
  BillDoneScreen* openBillDone(BillDoneScreen* screen);
  void showSnack(const QString& text, quint32 colour) { Q_EMIT snack(text, QColor::fromRgba(colour)); }

Q_SIGNALS:
  void changed();
  void searchChanged();
  // A snack bar: text on the given colour (0xAARRGGBB), gone after 3 seconds.
  void snack(const QString& text, const QColor& colour);
  // The field asks for the focus again after a submitted code.
  void focusField();
  void askNearExpiry(const QString& title, const QString& text);
  void pickCustomer();
  void openPaySheet();
  void lineSheetOpened(LineSheet* sheet);
  void showRefusal(const QString& title, const QString& message);
  void showBillDone(BillDoneScreen* screen);

private:
  void setHits(QList<Product> hits);
  void clearField();
  void clearUnlessLocked();
  void setCheckingOut(bool on);
  // Tells the cashier and gives true while a checkout holds the cart.
  bool refuseWhileLocked();
  void setLineQty(int row, double step);

  QPointer<Cart> cart_;
  QPointer<Catalog> catalog_;
  QPointer<BillQueue> queue_;
  QPointer<Session> session_;
  Api* api_;
  TillLines* lines_;
  QString search_;
  TillHits* hits_;
  bool checkingOut_ = false;
  ViewQuestion nearExpiry_;
  ViewQuestion customerPick_;
  ViewQuestion paySheet_;
  ViewQuestion refusal_;
};
