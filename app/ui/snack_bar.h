#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The app's one snack bar: a short floating message at the bottom of the window.
// C++: snack::show(i18n::t("Saved")); QML: Snack.show(qsTr("Saved")). The text is
// shown as given (translate it first); a new message replaces the one showing.
class SnackBar : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Snack)
  QML_SINGLETON
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(bool showing READ showing NOTIFY changed)
  Q_PROPERTY(int serial READ serial NOTIFY changed)  // grows with every message
public:
  static SnackBar& instance();
  static SnackBar* create(QQmlEngine*, QJSEngine*);
  static constexpr int kShowMs = 4000;

  QString text() const { return text_; }
  bool showing() const { return showing_; }
  int serial() const { return serial_; }

  Q_INVOKABLE void show(const QString& text);
  Q_INVOKABLE void dismiss();

Q_SIGNALS:
  void changed();
  void shown(const QString& text);

private:
  SnackBar();
  QString text_;
  bool showing_ = false;
  int serial_ = 0;
  QTimer hide_;
};

namespace snack {
inline void show(const QString& text) { SnackBar::instance().show(text); }
}  // namespace snack
