/*
 * Looks up suite texts by their exact English wording. rtIn does the lookup; the description and
 * field-name functions choose a text and pass it on, and the forms without a language use the
 * app's current one. ZuliText offers two of these lookups to QML.
 */
#include "link/zuli_link_text.h"

#include "i18n/i18n.h"
#include "link/apps/zuli_apps.h"

#include <QHash>
#include <QQmlEngine>

namespace zuli_link_text {

const QStringList& languages() {
  // A code's position is its index into Row::translations: "mr" reads translations[1]. Reordering
  // this list alone would show texts in the wrong language.
  static const QStringList codes{QStringLiteral("hi"), QStringLiteral("mr"), QStringLiteral("bn"),
                                 QStringLiteral("te"), QStringLiteral("ta"), QStringLiteral("gu"),
                                 QStringLiteral("kn"), QStringLiteral("ml"), QStringLiteral("pa"),
                                 QStringLiteral("or"), QStringLiteral("as"), QStringLiteral("ne")};
  return codes;
}

namespace {

const QHash<QString, const Row*>& index() {
  static const QHash<QString, const Row*> byText = [] {
    QHash<QString, const Row*> out;
    // The index keeps pointers to the rows, so rows() must view storage that lasts. Of two rows
    // with the same English text, the later wins.
    for (const Row& row : rows())
      out.insert(QString::fromUtf8(row.english), &row);
    return out;
  }();
  return byText;
}

}  // namespace

QString rtIn(const QString& text, const QString& lang) {
  const qsizetype column = languages().indexOf(lang);
  const Row* row = index().value(text);
  // A language such as "en" gives column -1, and an unlisted text a null row. Both go to i18n::t,
  // which is not told lang.
  if (column < 0 || !row)
    return i18n::t(text);
  return QString::fromUtf8(row->translations[column]);
}

QString rt(const QString& text) { return rtIn(text, i18n::appLang().code()); }

QString zuliAboutIn(const ZuliApp& app, const QString& lang) {
  const QString own = app.aboutT.value(lang);
  return own.isEmpty() ? rtIn(app.about, lang) : own;
}

QString zuliAbout(const ZuliApp& app) { return zuliAboutIn(app, i18n::appLang().code()); }

QString zuliFieldNameIn(const QString& key, const QString& lang) {
  static const QHash<QString, const char*> labels{
      {QStringLiteral("name"), "Name"},
      {QStringLiteral("dob"), "Date of birth"},
      {QStringLiteral("mobile"), "Mobile"},
      {QStringLiteral("business"), "Business"},
      {QStringLiteral("vehicle"), "Vehicle no."},
      {QStringLiteral("plot_l"), "Plot length (ft)"},
      {QStringLiteral("plot_b"), "Plot breadth (ft)"},
      {QStringLiteral("bearing"), "Bearing (°)"},
      {QStringLiteral("facing"), "Facing"},
  };
  const auto it = labels.constFind(key);
  // "dob" is looked up as "Date of birth". Labels are decoded as UTF-8 like the index keys, so
  // "Bearing (°)" can match.
  return rtIn(it == labels.cend() ? key : QString::fromUtf8(*it), lang);
}

QString zuliFieldName(const QString& key) { return zuliFieldNameIn(key, i18n::appLang().code()); }

}  // namespace zuli_link_text

ZuliText* ZuliText::create(QQmlEngine*, QJSEngine*) {
  auto* texts = new ZuliText;
  QQmlEngine::setObjectOwnership(texts, QQmlEngine::JavaScriptOwnership);
  return texts;
}

QString ZuliText::rt(const QString& text, const QString& lang) const { return zuli_link_text::rtIn(text, lang); }

QString ZuliText::fieldName(const QString& key, const QString& lang) const {
  return zuli_link_text::zuliFieldNameIn(key, lang);
}
