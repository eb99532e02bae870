#include "text_audit.h"

#include <QAccessible>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>
#include <QQuickItem>
#include <QQuickWindow>

namespace test_support {

namespace {

QString flat(const QString& s) { return s.simplified(); }

// The words of a text without its symbols (emoji, arrows, ticks): what a name holds.
QString words(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size()) {
      ++i;  // an emoji outside the basic plane
      continue;
    }
    if (c.category() == QChar::Symbol_Other || c.category() == QChar::Symbol_Math ||
        c.category() == QChar::Other_Format || (c.category() == QChar::Mark_NonSpacing && out.isEmpty()))
      continue;
    out += c;
  }
  return out.simplified();
}

// Every object in the window's accessible tree with the words of its name and description.
void collectNames(QAccessibleInterface* node, QHash<const QObject*, QString>& names, int depth = 0) {
  if (!node || !node->isValid() || depth > 200)
    return;
  if (node->object())
    names.insert(node->object(), words(node->text(QAccessible::Name) + QLatin1Char('\n') +
                                       node->text(QAccessible::Description)));
  for (int i = 0; i < node->childCount(); ++i)
    collectNames(node->child(i), names, depth + 1);
}

bool decoration(const QString& text) {
  for (const QChar c : text)
    if (c.isLetterOrNumber())
      return false;
  return true;
}

// Named by the text; a title drawn in capitals is read in its own case.
bool named(const QQuickItem* item, const QString& shown, const QHash<const QObject*, QString>& names) {
  const auto name = names.constFind(item);
  return name != names.constEnd() && name->contains(shown, Qt::CaseInsensitive);
}

// An icon of the icon font: its text is the icon's name, never read.
bool icon(const QQuickItem* item) {
  return item->property("font").value<QFont>().family().startsWith(QLatin1String("Material Icons"));
}

// A control inside `item` whose name or description holds the text.
bool namedBelow(const QQuickItem* item, const QString& shown, const QHash<const QObject*, QString>& names) {
  for (const QQuickItem* child : item->childItems())
    if (child->isVisible() && (named(child, shown, names) || namedBelow(child, shown, names)))
      return true;
  return false;
}

// Read out: the text itself or a control around it is named by it, or it labels a
// control beside it (a field's label, its hint) that carries it as name or description.
bool readOut(const QQuickItem* text, const QString& shown, const QHash<const QObject*, QString>& names) {
  for (const QQuickItem* at = text; at; at = at->parentItem())
    if (named(at, shown, names))
      return true;
  return text->parentItem() && namedBelow(text->parentItem(), shown, names);
}

QString describe(const QQuickItem* item, const QString& text) {
  return QStringLiteral("\"%1\" (%2 %3)")
      .arg(text, QString::fromLatin1(item->metaObject()->className()), item->objectName());
}

// Every shown text item below `item` with its text, simplified; empty texts left out.
template <typename F>
void eachText(QQuickItem* item, F&& visit) {
  if (!item->isVisible() || item->opacity() <= 0.0)
    return;
  if (item->inherits("QQuickText") && item->width() > 0 && item->height() > 0) {
    const QString shown = flat(item->property("text").toString());
    if (!shown.isEmpty())
      visit(item, shown);
  }
  for (QQuickItem* child : item->childItems())
    eachText(child, visit);
}

}  // namespace

QStringList upperCasedTexts(QQuickWindow* window) {
  QStringList shouted;
  eachText(window->contentItem(), [&](QQuickItem* item, const QString& shown) {
    const QFont::Capitalization caps = item->property("font").value<QFont>().capitalization();
    if ((caps == QFont::AllUppercase || caps == QFont::SmallCaps) && shown != shown.toUpper())
      shouted << describe(item, shown);
  });
  return shouted;
}

QStringList cutTexts(QQuickItem* root) {
  QStringList cut;
  eachText(root, [&](QQuickItem* item, const QString& shown) {
    if (item->property("truncated").toBool())
      cut << describe(item, shown);
  });
  return cut;
}

QStringList unreadTexts(QQuickWindow* window) {
  QHash<const QObject*, QString> names;
  collectNames(QAccessible::queryAccessibleInterface(window), names);
  QStringList unread;
  eachText(window->contentItem(), [&](QQuickItem* item, const QString& shown) {
    if (!decoration(shown) && !icon(item) && !readOut(item, words(shown), names))
      unread << describe(item, shown);
  });
  return unread;
}

DrawnFaces drawnFaces(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  while (layout.createLine().isValid()) {
  }
  layout.endLayout();
  DrawnFaces drawn;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    drawn.faces << run.rawFont().familyName();
    drawn.missing = drawn.missing || run.glyphIndexes().contains(0);
  }
  drawn.faces.removeDuplicates();
  drawn.faces.sort();
  return drawn;
}

QStringList textsOutsideFaces(QQuickItem* root, const QStringList& families) {
  QStringList outside;
  const auto visit = [&](auto& self, QQuickItem* item) -> void {
    const bool text = item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
                      item->inherits("QQuickTextEdit");
    const QString shown = text ? item->property("text").toString() : QString();
    if (!shown.isEmpty()) {
      // Laid out as the item lays it out: its font, the faces standing in for missing characters.
      const DrawnFaces drawn = drawnFaces(shown, item->property("font").value<QFont>());
      bool foreign = drawn.missing;
      for (const QString& face : drawn.faces)
        foreign = foreign || !families.contains(face);
      if (foreign)
        outside << describe(item, flat(shown)) + QStringLiteral(" in ") + drawn.faces.join(QLatin1String(", ")) +
                       (drawn.missing ? QStringLiteral(", a character missing") : QString());
    }
    for (QQuickItem* child : item->childItems())
      self(self, child);
  };
  visit(visit, root);
  return outside;
}

}  // namespace test_support
