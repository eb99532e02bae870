// How the printing plug-in hands a job to the print dialog program: its arguments,
// the PDF on standard input, and the exit codes that say how the job ended.
#ifndef TILLORA_PRINT_REQUEST_H
#define TILLORA_PRINT_REQUEST_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class QIODevice;

namespace print_request {

inline constexpr int kPrinted = 0;
inline constexpr int kFailed = 1;
inline constexpr int kCancelled = 2;

// A receipt is a few hundred kilobytes; anything near this is not one.
inline constexpr qint64 kMaxPdfBytes = 64LL * 1024 * 1024;

struct Request {
  QString jobName;
  double rollWidthMm = 0;
  double marginMm = 0;
  quint64 parentWindow = 0;  // the native window the dialog belongs to; 0 for none
};

// The program's arguments for a request, and back; a malformed list gives none.
QStringList arguments(const Request& request);
std::optional<Request> parse(const QStringList& args);

// Reads the whole PDF from the device, refusing more than kMaxPdfBytes while reading.
std::optional<QByteArray> readPdf(QIODevice& in);

}  // namespace print_request

#endif
