#include "data/bill_queue.h"

BillQueue::BillQueue(Preferences* prefs, QObject* parent) : QObject(parent), prefs_(prefs) {}

QCoro::Task<> BillQueue::load() { co_return; }
