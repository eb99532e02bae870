/*
 * Gives a font held in memory a new family name by editing its table directory and appending a
 * fresh name table. withFamily checks the directory and finds the two tables it needs, readNames
 * copies the name records out, and writeNames packs the altered records again. The other tables
 * keep their offsets, since the new table goes behind them. Checksums come last, because they
 * cover the bytes written before. Malformed input ends in an empty array instead of a partly
 * changed font.
 */
#include "utils/sfnt_family.h"

#include <QtEndian>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace sfnt {

namespace {

constexpr int kHeaderSize = 12;
constexpr int kTableRecordSize = 16;
constexpr int kNameRecordSize = 12;

enum NameId : quint16 { Family = 1, Style = 2, FullName = 4, MacFamily = 18, TypoFamily = 16, WwsFamily = 21 };

// Neither reader checks its range: the caller must have shown that the 2 or 4 bytes at `at` lie
// inside the array.
quint16 u16(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }
void put16(QByteArray& b, quint16 v) {
  char c[2];
  qToBigEndian(v, c);
  b.append(c, 2);
}
void set32(QByteArray& b, qsizetype at, quint32 v) { qToBigEndian(v, b.data() + at); }

// Adds big-endian 32-bit words modulo 2^32, a short last word being filled with zeros: bytes 01 02
// 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
quint32 checksum(const QByteArray& b, qsizetype at, qsizetype length) {
  quint32 sum = 0;
  for (qsizetype i = 0; i < length; i += 4) {
    quint32 word = 0;
    for (qsizetype k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < length ? quint8(b[at + i + k]) : 0);
    sum += word;
  }
  return sum;
}

struct NameRecord {
  quint16 platform, encoding, language, id;
  QByteArray text;  // encoded as the platform writes it
};

// Windows and Unicode platforms store UTF-16BE; the Mac Roman platform one byte a character.
bool isUtf16(quint16 platform) { return platform == 0 || platform == 3; }

QByteArray encode(const QString& s, quint16 platform) {
  if (!isUtf16(platform))
    return s.toLatin1();
  QByteArray out;
  for (QChar c : s)
    put16(out, c.unicode());
  return out;
}

// An odd byte at the end of UTF-16 text is dropped.
QString decode(const QByteArray& b, quint16 platform) {
  if (!isUtf16(platform))
    return QString::fromLatin1(b);
  QString out;
  for (qsizetype i = 0; i + 1 < b.size(); i += 2)
    out.append(QChar(u16(b, i)));
  return out;
}

// The caller guarantees that `at` and `length` lie inside the font; the checks here keep records
// and strings inside the table. One string that runs past its end rejects the whole table.
std::optional<std::vector<NameRecord>> readNames(const QByteArray& font, qsizetype at, qsizetype length) {
  if (length < 6)
    return std::nullopt;
  const int count = u16(font, at + 2);
  const qsizetype strings = at + u16(font, at + 4);
  if (6 + qsizetype(count) * kNameRecordSize > length)
    return std::nullopt;
  std::vector<NameRecord> names;
  for (int i = 0; i < count; ++i) {
    const qsizetype r = at + 6 + qsizetype(i) * kNameRecordSize;
    const qsizetype start = strings + u16(font, r + 10);
    const qsizetype size = u16(font, r + 8);
    if (start + size > at + length)
      return std::nullopt;
    NameRecord n{u16(font, r), u16(font, r + 2), u16(font, r + 4), u16(font, r + 6), font.mid(start, size)};
    // Language-tag records exist only in format 1, which the rewritten table does not keep.
    if (n.language < 0x8000)
      names.push_back(std::move(n));
  }
  return names;
}

// The empty array when the strings outgrow the table's 16-bit offsets.
QByteArray writeNames(std::vector<NameRecord> names) {
  // The format wants the records in this order; the stable sort leaves records with equal keys as
  // they were.
  std::stable_sort(names.begin(), names.end(), [](const NameRecord& a, const NameRecord& b) {
    return std::tie(a.platform, a.encoding, a.language, a.id) < std::tie(b.platform, b.encoding, b.language, b.id);
  });
  QByteArray table, strings;
  put16(table, 0);
  put16(table, quint16(names.size()));
  put16(table, quint16(6 + names.size() * kNameRecordSize));
  for (const NameRecord& n : names) {
    // The last value is where this text will start, so the record is written before the text is
    // appended.
    for (quint16 v : {n.platform, n.encoding, n.language, n.id, quint16(n.text.size()), quint16(strings.size())})
      put16(table, v);
    strings.append(n.text);
    if (strings.size() > 0xFFFF)
      return {};
  }
  return table + strings;
}

}  // namespace

QByteArray withFamily(const QByteArray& font, const QString& family) {
  if (font.size() < kHeaderSize)
    return {};
  const quint32 version = u32(font, 0);
  if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
    return {};
  const int tables = u16(font, 4);
  if (kHeaderSize + qsizetype(tables) * kTableRecordSize > font.size())
    return {};
  qsizetype nameRecord = -1, headRecord = -1;
  for (int i = 0; i < tables; ++i) {
    const qsizetype r = kHeaderSize + qsizetype(i) * kTableRecordSize;
    // Every table is checked, not just the two used below; later reads through directory offsets
    // rely on it.
    if (qsizetype(u32(font, r + 8)) + qsizetype(u32(font, r + 12)) > font.size())
      return {};
    const QByteArray tag = font.mid(r, 4);
    if (tag == "name")
      nameRecord = r;
    else if (tag == "head")
      headRecord = r;
  }
  // The checksum adjustment takes bytes 8 to 11 of head, hence the minimum of 12.
  if (nameRecord < 0 || headRecord < 0 || u32(font, headRecord + 12) < 12)
    return {};
  auto names = readNames(font, u32(font, nameRecord + 8), u32(font, nameRecord + 12));
  if (!names)
    return {};

  // Each platform's style name, for the full name.
  std::map<std::tuple<quint16, quint16, quint16>, QString> styles;
  // Gathered in a pass of its own, so a full name may come before its style in the table.
  for (const NameRecord& n : *names)
    if (n.id == Style)
      styles[{n.platform, n.encoding, n.language}] = decode(n.text, n.platform);
  for (NameRecord& n : *names) {
    if (n.id == Family || n.id == TypoFamily || n.id == MacFamily || n.id == WwsFamily) {
      n.text = encode(family, n.platform);
    } else if (n.id == FullName) {
      const auto found = styles.find({n.platform, n.encoding, n.language});
      const QString style = found == styles.end() ? QString() : found->second;
      // With family "Shop Sans", the style "Bold" gives "Shop Sans Bold", while "Regular" or no
      // style gives "Shop Sans".
      n.text = encode(style.isEmpty() || style == QLatin1String("Regular") ? family : family + QLatin1Char(' ') + style,
                      n.platform);
    }
  }

  // The new name table goes at the end, 4-byte aligned; the old one stays unused.
  QByteArray out = font;
  // A size of 10 gets 2 bytes; a size of 12 gets none, as the outer remainder turns 4 into 0.
  out.append(QByteArray((4 - out.size() % 4) % 4, '\0'));
  const QByteArray table = writeNames(std::move(*names));
  if (table.isEmpty())
    return {};
  const qsizetype at = out.size();
  out.append(table);
  out.append(QByteArray((4 - out.size() % 4) % 4, '\0'));
  set32(out, nameRecord + 4, checksum(out, at, table.size()));
  set32(out, nameRecord + 8, quint32(at));
  set32(out, nameRecord + 12, quint32(table.size()));
  // The whole font sums to 0xB1B0AFBA once head's adjustment is in.
  const qsizetype adjustment = u32(out, headRecord + 8) + 8;
  // The old adjustment would otherwise count in the sum below. The subtraction may wrap, which is
  // right for a sum modulo 2^32.
  set32(out, adjustment, 0);
  set32(out, adjustment, 0xB1B0AFBA - checksum(out, 0, out.size()));
  return out;
}

}  // namespace sfnt
