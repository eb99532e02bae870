/*
 * Turns a print request into a flat list of name and value pairs and back, and collects the PDF
 * that travels beside it. arguments() and parse() share the option names below, so the two ends of
 * the exchange must change together. parse() and readPdf() give no partial result: a bad pair or a
 * failed read yields nullopt.
 */
#include "print_request.h"

#include <QIODevice>

#include <cmath>

namespace print_request {

namespace {

const QString kJob = QStringLiteral("--job");
const QString kRoll = QStringLiteral("--roll-mm");
const QString kMargin = QStringLiteral("--margin-mm");
const QString kParent = QStringLiteral("--parent");

std::optional<double> millimetres(const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < 0 || value > 10000)
    return std::nullopt;
  return value;
}

}  // namespace

QStringList arguments(const Request& request) {
  // Seventeen significant digits bring a double back unchanged from its text.
  QStringList args{kJob, request.jobName, kRoll, QString::number(request.rollWidthMm, 'g', 17), kMargin,
                   QString::number(request.marginMm, 'g', 17)};
  if (request.parentWindow != 0)
    args << kParent << QString::number(request.parentWindow);
  return args;
}

std::optional<Request> parse(const QStringList& args) {
  // An even count is what makes args.at(i + 1) valid in the loop.
  if (args.size() % 2 != 0)
    return std::nullopt;
  Request request;
  bool job = false, roll = false, margin = false, parent = false;
  for (qsizetype i = 0; i < args.size(); i += 2) {
    const QString& name = args.at(i);
    const QString& value = args.at(i + 1);
    if (name == kJob && !job) {
      request.jobName = value;
      job = true;
    } else if (name == kRoll && !roll) {
      const auto mm = millimetres(value);
      if (!mm || *mm <= 0)
        return std::nullopt;
      request.rollWidthMm = *mm;
      roll = true;
    } else if (name == kMargin && !margin) {
      const auto mm = millimetres(value);
      if (!mm)
        return std::nullopt;
      request.marginMm = *mm;
      margin = true;
    } else if (name == kParent && !parent) {
      bool ok = false;
      request.parentWindow = value.toULongLong(&ok);
      if (!ok)
        return std::nullopt;
      parent = true;
    } else {
      // Unknown names end here, and so do repeated ones, because a flag already set skips its
      // branch.
      return std::nullopt;
    }
  }
  if (!job || !roll || !margin)
    return std::nullopt;
  return request;
}

std::optional<QByteArray> readPdf(QIODevice& in) {
  QByteArray pdf;
  char chunk[64 * 1024];
  for (;;) {
    const qint64 n = in.read(chunk, sizeof chunk);
    if (n < 0)
      return std::nullopt;
    if (n == 0)  // the end: standard input is read blocking
      break;
    // Tested before appending, so the buffer stays within the limit; exactly kMaxPdfBytes is
    // accepted.
    if (pdf.size() + n > kMaxPdfBytes)
      return std::nullopt;
    pdf.append(chunk, n);
  }
  return pdf;
}

}  // namespace print_request
