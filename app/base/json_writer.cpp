/*
 * Builds compact JSON text by appending to byte buffers, so members stay in the order they were
 * added. The json_writer functions turn one value into text; the object and array classes collect
 * such texts in a body without its outer brackets, put a comma before a new entry when one
 * precedes it, and wrap the body in toJson(). Values that may throw are rendered before the body
 * is touched, so a refused number leaves the container as it was. A nested container is copied in
 * as text, so changing it afterwards does not alter its parent.
 */
#include "base/json_writer.h"

#include <QJsonDocument>
#include <QLocale>
#include <QMetaType>
#include <QVariant>

#include <cmath>

namespace json_writer {

namespace {

const char kHex[] = "0123456789abcdef";

void appendEscape(QByteArray& out, char16_t u) {
  out += "\\u";
  out += kHex[(u >> 12) & 0xf];
  out += kHex[(u >> 8) & 0xf];
  out += kHex[(u >> 4) & 0xf];
  out += kHex[u & 0xf];
}

// The range of the code point picks the byte count: U+00E9 gives the two bytes c3 a9, U+20AC the
// three bytes e2 82 ac. Callers must keep surrogates out, since the three-byte branch would encode
// them without complaint.
void appendUtf8(QByteArray& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xc0 | (c >> 6));
    out += char(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += char(0xe0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3f));
    out += char(0x80 | (c & 0x3f));
  } else {
    out += char(0xf0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3f));
    out += char(0x80 | ((c >> 6) & 0x3f));
    out += char(0x80 | (c & 0x3f));
  }
}

}  // namespace

void appendString(QByteArray& out, const QString& text) {
  // A lower bound only: escapes and characters beyond ASCII make the buffer grow further.
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = p[i];
    switch (u) {
    case u'"': out += "\\\""; continue;
    case u'\\': out += "\\\\"; continue;
    case u'\b': out += "\\b"; continue;
    case u'\f': out += "\\f"; continue;
    case u'\n': out += "\\n"; continue;
    case u'\r': out += "\\r"; continue;
    case u'\t': out += "\\t"; continue;
    default: break;
    }
    if (u < 0x20) {
      // Control characters without a short escape end up here, such as U+0001.
      appendEscape(out, u);
    } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
      // Both halves make one code point: d83d and de00 give U+1F600, written as f0 9f 98 80.
      appendUtf8(out, QChar::surrogateToUcs4(u, p[i + 1]));
      // The low half is used up; read again it would be escaped as a lone surrogate.
      ++i;
    } else if (QChar::isSurrogate(u)) {
      appendEscape(out, u);  // a lone surrogate has no UTF-8 form
    } else {
      appendUtf8(out, u);
    }
  }
  out += '"';
}

void appendValue(QByteArray& out, const QJsonValue& value) {
  switch (value.type()) {
  case QJsonValue::Null:
  case QJsonValue::Undefined: out += "null"; return;
  case QJsonValue::Bool: out += value.toBool() ? "true" : "false"; return;
  case QJsonValue::String: appendString(out, value.toString()); return;
  case QJsonValue::Double: {
    // QJsonValue keeps whole numbers that a double holds exactly as integers.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong) {
      // Going through a double would round past 2^53: 9007199254740993 would come out as
      // 9007199254740992.
      out += QByteArray::number(v.toLongLong());
      return;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d))
      throw NotFinite();
    out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    return;
  }
  case QJsonValue::Array: out += QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact); return;
  case QJsonValue::Object: out += QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact); return;
  }
}

// A whole double comes out without decimals here, 245.0 as 245; appendDecimal() is the one that
// keeps the ".0".
void appendNumber(QByteArray& out, double number) {
  appendValue(out, QJsonValue(number));
}

void appendDecimal(QByteArray& out, double number) {
  if (!std::isfinite(number))
    throw NotFinite();
  // The shortest text that reads back the same: plain digits from 0.0001 to below 1e16
  // (and zero), an exponent outside that range.
  const double magnitude = std::abs(number);
  // With 'g' the shortest form of 100000 would be 1e+05; 'f' keeps it as 100000, ready for the
  // ".0" below.
  const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
  QByteArray text = QByteArray::number(number, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
  if (text == "-0")
    text = "0";
  // An exponent already marks the number as a decimal, and 1e+16.0 would not be JSON.
  if (!text.contains('.') && !text.contains('e'))
    text += ".0";
  out += text;
}

QByteArray value(const QJsonValue& v) {
  QByteArray out;
  appendValue(out, v);
  return out;
}

}  // namespace json_writer

// The parse only checks the text. The body is cut from the original bytes, so key order and the
// spelling of numbers survive.
std::optional<OrderedJsonObject> OrderedJsonObject::fromJson(const QByteArray& objectText) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(objectText, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return std::nullopt;
  const QByteArray text = objectText.trimmed();
  OrderedJsonObject o;
  // The outer trim puts the braces at both ends; the inner one turns "{ }" into an empty body,
  // which key() needs to leave out the comma.
  o.body_ = text.mid(1, text.size() - 2).trimmed();
  return o;
}

// Must be followed at once by a value. A key that is already present is not noticed, so adding it
// again writes the member twice.
void OrderedJsonObject::key(const QString& key) {
  if (!body_.isEmpty())
    body_ += ',';
  json_writer::appendString(body_, key);
  body_ += ':';
}

void OrderedJsonObject::key(QLatin1String key) {
  this->key(QString(key));
}

OrderedJsonObject& OrderedJsonObject::add(QLatin1String k, const QJsonValue& value) {
  const QByteArray text = json_writer::value(value);  // throws before the key is written
  key(k);
  body_ += text;
  return *this;
}

OrderedJsonObject& OrderedJsonObject::add(QLatin1String k, json_writer::Decimal value) {
  QByteArray number;
  json_writer::appendDecimal(number, value.value);  // throws before the key is written
  key(k);
  body_ += number;
  return *this;
}

OrderedJsonObject& OrderedJsonObject::add(QLatin1String k, const OrderedJsonObject& value) {
  key(k);
  body_ += value.toJson();
  return *this;
}

OrderedJsonObject& OrderedJsonObject::add(QLatin1String k, const OrderedJsonArray& value) {
  key(k);
  body_ += value.toJson();
  return *this;
}

OrderedJsonObject& OrderedJsonObject::add(const QString& k, const QJsonValue& value) {
  const QByteArray text = json_writer::value(value);  // throws before the key is written
  key(k);
  body_ += text;
  return *this;
}

OrderedJsonObject& OrderedJsonObject::add(const QString& k, const OrderedJsonObject& value) {
  key(k);
  body_ += value.toJson();
  return *this;
}

OrderedJsonObject& OrderedJsonObject::add(const QString& k, const OrderedJsonArray& value) {
  key(k);
  body_ += value.toJson();
  return *this;
}

QByteArray OrderedJsonObject::toJson() const {
  QByteArray out;
  out.reserve(body_.size() + 2);
  out += '{';
  out += body_;
  out += '}';
  return out;
}

QJsonObject OrderedJsonObject::toObject() const {
  // Numbers and nested values are parsed anew; of a key written twice the last value stays.
  return QJsonDocument::fromJson(toJson()).object();
}

// Counts the element as well as separating it, so it runs exactly once per element, after anything
// that can throw.
void OrderedJsonArray::sep() {
  if (size_++ > 0)
    body_ += ',';
}

OrderedJsonArray& OrderedJsonArray::append(const QJsonValue& value) {
  // Rendered first, so a throw leaves neither a stray comma nor a raised count.
  const QByteArray text = json_writer::value(value);
  sep();
  body_ += text;
  return *this;
}

OrderedJsonArray& OrderedJsonArray::append(json_writer::Decimal value) {
  QByteArray number;
  json_writer::appendDecimal(number, value.value);
  sep();
  body_ += number;
  return *this;
}

OrderedJsonArray& OrderedJsonArray::append(const OrderedJsonObject& value) {
  sep();
  body_ += value.toJson();
  return *this;
}

OrderedJsonArray& OrderedJsonArray::append(const OrderedJsonArray& value) {
  sep();
  body_ += value.toJson();
  return *this;
}

// The text is not checked and counts as one element, so it must hold exactly one JSON value.
OrderedJsonArray& OrderedJsonArray::appendRaw(const QByteArray& json) {
  sep();
  body_ += json;
  return *this;
}

QByteArray OrderedJsonArray::toJson() const {
  QByteArray out;
  out.reserve(body_.size() + 2);
  out += '[';
  out += body_;
  out += ']';
  return out;
}
