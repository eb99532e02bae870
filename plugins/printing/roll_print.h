// Prints a PDF on a receipt roll: the page is the roll's width and as tall as the
// receipt scaled to the printable width.
#ifndef TILLORA_ROLL_PRINT_H
#define TILLORA_ROLL_PRINT_H

#include <QString>

class QPdfDocument;
class QPrinter;

namespace roll_print {

// Sets the printer's job name, page and margins for the document; an error text, or empty.
QString setUp(QPrinter& printer, QPdfDocument& document, const QString& jobName, double rollWidthMm,
              double marginMm);

// Draws every page of the document on its own page of the printer; an error text, or empty.
QString printPages(QPrinter& printer, QPdfDocument& document);

}  // namespace roll_print

#endif
