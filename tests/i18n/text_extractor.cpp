/*
 * Turns C++ or QML source into the list of fixed texts handed to translation calls. extract first
 * blanks the comments without changing the length or line breaks, so an index into the blanked
 * copy still gives the right line. A pattern then finds each call's opening parenthesis, and
 * readLiteralArg reads the argument from there, accepting it only when it consists of literals.
 * Escapes are resolved by the rules of the language, so that the result can be looked up as a key
 * in the translation table.
 */
#include "text_extractor.h"

#include <QRegularExpression>

namespace text_extractor {
namespace {

// Skips a quoted literal starting at `i` (the opening quote); returns the index after it.
qsizetype skipQuoted(const QString& s, qsizetype i) {
  const QChar quote = s[i];
  for (++i; i < s.size(); ++i) {
    // The character after a backslash is passed over, so an escaped quote does not end the
    // literal: "a\"b" starting at 0 returns 6.
    if (s[i] == QLatin1Char('\\'))
      ++i;
    else if (s[i] == quote)
      return i + 1;
  }
  return i;
}

void appendUtf8(QByteArray& out, char32_t cp) {
  out += QString::fromUcs4(&cp, 1).toUtf8();
}

// The contents of one C++ narrow/UTF-8 literal (between the quotes), escapes resolved.
QString unescapeCpp(const QString& body) {
  // Works on bytes because \x and octal escapes name bytes, not characters: \xE2\x82\xB9 yields
  // three bytes that only together decode to ₹.
  const QByteArray in = body.toUtf8();
  QByteArray out;
  for (qsizetype i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c != '\\' || i + 1 >= in.size()) {
      out += c;
      continue;
    }
    const char e = in[++i];
    switch (e) {
    case 'n': out += '\n'; break;
    case 't': out += '\t'; break;
    case 'r': out += '\r'; break;
    case 'a': out += '\a'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'v': out += '\v'; break;
    case 'x': {
      // A hex escape takes as many digits as follow. For \x41g, j stops at the g, "A" is added,
      // and i is set one before j because the loop's own increment moves on.
      qsizetype j = i + 1;
      while (j < in.size() && std::isxdigit(static_cast<unsigned char>(in[j])))
        ++j;
      out += static_cast<char>(in.mid(i + 1, j - i - 1).toInt(nullptr, 16));
      i = j - 1;
      break;
    }
    case 'u':
    case 'U': {
      const int n = e == 'u' ? 4 : 8;
      appendUtf8(out, static_cast<char32_t>(in.mid(i + 1, n).toUInt(nullptr, 16)));
      i += n;
      break;
    }
    default:
      if (e >= '0' && e <= '7') {
        // Starts at i itself, since e is already the first digit, and takes at most three: \1012
        // gives "A" and then a plain 2.
        qsizetype j = i;
        while (j < in.size() && j < i + 3 && in[j] >= '0' && in[j] <= '7')
          ++j;
        out += static_cast<char>(in.mid(i, j - i).toInt(nullptr, 8));
        i = j - 1;
      } else {
        out += e;  // \" \' \\ \?
      }
    }
  }
  return QString::fromUtf8(out);
}

QString unescapeJs(const QString& body) {
  QString out;
  for (qsizetype i = 0; i < body.size(); ++i) {
    const QChar c = body[i];
    if (c != QLatin1Char('\\') || i + 1 >= body.size()) {
      out += c;
      continue;
    }
    const QChar e = body[++i];
    switch (e.unicode()) {
    case 'n': out += QLatin1Char('\n'); break;
    case 't': out += QLatin1Char('\t'); break;
    case 'r': out += QLatin1Char('\r'); break;
    case 'b': out += QLatin1Char('\b'); break;
    case 'f': out += QLatin1Char('\f'); break;
    case 'v': out += QLatin1Char('\v'); break;
    case '0': out += QChar(0); break;
    case '\n': break;  // line continuation
    case 'x':
      out += QChar(body.mid(i + 1, 2).toUShort(nullptr, 16));
      i += 2;
      break;
    case 'u':
      if (body.mid(i + 1, 1) == QLatin1String("{")) {
        const qsizetype close = body.indexOf(QLatin1Char('}'), i);
        const char32_t cp = body.mid(i + 2, close - i - 2).toUInt(nullptr, 16);
        out += QString::fromUcs4(&cp, 1);
        i = close;
      } else {
        out += QChar(body.mid(i + 1, 4).toUShort(nullptr, 16));
        i += 4;
      }
      break;
    default:
      out += e;
    }
  }
  return out;
}

// One argument made only of literals: "a" "b" in C++ (optionally in a QString
// wrapper), "a" or 'a' in QML. Returns the index after it, or -1 when the argument
// is anything else.
qsizetype readLiteralArg(const QString& s, qsizetype i, Language lang, QString* text) {
  // The \G in these patterns ties the match to the given index; without it a match further along
  // in the source would be accepted.
  static const QRegularExpression ws(QStringLiteral("\\G\\s*"));
  static const QRegularExpression wrapper(QStringLiteral(
      "\\G(?:QStringLiteral|QString::fromUtf8|QString::fromLatin1|QLatin1String|QLatin1StringView|"
      "QStringView|QString|QByteArrayLiteral)\\s*\\(\\s*"));
  // The lookahead demands a quote, so the first letter of an identifier such as Label is not eaten
  // as a prefix.
  static const QRegularExpression prefix(QStringLiteral("\\G(?:u8|u|U|L)?(?=\")"));
  auto skipWs = [&](qsizetype at) { return at + ws.match(s, at).capturedLength(); };

  i = skipWs(i);
  bool wrapped = false;
  if (lang == Language::Cpp) {
    const auto w = wrapper.match(s, i);
    if (w.hasMatch()) {
      wrapped = true;
      i += w.capturedLength();
    }
  }
  QString out;
  int pieces = 0;
  for (;;) {
    if (lang == Language::Cpp)
      i += prefix.match(s, i).capturedLength();
    if (i >= s.size())
      break;
    const QChar q = s[i];
    if (q != QLatin1Char('"') && !(lang == Language::Qml && q == QLatin1Char('\'')))
      break;
    const qsizetype end = skipQuoted(s, i);
    // end is one past the closing quote, so both quotes come off: for "ab" at 0, end is 4 and the
    // body has 2 characters.
    const QString body = s.mid(i + 1, end - i - 2);
    // Each piece is unescaped before joining, so a hex escape at the end of one literal cannot run
    // on into the next.
    out += lang == Language::Cpp ? unescapeCpp(body) : unescapeJs(body);
    ++pieces;
    i = skipWs(end);
    if (lang == Language::Qml)
      break;  // JS has no adjacent-literal joining
  }
  // Counts pieces instead of testing out, because an empty literal is still a valid argument.
  if (pieces == 0)
    return -1;
  // The wrapper's own parenthesis is consumed here, so the returned index points at what follows
  // the whole argument in the call.
  if (wrapped) {
    if (i >= s.size() || s[i] != QLatin1Char(')'))
      return -1;
    i = skipWs(i + 1);
  }
  *text = out;
  return i;
}

int lineOf(const QString& s, qsizetype at) { return int(QStringView(s).left(at).count(QLatin1Char('\n'))) + 1; }

}  // namespace

QString stripComments(const QString& source) {
  QString out = source;
  qsizetype i = 0;
  while (i < out.size()) {
    const QChar c = out[i];
    // Literals are jumped over whole, so a comment mark inside one, as in "a // b", stays.
    if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
      i = skipQuoted(out, i);
    } else if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('/')) {
      while (i < out.size() && out[i] != QLatin1Char('\n'))
        out[i++] = QLatin1Char(' ');
    } else if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('*')) {
      const qsizetype end = out.indexOf(QLatin1String("*/"), i + 2);
      // A block comment that is never closed blanks everything to the end.
      const qsizetype stop = end < 0 ? out.size() : end + 2;
      for (; i < stop; ++i)
        if (out[i] != QLatin1Char('\n'))
          out[i] = QLatin1Char(' ');
    } else {
      ++i;
    }
  }
  return out;
}

QList<Found> extract(const QString& source, Language lang) {
  const QString s = stripComments(source);
  // The calls whose first (or, for QT_TRANSLATE_NOOP, second) argument is the text.
  static const QRegularExpression cppCall(
      QStringLiteral("(?<![\\w])(?:i18n::t|t|QT_TR_NOOP)\\s*\\(|(?<![\\w])QT_TRANSLATE_NOOP\\s*\\("));
  static const QRegularExpression qmlCall(
      QStringLiteral("(?<![\\w])(?:qsTr|QT_TR_NOOP|t)\\s*\\(|(?<![\\w])QT_TRANSLATE_NOOP\\s*\\("));
  const QRegularExpression& call = lang == Language::Cpp ? cppCall : qmlCall;

  QList<Found> found;
  auto it = call.globalMatch(s);
  while (it.hasNext()) {
    const auto m = it.next();
    qsizetype at = m.capturedEnd();
    QString text;
    if (m.captured().startsWith(QLatin1String("QT_TRANSLATE_NOOP"))) {
      // Read only to get past it; the second call below overwrites text with the real one.
      at = readLiteralArg(s, at, lang, &text);  // the context
      if (at < 0 || s[at] != QLatin1Char(','))
        continue;
      ++at;
    }
    const qsizetype end = readLiteralArg(s, at, lang, &text);
    if (end < 0 || end >= s.size())
      continue;
    // The literal must be the whole argument: t("a" + x) is not a fixed text.
    if (s[end] != QLatin1Char(')') && s[end] != QLatin1Char(','))
      continue;
    // The line is that of the call's name, even when the literal starts on a later line.
    found.append({text, lineOf(s, m.capturedStart())});
  }
  return found;
}

}  // namespace text_extractor
