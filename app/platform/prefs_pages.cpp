/*
 * Reads key, kind and value rows out of a SQLite file by decoding its pages directly, without
 * opening it as a database. rows() loads the file and its write-ahead log and tries candidate page
 * sizes. For each, Pages serves pages with the log's committed versions on top, and Walker
 * descends the table tree from kTableRoot, collecting rows whose key has a wanted prefix. Damaged
 * or unexpected parts are skipped, so the result may be partial. The first page size that yields a
 * row ends the search.
 */
#include "platform/prefs_pages.h"

#include <QFile>
#include <QHash>

#include <optional>
#include <set>

namespace prefs_pages {

namespace {

constexpr quint32 kTableRoot = 2;
constexpr int kMaxDepth = 20;

// Reads a big-endian number of up to 4 bytes, so 0x01 0x02 gives 258. Callers must have checked
// that the range lies inside the array.
quint32 be(const QByteArray& b, qsizetype at, int bytes) {
  quint32 v = 0;
  for (int i = 0; i < bytes; ++i)
    v = (v << 8) | quint8(b.at(at + i));
  return v;
}

// The file's pages by number, the log's committed pages over those of the file.
class Pages {
public:
  Pages(QByteArray file, const QByteArray& wal, quint32 pageSize) : file_(std::move(file)), size_(pageSize) {
    overlay(wal);
  }
  quint32 size() const { return size_; }
  std::optional<QByteArray> page(quint32 n) const {
    if (n == 0)
      return std::nullopt;
    if (const auto it = logged_.constFind(n); it != logged_.constEnd())
      return *it;
    // Page numbers start at 1: with 4096-byte pages, page 3 starts at byte 8192.
    const qsizetype at = qsizetype(n - 1) * size_;
    if (at + size_ > file_.size())
      return std::nullopt;
    return file_.mid(at, size_);
  }

private:
  void overlay(const QByteArray& wal) {
    // The lowest bit of the magic number only tells the checksum byte order, so it is masked off.
    // A log with another page size is ignored.
    if (wal.size() < 32 || (be(wal, 0, 4) & 0xfffffffeu) != 0x377f0682u || be(wal, 8, 4) != size_)
      return;
    const quint32 salt1 = be(wal, 16, 4), salt2 = be(wal, 20, 4);
    // Frames gather here and reach logged_ only at a commit, so those after the last commit are
    // left out. A later frame for the same page replaces the earlier one.
    QHash<quint32, QByteArray> frames;
    // Each frame is a 24-byte header followed by one page, after the 32-byte log header.
    for (qsizetype at = 32; at + 24 + size_ <= wal.size(); at += 24 + size_) {
      if (be(wal, at + 8, 4) != salt1 || be(wal, at + 12, 4) != salt2)
        break;  // frames of an earlier log generation
      frames.insert(be(wal, at, 4), wal.mid(at + 24, size_));
      if (be(wal, at + 4, 4) != 0)  // a commit: everything so far counts
        for (auto it = frames.constBegin(); it != frames.constEnd(); ++it)
          logged_.insert(it.key(), it.value());
    }
  }

  QByteArray file_;
  quint32 size_;
  QHash<quint32, QByteArray> logged_;
};

// SQLite's variable-length integer at `at`; none when it runs past `end`.
std::optional<quint64> varint(const QByteArray& b, qsizetype& at, qsizetype end) {
  quint64 v = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= end)
      return std::nullopt;
    const quint8 c = quint8(b.at(at++));
    // The first eight bytes carry 7 bits each and the ninth all 8, making 64. In the short form,
    // 0x81 0x01 gives 1 * 128 + 1 = 129.
    if (i == 8)
      return (v << 8) | c;
    v = (v << 7) | (c & 0x7f);
    if (!(c & 0x80))
      return v;
  }
  return v;
}

class Walker {
public:
  Walker(const Pages& pages, const QStringList& prefixes) : pages_(pages), prefixes_(prefixes) {}

  void walk(quint32 n, int depth) {
    // A damaged file can link pages in a circle; the set of visited pages and the depth limit both
    // end such a walk.
    if (depth > kMaxDepth || !seen_.insert(n).second)
      return;
    const auto page = pages_.page(n);
    if (!page)
      return;
    // Page 1 begins with the 100-byte file header, ahead of its tree header.
    const qsizetype hdr = n == 1 ? 100 : 0;
    const quint8 type = quint8(page->at(hdr));
    // 0x05 is an interior table page and 0x0d a table leaf; index pages and anything else are
    // passed over.
    if (type != 0x05 && type != 0x0d)
      return;
    const bool leaf = type == 0x0d;
    const qsizetype cells = be(*page, hdr + 3, 2);
    const qsizetype pointers = hdr + (leaf ? 8 : 12);
    if (pointers + cells * 2 > page->size())
      return;
    for (qsizetype i = 0; i < cells; ++i) {
      const qsizetype cell = be(*page, pointers + i * 2, 2);
      if (cell < pointers || cell >= page->size())
        continue;
      if (leaf)
        leafCell(*page, cell);
      else if (cell + 4 <= page->size())
        walk(be(*page, cell, 4), depth + 1);
    }
    // The right-most child sits in the page header, not in a cell, and would be missed by the
    // loop.
    if (!leaf)
      walk(be(*page, hdr + 8, 4), depth + 1);
  }

  QList<std::tuple<QByteArray, qint64, QByteArray>> found;

private:
  // The cell's whole payload, its overflow pages followed; none when any is missing.
  std::optional<QByteArray> payload(const QByteArray& page, qsizetype cell) {
    const qsizetype end = page.size();
    // A leaf cell starts with the payload size and the row id, and both reads move cell forward to
    // the payload. Sizes above 64 MiB are taken as damage.
    const auto size = varint(page, cell, end);
    if (!size || !varint(page, cell, end) || *size > quint64(64) << 20)
      return std::nullopt;
    // SQLite keeps at most x bytes in the page and spills the rest. With 4096-byte pages x is 4061
    // and m is 489; a payload of 5000 gives k = 489 + 4511 % 4092 = 908, leaving 4092 bytes,
    // exactly one overflow page.
    const qint64 p = qint64(*size), u = pages_.size(), x = u - 35;
    qint64 local = p;
    if (p > x) {
      const qint64 m = ((u - 12) * 32 / 255) - 23;
      const qint64 k = m + ((p - m) % (u - 4));
      local = k <= x ? k : m;
    }
    if (cell + local > end)
      return std::nullopt;
    QByteArray out = page.mid(cell, local);
    if (local == p)
      return out;
    if (cell + local + 4 > end)
      return std::nullopt;
    quint32 next = be(page, cell + local, 4);
    std::set<quint32> chain;
    while (out.size() < p) {
      // A page number met twice means a circular chain, and the payload counts as missing.
      const auto over = chain.insert(next).second ? pages_.page(next) : std::nullopt;
      if (!over)
        return std::nullopt;
      // The first 4 bytes of an overflow page name the next one; the minimum trims the last page
      // to what is still needed.
      out += over->mid(4, qMin<qint64>(u - 4, p - out.size()));
      next = be(*over, 0, 4);
    }
    return out;
  }

  void leafCell(const QByteArray& page, qsizetype cell) {
    const auto record = payload(page, cell);
    if (!record)
      return;
    qsizetype at = 0;
    const auto headerSize = varint(*record, at, record->size());
    if (!headerSize || *headerSize > quint64(record->size()))
      return;
    QList<quint64> types;
    // A record header holds its own size, then one type code per column. Bounding each read by the
    // header's end keeps it from running into the values.
    while (at < qsizetype(*headerSize))
      if (const auto t = varint(*record, at, qsizetype(*headerSize)))
        types.append(*t);
      else
        return;
    // The store's rows: key (text), kind (a whole number), value (text).
    if (types.size() != 3 || types[0] < 13 || types[0] % 2 == 0 || types[2] < 13 || types[2] % 2 == 0)
      return;
    static const int kIntBytes[] = {0, 1, 2, 3, 4, 6, 8};
    // Codes 8 and 9 stand for the constants 0 and 1 and take no bytes; 7 is a floating-point
    // number, which cannot be a kind.
    if (types[1] > 9 || types[1] == 7)
      return;
    at = qsizetype(*headerSize);
    // Text codes are odd and start at 13, so code 23 means 5 bytes.
    const qsizetype keyBytes = qsizetype((types[0] - 13) / 2);
    const int intBytes = types[1] <= 6 ? kIntBytes[types[1]] : 0;
    const qsizetype valueBytes = qsizetype((types[2] - 13) / 2);
    if (at + keyBytes + intBytes + valueBytes > record->size())
      return;
    const QByteArray key = record->mid(at, keyBytes);
    at += keyBytes;
    qint64 kind = types[1] == 9 ? 1 : 0;
    if (intBytes) {
      // Starting from all ones keeps negative numbers negative: the single byte 0xfe becomes -2.
      quint64 v = quint8(record->at(at)) & 0x80 ? ~quint64(0) : 0;  // sign-extended
      for (int i = 0; i < intBytes; ++i)
        v = (v << 8) | quint8(record->at(at + i));
      kind = qint64(v);
    }
    at += intBytes;
    bool wanted = false;
    for (const QString& p : prefixes_)
      wanted = wanted || key.startsWith(p.toUtf8());
    if (wanted)
      found.append({key, kind, record->mid(at, valueBytes)});
  }

  // Held by reference, so the pages and prefixes must outlive the walker.
  const Pages& pages_;
  const QStringList& prefixes_;
  std::set<quint32> seen_;
};

}  // namespace

QList<std::tuple<QByteArray, qint64, QByteArray>> rows(const QString& path, const QStringList& prefixes) {
  QFile file(path);
  QFile log(path + QStringLiteral("-wal"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray data = file.readAll();
  const QByteArray wal = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
  // The page size from the file's header, else from the log's, else each size SQLite allows.
  QList<quint32> sizes;
  // The two-byte field cannot hold 65536, so SQLite writes 1 for it.
  if (data.size() >= 100)
    sizes.append(be(data, 16, 2) == 1 ? 65536 : be(data, 16, 2));
  if (wal.size() >= 32)
    sizes.append(be(wal, 8, 4));
  for (quint32 s = 512; s <= 65536; s *= 2)
    sizes.append(s);
  for (const quint32 size : sizes) {
    // Sizes read from a damaged header may be nonsense; only powers of two from 512 to 65536 are
    // tried.
    if (size < 512 || size > 65536 || (size & (size - 1)))
      continue;
    const Pages pages(data, wal, size);
    Walker walker(pages, prefixes);
    walker.walk(kTableRoot, 0);
    if (!walker.found.isEmpty())
      return walker.found;
  }
  return {};
}

}  // namespace prefs_pages
