#pragma once

// The same name search as a plain pass: every product's lower-cased haystack
// (name, brand, SKU and barcode joined with spaces) in one UTF-8 text, each
// query word looked for with memmem, the matches ranked and sorted as the
// catalogue sorts them. The reference a search index has to beat.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <vector>

class PlainScan {
public:
  explicit PlainScan(const QList<QJsonObject>& products);
  // Positions of the best matches, at most `limit`.
  std::vector<int> search(const QString& query, int limit = 30) const;

private:
  struct Doc {
    qsizetype start;
    qsizetype length;
    qsizetype nameLength;
    QString name;
    QByteArray sku;      // lower-cased
    QByteArray barcode;  // as stored
  };
  QByteArray text_;
  std::vector<Doc> docs_;
};
