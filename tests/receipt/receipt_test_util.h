#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPdfDocument>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Helpers shared by the receipt and printing tests: the poppler tools on a PDF,
// and QtPdf rasterising.
namespace receipt_test {

// Runs a poppler tool (pdfinfo, pdftotext, pdffonts) on the PDF bytes; stdout.
inline QString poppler(const QString& tool, const QByteArray& pdf, QStringList args = {}) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("r.pdf"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
    return {};
  f.close();
  QProcess p;
  args << path;
  if (tool == QLatin1String("pdftotext"))
    args << QStringLiteral("-");
  p.start(tool, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromUtf8(p.readAllStandardError()));
  return QString::fromUtf8(p.readAllStandardOutput());
}

// "Page size: 136.06 x 523.4 pts" -> {136.06, 523.4}
inline QSizeF pdfinfoPageSize(const QString& info) {
  for (const QString& line : info.split(QLatin1Char('\n'))) {
    if (!line.startsWith(QLatin1String("Page size:")))
      continue;
    const QStringList parts = line.mid(10).simplified().split(QLatin1Char(' '));
    if (parts.size() >= 3)
      return QSizeF(parts[0].toDouble(), parts[2].toDouble());
  }
  return {};
}

inline QString pdfinfoField(const QString& info, const QString& field) {
  for (const QString& line : info.split(QLatin1Char('\n')))
    if (line.startsWith(field + QLatin1Char(':')))
      return line.mid(field.size() + 1).trimmed();
  return {};
}

// Page `page` of the PDF at `dpi`, as QtPdf renders it.
inline QImage rasterise(const QByteArray& pdf, double dpi, int page = 0) {
  QBuffer buffer;
  buffer.setData(pdf);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buffer);
  if (doc.status() != QPdfDocument::Status::Ready || page >= doc.pageCount())
    return {};
  const QSizeF pts = doc.pagePointSize(page);
  return doc.render(page, QSize(qRound(pts.width() / 72 * dpi), qRound(pts.height() / 72 * dpi)));
}

}  // namespace receipt_test
