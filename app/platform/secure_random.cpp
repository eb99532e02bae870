/*
 * Takes each byte from the low eight bits of a fresh system draw.
 */
#include "platform/secure_random.h"

#include <QRandomGenerator>

QByteArray SystemSecureRandom::bytes(int count) {
  QByteArray out(count, Qt::Uninitialized);
  for (int i = 0; i < count; ++i)
    out[i] = char(QRandomGenerator::system()->generate() & 0xFF);
  return out;
}
