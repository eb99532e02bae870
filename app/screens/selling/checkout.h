#pragma once

#include "data/pending_bill.h"
#include "pay_sheet.h"
#include "base/json_writer.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QPointer>

#include <optional>

class Api;
class BillQueue;
class Cart;
class Catalog;
class PrinterSettings;
class Session;
class TillScreen;

// The road of one sale: keep it on the device, lower the local stock, post it,
// then undo a refusal or clear the cart and open the sale-complete page.
namespace checkout {

struct Deps {
  Cart* cart = nullptr;
  BillQueue* queue = nullptr;
  Session* session = nullptr;
  Catalog* catalog = nullptr;
  Api* api = nullptr;
  PrinterSettings* printer = nullptr;
};

// What the checkout works out of the cart before it sends.
struct Sale {
  OrderedJsonObject payload;               // the sale JSON ("print_at_shop" added when asked)
  double total = 0;                        // the cart's grand total
  QMap<qint64, double> sold;               // product id -> quantity, gifts included
  QJsonObject names;                       // product id as text -> {"name"}
  std::optional<QJsonObject> customer;     // {"id", "name", "phone", "due", "credit_limit"}
  double tax = 0;
  double savings = 0;
  bool shopPrint = false;
};

// The sale of the cart as it is now; `shopPrint` asks the shop's print station to print it.
Sale prepare(const Cart& cart, const PayChoice& choice, bool shopPrint);

// The change to give: received − total when received is above the total, else 0.
double changeOf(double received, double total);

// Runs the sale road. Dialogs and the sale-complete page go through `till` while it
// lives; keeping, sending and undoing happen whatever becomes of it. Completes when
// the refusal dialog or the sale-complete page has been closed.
QCoro::Task<> run(Deps deps, PayChoice choice, QPointer<TillScreen> till);

}  // namespace checkout
