#pragma once

#include "ui/date_picker.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// An open input dialog: its view calls accept() or cancel() (Escape, a tap outside
// and the Cancel button cancel); it finishes once, with a text or none.
class AskDialog : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the ask routines")
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
  Q_PROPERTY(QString okText READ okText NOTIFY changed)
  Q_PROPERTY(QString cancelText READ cancelText NOTIFY changed)
  Q_PROPERTY(bool finished READ isFinished NOTIFY done)
public:
  explicit AskDialog(QObject* parent = nullptr);

  QString title() const { return title_; }
  void setTitle(const QString& v);
  virtual QString okText() const;
  QString cancelText() const;
  bool isFinished() const { return finished_; }
  // What it closed with: none for a cancel.
  std::optional<QString> result() const { return result_; }
  // The QML type that shows it.
  virtual QString viewType() const = 0;

  Q_INVOKABLE virtual void accept(const QString& text);
  Q_INVOKABLE void cancel();

Q_SIGNALS:
  void changed();
  void done();

protected:
  void finish(std::optional<QString> value);

private:
  QString title_;
  bool finished_ = false;
  std::optional<QString> result_;
};

// The number dialog: a field (key "ask-number") holding the initial text.
class AskNumber : public AskDialog {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
  Q_PROPERTY(QString helper READ helper WRITE setHelper NOTIFY changed)
  Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
  Q_PROPERTY(QString initialText READ initialText WRITE setInitialText NOTIFY changed)
public:
  using AskDialog::AskDialog;
  QString label() const { return label_; }
  void setLabel(const QString& v);
  QString helper() const { return helper_; }
  void setHelper(const QString& v);
  QString message() const { return message_; }
  void setMessage(const QString& v);
  QString initialText() const { return initial_; }
  void setInitialText(const QString& v);
  QString viewType() const override { return QStringLiteral("AskNumberDialog"); }

private:
  QString label_, helper_, message_, initial_;
};

// The text dialog: a multi-line field (key "ask-text") of at most 1000 characters;
// OK is enabled unless the text is required and blank.
class AskText : public AskDialog {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY changed)
  Q_PROPERTY(QString okLabel READ okLabel WRITE setOkLabel NOTIFY changed)
  Q_PROPERTY(bool required READ required WRITE setRequired NOTIFY changed)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  Q_PROPERTY(bool okEnabled READ okEnabled NOTIFY changed)
  Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
  Q_PROPERTY(int maxLength READ maxLength CONSTANT)
public:
  using AskDialog::AskDialog;
  static constexpr int kMaxLength = 1000;

  QString hint() const { return hint_; }
  void setHint(const QString& v);
  QString okLabel() const { return okLabel_; }
  void setOkLabel(const QString& v);
  bool required() const { return required_; }
  void setRequired(bool v);
  QString text() const { return text_; }
  void setText(const QString& v);  // longer texts are cut to the limit
  bool okEnabled() const;
  QString counterText() const;
  int maxLength() const { return kMaxLength; }
  // "OK" is translated; other labels come already translated.
  QString okText() const override;
  QString viewType() const override { return QStringLiteral("AskTextDialog"); }

  // Closes with the trimmed text, unless OK is disabled for it.
  void accept(const QString& text) override;

private:
  QString hint_, okLabel_, text_;
  bool required_ = false;
};

// The date dialog: a month calendar between the first and last selectable dates.
class AskDate : public AskDialog {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(DatePickerModel* picker READ picker CONSTANT)
public:
  explicit AskDate(QObject* parent = nullptr);
  DatePickerModel* picker() const { return picker_; }
  QString viewType() const override { return QStringLiteral("AskDateDialog"); }
  // OK closes with the picked date as YYYY-MM-DD.
  Q_INVOKABLE void acceptPicked() { accept(picker_->selected().toString(Qt::ISODate)); }

private:
  DatePickerModel* picker_;
};

namespace ask {

struct NumberOptions {
  QString label;
  QString helper;
  QString message;
};

// Opens the number dialog over the window of `context` (an item, or an object inside
// one, such as a screen's controller); completes when it closes with the number, or
// none for Cancel, a dismissal, an empty field or a text that is not a number.
QCoro::Task<std::optional<double>> askNumber(QObject* context, QString initialText, QString title,
                                              NumberOptions options = {});
// Opens the text dialog; completes with the trimmed text, or none for a cancel.
QCoro::Task<std::optional<QString>> askText(QObject* context, QString hint, QString okLabel, QString title,
                                             bool required = false);
// Opens the date dialog starting at `initial` (titled "Select date" unless given);
// completes with the picked date or none.
QCoro::Task<std::optional<QDate>> askDate(QObject* context, QDate initial, QDate first, QDate last,
                                          QString title = QString());

// The number a closed dialog gives: the text trimmed and read as a decimal number.
std::optional<double> parseNumber(const QString& closedWith);

// Shows a dialog; it must make `dialog` finish sooner or later. Tests install one that
// answers without a window; an empty presenter restores the QML dialogs.
using Presenter = std::function<void(QObject* context, AskDialog* dialog)>;
void setPresenter(Presenter presenter);

}  // namespace ask
