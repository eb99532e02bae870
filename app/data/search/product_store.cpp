/*
 * Keeps products as compact binary records in large shared chunks and turns them back into JSON,
 * key fields or single values. A record is a member count followed by pairs of key id and tagged
 * value; the ids index a table of names shared by the store's records. Writer encodes a product
 * into a scratch buffer, commit copies it into a chunk, and locs_ maps the product's index to its
 * place; Reader decodes from there. Committed bytes are not rewritten, so records and snapshots
 * can share chunks with a store that goes on growing. For parallel loading, parts() hands out
 * stores with a closed copy of the key table, and absorb() takes their chunks back without
 * re-encoding.
 */
#include "data/search/product_store.h"

#include "data/search/utf8_order.h"
#include "base/huge_pages.h"
#include "base/json_writer.h"

#include <QJsonArray>
#include <QLocale>
#include <QVariant>

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Value tags of the records. A text that is not valid UTF-16 (a lone surrogate)
// has no UTF-8 form and is kept as UTF-16 code units.
enum Tag : uint8_t { kNull, kFalse, kTrue, kInt, kDouble, kString, kArray, kObject, kString16 };

// Records are laid into chunks of this size, one huge page each; a larger
// record gets a chunk of its own.
constexpr uint32_t kChunkBits = 21;
// A record's place is one 32-bit number: the chunk's index above these 21 bits, the byte offset
// below them. Offset 40 in chunk 3 is (3 << 21) | 40 = 6291496.
constexpr uint32_t kChunkSize = 1u << kChunkBits;

// The deleter remembers the size because deallocate needs it as well as the pointer.
std::shared_ptr<char[]> newChunk(size_t size) {
  return std::shared_ptr<char[]>(static_cast<char*>(huge_pages::allocate(size)),
                                 [size](char* p) { huge_pages::deallocate(p, size); });
}

// Seven bits a byte, lowest first, with the top bit set on all but the last byte: 300 becomes AC
// 02.
void putVarint(QByteArray& out, quint64 v) {
  while (v >= 0x80) {
    out += char(uint8_t(v) | 0x80);
    v >>= 7;
  }
  out += char(uint8_t(v));
}

// Leaves p just past the number. There is no end to check against, so p must stand where putVarint
// wrote one.
quint64 getVarint(const char*& p) {
  quint64 v = 0;
  int shift = 0;
  while (true) {
    const uint8_t b = uint8_t(*p++);
    v |= quint64(b & 0x7f) << shift;
    if (!(b & 0x80))
      return v;
    shift += 7;
  }
}

// Key names are kept as UTF-8. A name with a lone surrogate (valid JSON text
// without a UTF-8 form) keeps each such code unit in its three-byte form
// (ED A0..BF xx), which UTF-8 never holds: no two names collapse into one.
bool hasLoneSurrogate(QByteArrayView name) {
  for (qsizetype i = 0; i + 1 < name.size(); ++i)
    if (uint8_t(name[i]) == 0xED && uint8_t(name[i + 1]) >= 0xA0)
      return true;
  return false;
}

// Well-formed stretches go through toUtf8 and only the lone surrogates are encoded by hand: D800
// becomes ED A0 80. keyName is the inverse, and both must change together.
QByteArray keyBytes(const QString& name) {
  if (QStringView(name).isValidUtf16())
    return name.toUtf8();
  QByteArray out;
  qsizetype from = 0;
  const auto flush = [&](qsizetype to) { out += QStringView(name).sliced(from, to - from).toUtf8(); };
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t u = name.at(i).unicode();
    // A proper pair is stepped over as a whole and stays in the pending stretch, so toUtf8 gives
    // it the normal four-byte form.
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
      ++i;
      continue;
    }
    if (!QChar::isSurrogate(u))
      continue;
    flush(i);
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
    from = i + 1;
  }
  flush(name.size());
  return out;
}

QString keyName(QByteArrayView bytes) {
  if (!hasLoneSurrogate(bytes))
    return QString::fromUtf8(bytes);
  QString out;
  qsizetype from = 0;
  // The bound leaves room for all three bytes of an encoded surrogate.
  for (qsizetype i = 0; i + 2 < bytes.size(); ++i) {
    if (uint8_t(bytes[i]) != 0xED || uint8_t(bytes[i + 1]) < 0xA0)
      continue;
    out += QString::fromUtf8(bytes.sliced(from, i - from));
    // Puts back the bits keyBytes split up: ED A0 80 gives D000 | (20 << 6) | 0 = D800, in hex.
    out += QChar(char16_t(0xD000 | ((uint8_t(bytes[i + 1]) & 0x3F) << 6) | (uint8_t(bytes[i + 2]) & 0x3F)));
    i += 2;
    from = i + 1;
  }
  out += QString::fromUtf8(bytes.sliced(from));
  return out;
}

// The stored length counts bytes, not code units, so that Reader::skip can treat both kinds of
// string alike. The copy goes through memcpy because p may be at an odd address.
QString getString16(const char*& p) {
  const quint64 n = getVarint(p);
  QString s(qsizetype(n / 2), Qt::Uninitialized);
  std::memcpy(s.data(), p, size_t(n));
  p += n;
  return s;
}

// Folds the sign into the lowest bit so that small negative numbers also make short varints: 0,
// -1, 1, -2 become 0, 1, 2, 3.
quint64 zigzag(qint64 v) { return (quint64(v) << 1) ^ quint64(v >> 63); }
qint64 unzigzag(quint64 v) { return qint64(v >> 1) ^ -qint64(v & 1); }

// The eight bytes are stored as they lie in memory; values in a record are not aligned, hence
// memcpy here and in getDouble.
void putDouble(QByteArray& out, double d) {
  char bytes[sizeof d];
  std::memcpy(bytes, &d, sizeof d);
  out.append(bytes, sizeof d);
}

double getDouble(const char*& p) {
  double d;
  std::memcpy(&d, p, sizeof d);
  p += sizeof d;
  return d;
}

const char kHex[] = "0123456789abcdef";

// A UTF-8 text as QJsonDocument writes a string.
void appendString(QByteArray& out, QByteArrayView s) {
  out += '"';
  // Start of the bytes not yet copied. Bytes that need no escape, including those of multi-byte
  // characters, are appended a stretch at a time.
  qsizetype run = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const uint8_t c = uint8_t(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\')
      continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
      break;
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

// JSON has no form for infinity or NaN, so they are written as null.
void appendDouble(QByteArray& out, double d) {
  if (std::isfinite(d))
    out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
  else
    out += "null";
}

// A text the way Product::asText reads a value.
QByteArray numberText(double d) {
  // A whole decimal prints without exponent or fraction: 5.0 gives "5", 2.5 stays "2.5". The bound
  // keeps the cast inside the range of qint64, and NaN fails the first comparison.
  if (std::trunc(d) == d && std::abs(d) < 9.0e18)
    return QByteArray::number(qint64(d));
  return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

// Reads records; every call starts at a value's tag.
class ProductStore::Reader {
public:
  // Only a reference is kept: the name table must outlive the reader and must not be changed while
  // it reads.
  explicit Reader(const std::vector<QByteArray>& names) : names_(names) {}

  // Moves p past one value without building it. Null, false and true are a tag alone and fall to
  // the default. It must consume exactly what Writer puts out for each tag, or the members after
  // it are misread.
  static void skip(const char*& p) {
    switch (uint8_t(*p++)) {
    case kInt: getVarint(p); return;
    case kDouble: p += sizeof(double); return;
    case kString:
    case kString16: {
      const quint64 n = getVarint(p);
      p += n;
      return;
    }
    case kArray:
      for (quint64 n = getVarint(p); n > 0; --n)
        skip(p);
      return;
    case kObject:
      for (quint64 n = getVarint(p); n > 0; --n) {
        getVarint(p);
        skip(p);
      }
      return;
    default: return;
    }
  }

  QJsonValue value(const char*& p) const {
    switch (uint8_t(*p++)) {
    case kFalse: return QJsonValue(false);
    case kTrue: return QJsonValue(true);
    case kInt: return QJsonValue(unzigzag(getVarint(p)));
    case kDouble: return QJsonValue(getDouble(p));
    case kString: {
      const quint64 n = getVarint(p);
      const QString s = QString::fromUtf8(p, qsizetype(n));
      p += n;
      return QJsonValue(s);
    }
    case kString16: return QJsonValue(getString16(p));
    case kArray: {
      QJsonArray a;
      for (quint64 n = getVarint(p); n > 0; --n)
        a.append(value(p));
      return a;
    }
    case kObject: return object(p);
    default: return QJsonValue(QJsonValue::Null);
    }
  }

  // At an object's member count (a record starts so).
  QJsonObject object(const char*& p) const {
    QJsonObject o;
    for (quint64 n = getVarint(p); n > 0; --n) {
      // The id is read in a statement of its own because value(p) moves the same cursor, and the
      // id comes first in the record.
      const QByteArray& key = names_[size_t(getVarint(p))];
      o.insert(keyName(key), value(p));
    }
    return o;
  }

  // Goes straight from the record to JSON text without building QJsonValues; members come out in
  // the order they were stored.
  void write(const char*& p, QByteArray& out) const {
    switch (uint8_t(*p++)) {
    case kFalse: out += "false"; return;
    case kTrue: out += "true"; return;
    case kInt: out += QByteArray::number(unzigzag(getVarint(p))); return;
    case kDouble: appendDouble(out, getDouble(p)); return;
    case kString: {
      const quint64 n = getVarint(p);
      appendString(out, QByteArrayView(p, qsizetype(n)));
      p += n;
      return;
    }
    case kString16: json_writer::appendString(out, getString16(p)); return;
    case kArray: {
      out += '[';
      for (quint64 n = getVarint(p), i = 0; i < n; ++i) {
        if (i)
          out += ',';
        write(p, out);
      }
      out += ']';
      return;
    }
    case kObject: writeObject(p, out); return;
    default: out += "null"; return;
    }
  }

  void writeObject(const char*& p, QByteArray& out) const {
    out += '{';
    for (quint64 n = getVarint(p), i = 0; i < n; ++i) {
      if (i)
        out += ',';
      const QByteArray& key = names_[size_t(getVarint(p))];
      // Such a name is not valid UTF-8, so it is turned back into UTF-16 and left to the writer
      // that takes a QString.
      if (hasLoneSurrogate(key))
        json_writer::appendString(out, keyName(key));
      else
        appendString(out, key);
      out += ':';
      write(p, out);
    }
    out += '}';
  }

  // A top-level member's text as Product::asText reads it.
  // `borrow`: a text stored as UTF-8 is given without a copy, pointing into the record.
  static QByteArray text(const char* p, bool borrow = false) {
    // p is a copy here, so the caller's cursor still stands at the tag and has to be moved on with
    // skip. Null, arrays and objects give a null QByteArray.
    switch (uint8_t(*p++)) {
    case kFalse: return "false";
    case kTrue: return "true";
    case kInt: return QByteArray::number(unzigzag(getVarint(p)));
    case kDouble: return numberText(getDouble(p));
    case kString: {
      const quint64 n = getVarint(p);
      // Borrowed bytes have no terminating zero and are valid only while the record's chunk lives.
      // The other kinds of value are converted and so own their bytes even when borrowing was
      // asked for.
      return borrow ? QByteArray::fromRawData(p, qsizetype(n)) : QByteArray(p, qsizetype(n));
    }
    case kString16: return getString16(p).toUtf8();
    default: return QByteArray();
    }
  }

  // A top-level member as Product::asWhole reads it.
  static std::optional<qint64> whole(const char* p) {
    switch (uint8_t(*p++)) {
    case kInt: return unzigzag(getVarint(p));
    case kDouble: {
      // The fraction is cut off towards zero: 12.9 gives 12, -12.9 gives -12. Values that would
      // not fit a qint64 give none.
      const double d = std::trunc(getDouble(p));
      if (!std::isfinite(d) || std::abs(d) >= 9.0e18)
        return std::nullopt;
      return qint64(d);
    }
    default: return std::nullopt;
    }
  }

private:
  const std::vector<QByteArray>& names_;
};

// Writes records with members in key order; a repeated key keeps its last value.
class ProductStore::Writer {
public:
  explicit Writer(ProductStore& store) : store_(store) {}

  // Fails when an object at any depth has a key the closed table lacks. What was already put into
  // out stays there, so the caller must discard it.
  bool value(const simdjson::dom::element& e, QByteArray& out) {
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::ARRAY: {
      // The unchecked getters in this switch rely on the case label having settled the type.
      const simdjson::dom::array a = e.get_array().value_unsafe();
      out += char(kArray);
      putVarint(out, a.size());
      for (const simdjson::dom::element item : a)
        if (!value(item, out))
          return false;
      return true;
    }
    case element_type::OBJECT: out += char(kObject); return object(e.get_object().value_unsafe(), out);
    case element_type::INT64: out += char(kInt); putVarint(out, zigzag(e.get_int64().value_unsafe())); return true;
    // Past the range of qint64 a number is read as a decimal, as QJsonDocument does.
    case element_type::UINT64: out += char(kDouble); putDouble(out, double(e.get_uint64().value_unsafe())); return true;
    case element_type::DOUBLE: out += char(kDouble); putDouble(out, e.get_double().value_unsafe()); return true;
    case element_type::STRING: {
      const std::string_view s = e.get_string().value_unsafe();
      out += char(kString);
      putVarint(out, s.size());
      out.append(s.data(), qsizetype(s.size()));
      return true;
    }
    case element_type::BOOL: out += char(e.get_bool().value_unsafe() ? kTrue : kFalse); return true;
    case element_type::NULL_VALUE: out += char(kNull); return true;
    }
    return false;
  }

  // The members of an object, without a tag (a record is one); false when a
  // key is unknown to a closed key table.
  // `top`: a product's record, whose keys are tried against the product before.
  bool object(const simdjson::dom::object& o, QByteArray& out, bool top = false) {
    // Key and value only point into the parsed document, which must stay alive until the record is
    // written.
    struct Member {
      std::string_view key;
      simdjson::dom::element value;
    };
    // Products have a few dozen members: they are sorted on the stack.
    constexpr size_t kOnStack = 48;
    Member onStack[kOnStack];
    std::vector<Member> onHeap;
    size_t n = o.size();
    if (n >= 0xFFFFFF)  // the count saturates there
      n = size_t(std::distance(o.begin(), o.end()));
    Member* members = onStack;
    if (n > kOnStack) {
      onHeap.resize(n);
      members = onHeap.data();
    }
    size_t count = 0;
    for (const auto field : o)
      if (count < n)
        members[count++] = {field.key, field.value};
    // A product's keys are most often those of the product before, in the same
    // order: then they are known to be in order, distinct, and their ids known.
    std::vector<uint32_t>& last = store_.lastKeys_;
    // Comparing names one by one replaces a sort and a hash lookup for each key. Nested objects do
    // not take part, so they neither use nor disturb lastKeys_.
    bool asBefore = top && count == last.size();
    for (size_t i = 0; i < count && asBefore; ++i)
      asBefore = QByteArrayView(store_.names_[last[i]]) == QByteArrayView(members[i].key.data(), qsizetype(members[i].key.size()));
    // The order comes from utf8_order::compare, not from comparing the views directly; equality
    // below is tested on the bytes.
    const auto before = [](const Member& a, const Member& b) {
      return utf8_order::compare(QByteArrayView(a.key.data(), qsizetype(a.key.size())),
                                 QByteArrayView(b.key.data(), qsizetype(b.key.size()))) < 0;
    };
    // Key order; among equal keys the last one written is kept. Objects written
    // by QJsonDocument are in that order already, without repeats.
    bool ordered = true;
    // The test is strict, so two equal neighbours also count as unordered. The sort that follows
    // is stable, which leaves equal keys in the order of the text, the last written one last.
    for (size_t i = 1; i < count && ordered && !asBefore; ++i)
      ordered = before(members[i - 1], members[i]);
    if (!ordered)
      std::stable_sort(members, members + count, before);
    // Counts each run of equal keys once, at its last member: a, a, b gives 2.
    size_t distinct = asBefore ? count : 0;
    for (size_t i = 0; i < count && !asBefore; ++i)
      distinct += (i + 1 == count || members[i].key != members[i + 1].key) ? 1 : 0;
    // Keys in order and distinct are remembered for the next product.
    const bool remember = top && !asBefore && ordered && distinct == count;
    // Cleared even when this product's keys will not be remembered, so that the next product is
    // not matched against a list from further back.
    if (top && !asBefore)
      last.clear();
    // The count precedes the members, so repeats have to be found before anything is written.
    putVarint(out, quint64(distinct));
    for (size_t i = 0; i < count; ++i) {
      // Must skip exactly the members left out of distinct, otherwise the stored count would not
      // match the pairs that follow.
      if (i + 1 < count && members[i].key == members[i + 1].key)
        continue;
      const uint32_t id =
          asBefore ? last[i] : store_.keyId(QByteArrayView(members[i].key.data(), qsizetype(members[i].key.size())));
      // lastKeys_ may by now hold the first few ids of this product. That does no harm: they are
      // in order and distinct, so a later product with just those keys may reuse them.
      if (id == kUnknownKey)
        return false;
      if (remember)
        last.push_back(id);
      putVarint(out, id);
      if (!value(members[i].value, out))
        return false;
    }
    return true;
  }

  void value(const QJsonValue& v, QByteArray& out) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += char(kNull); return;
    case QJsonValue::Bool: out += char(v.toBool() ? kTrue : kFalse); return;
    case QJsonValue::Double: {
      // The variant tells whether the number is held as an integer. If so it is stored as one,
      // which keeps it exact where a double would round, above 2^53.
      const QVariant n = v.toVariant();
      if (n.typeId() == QMetaType::LongLong) {
        out += char(kInt);
        putVarint(out, zigzag(n.toLongLong()));
      } else {
        out += char(kDouble);
        putDouble(out, v.toDouble());
      }
      return;
    }
    case QJsonValue::String: {
      const QString text = v.toString();
      if (!QStringView(text).isValidUtf16()) {
        out += char(kString16);
        // Two bytes for each code unit, since the length is in bytes.
        putVarint(out, quint64(text.size()) * 2);
        out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return;
      }
      const QByteArray s = text.toUtf8();
      out += char(kString);
      putVarint(out, quint64(s.size()));
      out += s;
      return;
    }
    case QJsonValue::Array: {
      const QJsonArray a = v.toArray();
      out += char(kArray);
      putVarint(out, quint64(a.size()));
      for (const QJsonValue& item : a)
        value(item, out);
      return;
    }
    case QJsonValue::Object: out += char(kObject); object(v.toObject(), out); return;
    }
  }

  // QJsonObject already iterates in key order without repeats, so nothing is sorted here. keys is
  // passed for the product itself only; a nested object's "id" or "name" does not overwrite the
  // product's.
  void object(const QJsonObject& o, QByteArray& out, ProductKeys* keys = nullptr) {
    putVarint(out, quint64(o.size()));
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
      const uint32_t id = store_.keyId(keyBytes(it.key()));
      putVarint(out, id);
      // An offset rather than a pointer, because writing the value may move out's buffer. The
      // pointer for noteKey is formed once the value is complete.
      const qsizetype at = out.size();
      value(it.value(), out);
      if (keys)
        store_.noteKey(id, out.constData() + at, *keys);
    }
  }

private:
  ProductStore& store_;
};

// Entering these names first lets noteKey compare ids instead of text and puts them into each
// closed copy of the table. keyId uses names_, slots_ and closed_, so those members must be
// initialised before the ids.
ProductStore::ProductStore()
    : idKey_(keyId("id")), nameKey_(keyId("name")), brandKey_(keyId("brand")), skuKey_(keyId("sku")),
      barcodeKey_(keyId("barcode")) {}

// Key names and their ids stay, so lastKeys_ and the five fixed ids remain right. Chunks still
// held by a record or snapshot live on until that is gone.
void ProductStore::clear() {
  chunks_.clear();
  locs_.clear();
  locs_.shrink_to_fit();
}

// Gives one closed store for each entry of room, in the same order. Each gets a first chunk of the
// bytes asked for, cut from one block: room of 3000000, 1000 and 0 makes a block of 2097152 + 1000
// bytes, with the second part at offset 2097152 and the third without a chunk. A part that needs
// more gets further chunks from commit.
std::vector<ProductStore> ProductStore::parts(const std::vector<size_t>& room) const {
  std::vector<ProductStore> out;
  out.reserve(room.size());
  size_t total = 0;
  for (size_t r : room)
    total += std::min<size_t>(r, kChunkSize);
  // One block shared by every part's first chunk; it lives while any of them does.
  std::shared_ptr<char[]> block = total ? newChunk(total) : nullptr;
  size_t offset = 0;
  for (size_t r : room) {
    ProductStore& p = out.emplace_back(ProductStore(*this, true));
    // A chunk may not exceed kChunkSize, since the offset in a record's place has only 21 bits.
    const uint32_t size = uint32_t(std::min<size_t>(r, kChunkSize));
    if (size > 0)
      p.chunks_.push_back({std::shared_ptr<char[]>(block, block.get() + offset), size, 0});
    offset += size;
  }
  return out;
}

// Copies the key table but no records. A closed store refuses new names, so an id means the same
// in all parts as in the store they came from.
ProductStore::ProductStore(const ProductStore& keysOf, bool closed)
    : names_(keysOf.names_), slots_(keysOf.slots_), closed_(closed), idKey_(keysOf.idKey_), nameKey_(keysOf.nameKey_),
      brandKey_(keysOf.brandKey_), skuKey_(keysOf.skuKey_), barcodeKey_(keysOf.barcodeKey_) {}

// Moves the part's records behind this store's, in order. Their bytes are taken as they are, so
// the part's key ids must agree with this store's, as they do for one made by parts().
void ProductStore::absorb(ProductStore&& part) {
  // The chunk filled so far takes no more records: its unused room goes back.
  if (!chunks_.empty() && !part.chunks_.empty()) {
    Chunk& last = chunks_.back();
    // Only the tail behind the last record is released. Setting the capacity to what is used keeps
    // commit from writing there later and makes memoryBytes count the chunk at its reduced size.
    huge_pages::release(last.data.get() + last.used, last.capacity - last.used);
    last.capacity = last.used;
  }
  // Taken before the part's chunks are added. Shifting by whole chunks leaves the offsets alone:
  // with base 3, offset 40 in the part's chunk 1 becomes offset 40 in chunk 4.
  const uint32_t base = uint32_t(chunks_.size());
  locs_.reserve(locs_.size() + part.locs_.size());
  for (uint32_t loc : part.locs_)
    locs_.push_back(loc + (base << kChunkBits));
  for (Chunk& c : part.chunks_)
    chunks_.push_back(std::move(c));
  part.chunks_.clear();
  part.locs_.clear();
}

// Finds a name's id or, in an open store, adds the name. The slots form a hash table with linear
// probing: -1 marks a free slot, the size is a power of two so that the mask works, and at least
// half the slots stay free, which ends each search.
uint32_t ProductStore::keyId(QByteArrayView name) {
  if (!slots_.empty()) {
    const size_t mask = slots_.size() - 1;
    // The fixed seed 0 must be the same in all three probing loops; it also lets the slots be
    // copied to another store as they are.
    for (size_t i = size_t(qHash(name, 0)) & mask;; i = (i + 1) & mask) {
      const int32_t id = slots_[i];
      if (id < 0)
        break;
      if (names_[size_t(id)] == name)
        return uint32_t(id);
    }
  }
  // Checked only after the search, so a closed store still resolves the names it has.
  if (closed_)
    return kUnknownKey;
  // The id is the name's index. Names are only added at the end, so ids already written into
  // records stay valid.
  const uint32_t id = uint32_t(names_.size());
  names_.push_back(name.toByteArray());
  // With 64 slots the 33rd name triggers growth to 128. rehashKeys enters all names, the new one
  // included, so only the other branch places it by hand.
  if (names_.size() * 2 > slots_.size())
    rehashKeys();
  else
    for (size_t mask = slots_.size() - 1, i = size_t(qHash(name, 0)) & mask;; i = (i + 1) & mask)
      if (slots_[i] < 0) {
        slots_[i] = int32_t(id);
        break;
      }
  return id;
}

void ProductStore::rehashKeys() {
  slots_.assign(std::max<size_t>(64, slots_.size() * 2), -1);
  const size_t mask = slots_.size() - 1;
  for (size_t id = 0; id < names_.size(); ++id)
    for (size_t i = size_t(qHash(QByteArrayView(names_[id]), 0)) & mask;; i = (i + 1) & mask)
      if (slots_[i] < 0) {
        slots_[i] = int32_t(id);
        break;
      }
}

// value points at the member's tag. Members other than these five are ignored, and an id that is
// not a number becomes 0.
void ProductStore::noteKey(uint32_t id, const char* value, ProductKeys& keys, bool borrow) const {
  if (id == idKey_)
    keys.id = Reader::whole(value).value_or(0);
  else if (id == nameKey_)
    keys.name = Reader::text(value, borrow);
  else if (id == brandKey_)
    keys.brand = Reader::text(value, borrow);
  else if (id == skuKey_)
    keys.sku = Reader::text(value, borrow);
  else if (id == barcodeKey_)
    keys.barcode = Reader::text(value, borrow);
}

// Copies a finished record into a chunk and returns its place. A record lies within one chunk, so
// it can be read through a plain pointer.
uint32_t ProductStore::commit(const QByteArray& record) {
  const uint32_t size = uint32_t(record.size());
  if (size > kChunkSize) {
    // A record of its own size, alone in its chunk.
    std::shared_ptr<char[]> data = newChunk(size);
    std::memcpy(data.get(), record.constData(), size);
    chunks_.push_back({std::move(data), size, size});
    // Offset 0, so the 21 bits suffice however long the record is. The chunk is full at once, and
    // the next record opens another.
    return uint32_t(chunks_.size() - 1) << kChunkBits;
  }
  // What is left of a chunk too short for this record stays unused.
  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < size) {
    chunks_.push_back({newChunk(kChunkSize), kChunkSize, 0});
  }
  Chunk& c = chunks_.back();
  std::memcpy(c.data.get() + c.used, record.constData(), size);
  // The two halves cannot overlap: a record has at least the byte of its count, so one that fits
  // starts below kChunkSize.
  const uint32_t loc = (uint32_t(chunks_.size() - 1) << kChunkBits) | c.used;
  c.used += size;
  return loc;
}

// Takes apart the place commit made. The pointer stays good when chunks_ grows, because only the
// owners of the data move.
const char* ProductStore::at(uint32_t loc) const {
  return chunks_[loc >> kChunkBits].data.get() + (loc & (kChunkSize - 1));
}

// Returns none, with no record added, for an element that is not an object or when a closed table
// lacks a key. The texts in the returned keys may point into the stored record, so they must not
// be used after its chunk is freed.
std::optional<ProductKeys> ProductStore::append(const simdjson::dom::element& element) {
  simdjson::dom::object o;
  if (element.get_object().get(o) != simdjson::SUCCESS)
    return std::nullopt;
  scratch_.resize(0);  // keeps its room for the next record
  if (!Writer(*this).object(o, scratch_, true))
    return std::nullopt;
  const uint32_t loc = commit(scratch_);
  locs_.push_back(loc);
  return keysAt(at(loc), true);
}

ProductKeys ProductStore::append(const QJsonObject& json) {
  ProductKeys keys;
  scratch_.resize(0);  // keeps its room for the next record
  Writer(*this).object(json, scratch_, &keys);
  locs_.push_back(commit(scratch_));
  // Unlike the overload above, these keys were read from scratch_, which the next record
  // overwrites, so their texts are copies.
  return keys;
}

// Stores the new version as a further record and redirects the index. The old bytes stay in their
// chunk, so records and snapshots taken earlier still read the old version.
ProductKeys ProductStore::replace(int index, const QJsonObject& json) {
  ProductKeys keys;
  scratch_.resize(0);  // keeps its room for the next record
  Writer(*this).object(json, scratch_, &keys);
  locs_[size_t(index)] = commit(scratch_);
  return keys;
}

QJsonObject ProductStore::json(int index) const {
  const char* p = at(locs_[size_t(index)]);
  return Reader(names_).object(p);
}

ProductRecord ProductStore::record(int index) const {
  // The shared copy of the names is remade only when their number has changed; names are added but
  // not altered, so an equal count means equal tables.
  if (!sharedNames_ || sharedNames_->size() != names_.size())
    sharedNames_ = std::make_shared<const std::vector<QByteArray>>(names_);
  const uint32_t loc = locs_[size_t(index)];
  ProductRecord r;
  // Points at the record but shares ownership of its whole chunk, so the record outlives clear()
  // and the store itself.
  r.at_ = std::shared_ptr<const char>(chunks_[loc >> kChunkBits].data, at(loc));
  r.names_ = sharedNames_;
  return r;
}

// Walks the members until the key matches. A missing key gives Undefined, while a stored null
// gives Null, so callers can tell them apart.
QJsonValue ProductRecord::value(QLatin1String key) const {
  if (!at_)
    return QJsonValue(QJsonValue::Undefined);
  const char* p = at_.get();
  for (quint64 n = getVarint(p); n > 0; --n) {
    const QByteArray& name = (*names_)[size_t(getVarint(p))];
    // Compares raw bytes: a Latin-1 key matches only if its bytes equal the stored UTF-8, as ASCII
    // names do.
    if (name.size() == key.size() && std::memcmp(name.constData(), key.data(), size_t(key.size())) == 0)
      return ProductStore::Reader(*names_).value(p);
    ProductStore::Reader::skip(p);
  }
  return QJsonValue(QJsonValue::Undefined);
}

QJsonObject ProductRecord::object() const {
  if (!at_)
    return QJsonObject();
  const char* p = at_.get();
  return ProductStore::Reader(*names_).object(p);
}

void ProductRecord::writeJson(QByteArray& out) const {
  // A default-made record holds nothing and is written as an empty object, in line with object().
  if (!at_) {
    out += "{}";
    return;
  }
  const char* p = at_.get();
  ProductStore::Reader(*names_).writeObject(p, out);
}

void ProductStore::writeJson(int index, QByteArray& out) const {
  const char* p = at(locs_[size_t(index)]);
  Reader(names_).writeObject(p, out);
}

ProductKeys ProductStore::keys(int index) const { return keysAt(at(locs_[size_t(index)]), false); }

ProductKeys ProductStore::keysAt(const char* p, bool borrow) const {
  ProductKeys keys;
  for (quint64 n = getVarint(p); n > 0; --n) {
    const uint32_t id = uint32_t(getVarint(p));
    // noteKey gets the pointer by value and does not move it, so the value is stepped over next
    // whether or not it was of interest.
    noteKey(id, p, keys, borrow);
    Reader::skip(p);
  }
  return keys;
}

// Stops at the name without decoding other members; a product without one gives a null QByteArray.
QByteArray ProductStore::name(int index) const {
  const char* p = at(locs_[size_t(index)]);
  for (quint64 n = getVarint(p); n > 0; --n) {
    const uint32_t id = uint32_t(getVarint(p));
    if (id == nameKey_)
      return Reader::text(p);
    Reader::skip(p);
  }
  return QByteArray();
}

// Shares the chunks and copies only the places and names. Later appends write behind the bytes in
// use and replace writes a new record, so what the snapshot refers to does not change.
ProductStore::Snapshot ProductStore::snapshot() const {
  Snapshot s;
  s.chunks_.reserve(chunks_.size());
  for (const Chunk& c : chunks_)
    s.chunks_.push_back(c.data);
  s.locs_ = locs_;
  s.names_ = names_;
  return s;
}

void ProductStore::Snapshot::writeJson(int index, QByteArray& out) const {
  const uint32_t loc = locs_[size_t(index)];
  // The same arithmetic as ProductStore::at, on the snapshot's own list of chunks.
  const char* p = chunks_[loc >> kChunkBits].get() + (loc & (kChunkSize - 1));
  Reader(names_).writeObject(p, out);
}

// Counts the room of the chunks, used or not, and the list of places; key names are left out.
size_t ProductStore::memoryBytes() const {
  size_t bytes = locs_.capacity() * sizeof(uint32_t);
  for (const Chunk& c : chunks_)
    bytes += c.capacity;
  return bytes;
}
