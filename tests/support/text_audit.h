#pragma once

// Checks on the texts a window draws: read out by the accessible tree, shown as
// written, shown whole.
#include <QStringList>

class QFont;
class QQuickItem;
class QQuickWindow;

namespace test_support {

// The shown texts of the window (its popups included) that the accessible tree does
// not read: a text counts as read when it is itself in the tree with a name that
// holds it (in any case: a title drawn in capitals), when a control around it is in
// the tree with such a name (a button named by its label), or when it labels a
// control beside it that is named or described by it (a field's label or hint).
// Icons of the icon font and texts without a letter or digit (emoji, separators)
// are decoration and left out. One line per text: its text, its type and its key.
QStringList unreadTexts(QQuickWindow* window);

// The shown texts of the window (popups included) drawn in capitals by their font
// (a style's upper-casing), though written otherwise.
QStringList upperCasedTexts(QQuickWindow* window);

// The shown texts below `root` that are cut: elided, or cut at their line count.
QStringList cutTexts(QQuickItem* root);

// The faces `text` draws from in `font` (sorted), and whether a character has no glyph.
struct DrawnFaces {
  QStringList faces;
  bool missing = false;
};
DrawnFaces drawnFaces(const QString& text, const QFont& font);

// The texts below `root`, hidden ones included (they are laid out all the same), that
// draw a character from a face outside `families` or have a character no face draws.
// One line per text: its text, its type and key, and the faces it draws from.
QStringList textsOutsideFaces(QQuickItem* root, const QStringList& families);

}  // namespace test_support
