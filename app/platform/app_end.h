#pragma once

#include <QObject>

#include <functional>

struct TlAppContext;

// The program's end, whatever loop the host runs: the app asks its engine to end the
// program, and the engine runs the app's closing work once, when the window's close
// request reaches it, before window, view and engine are released.
namespace app_end {

// When a piece of closing work runs: `Work` in the order it was added, then `Store`
// (the preferences store's last writes, which the other work may still add to).
enum class Order { Work, Store };

// Connects the app to the engine that started it: its end request and its closing work.
void attach(const TlAppContext* context);
// Asks the host to end the program with `code`. Returns at once; the end follows.
void request(int code);
// Adds closing work. With an owner, the work goes when the owner is destroyed.
void onClose(QObject* owner, std::function<void()> work, Order order = Order::Work);
// Runs the closing work; only the first call after attach() does anything.
void runClosing();

}  // namespace app_end
