#include "platform/app_end.h"

#include "tillora_app_abi.h"

#include <QPointer>
#include <QtGlobal>

#include <exception>
#include <vector>

namespace {

struct Work {
  QPointer<QObject> owner;
  bool owned = false;
  std::function<void()> run;
  app_end::Order order;
};

struct State {
  void* engine = nullptr;
  void (*requestExit)(void*, int) = nullptr;
  std::vector<Work> work;
  bool closed = false;
};

State& state() {
  static State s;
  return s;
}

void runOne(const Work& w) {
  if (w.owned && !w.owner)
    return;
  // One failing step must not keep the rest (the store's last writes above all) from running.
  try {
    w.run();
  } catch (const std::exception& e) {
    qWarning("closing: a step failed: %s", e.what());
  } catch (...) {
    qWarning("closing: a step failed");
  }
}

}  // namespace

namespace app_end {

void attach(const TlAppContext* context) {
  State& s = state();
  s.engine = context ? context->engine : nullptr;
  s.requestExit = context ? context->request_exit : nullptr;
  s.closed = false;
  if (context && context->set_closing)
    context->set_closing(context->engine, [](void*) { runClosing(); }, nullptr);
}

void request(int code) {
  const State& s = state();
  if (!s.requestExit) {
    qWarning("closing: no engine to end the program");
    return;
  }
  s.requestExit(s.engine, code);
}

void onClose(QObject* owner, std::function<void()> work, Order order) {
  std::vector<Work>& all = state().work;
  // Work of owners already gone is dropped here, so the list does not grow with them.
  std::erase_if(all, [](const Work& w) { return w.owned && !w.owner; });
  all.push_back(Work{owner, owner != nullptr, std::move(work), order});
}

void runClosing() {
  State& s = state();
  if (s.closed)
    return;
  s.closed = true;
  // A copy: closing work may add work of its own, which is not run any more.
  const std::vector<Work> all = s.work;
  for (const Order order : {Order::Work, Order::Store})
    for (const Work& w : all)
      if (w.order == order)
        runOne(w);
}

}  // namespace app_end
