#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// What the stock screens share about the backend's answers: lists of objects, and
// the colours of meaning their rows and snacks use.
namespace stock_api {


// Colours of meaning (0xAARRGGBB).
constexpr quint32 kRed = 0xFFFF4D6D;
constexpr quint32 kAmber = 0xFFFFB23F;
constexpr quint32 kGreen = 0xFF2BF0A0;
constexpr quint32 kOrange = 0xFFFB923C;
constexpr quint32 kBlue = 0xFF38BDF8;

}  // namespace stock_api
