#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// A receipt that cannot be drawn: a malformed bill or unreadable receipt fonts.
class ReceiptError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The receipt fonts, loaded once from the font folder and kept for the process.
// Their families are the app's own: a font installed on the machine stands in only
// for a character none of the four files has.
struct ReceiptFonts {
  QString regular;   // family of Roboto-Regular.ttf
  QString bold;      // family of Roboto-Bold.ttf
  QString fallback;  // family of NotoSansDevanagari-Regular.ttf and -Bold.ttf

  // The folder that holds the four font files ("assets/fonts" of the app's assets).
  static void setFolder(const QString& folder);
  static QString folder();
  // The kept fonts; loads them when there are none yet. Throws ReceiptError when
  // a file cannot be read, and keeps nothing, so the next receipt tries again.
  static ReceiptFonts get();
};

// One column of content on a single page as wide as the paper's printable width
// and as tall as its content, drawn into a PDF. Sizes are in points.
class ReceiptDoc {
public:
  enum class Align { Left, Centre, Right };
  // The most lines one text may take: a longer one ends its last line with "…", so a
  // name of thousands of line breaks cannot make the receipt longer than its bill.
  static constexpr int kMaxLines = 6;
  struct Style {
    double size = 9;
    bool bold = false;
  };

  ReceiptDoc(ReceiptFonts fonts, double pageWidthPt, QMarginsF marginsPt);

  void text(const QString& text, Style style, Align align);
  // Label at the left taking the remaining width, value at the right, both
  // centred vertically in the row.
  void pair(const QString& label, const QString& value, Style style);
  // A divider 1 pt high with a 0.6 pt line and 3 pt of space above and below.
  void rule();
  void space(double pt);
  // A solid black bar across the content width.
  void bar(double heightPt);

  // The one-page PDF. Throws ReceiptError when it cannot be written.
  QByteArray pdf(const QString& title) const;

private:
  struct Block {
    enum Kind { Text, Pair, Rule, Space, Bar } kind;
    QString text;
    QString value;
    Style style;
    Align align = Align::Left;
    double height = 0;
  };

  ReceiptFonts fonts_;
  double pageWidth_;
  QMarginsF margins_;
  std::vector<Block> blocks_;
};
