#pragma once

#include <QByteArray>

// A cryptographically secure source of random bytes.
class SecureRandom {
public:
  virtual ~SecureRandom() = default;
  virtual QByteArray bytes(int count) = 0;
};

// The operating system's generator.
class SystemSecureRandom final : public SecureRandom {
public:
  QByteArray bytes(int count) override;
};
