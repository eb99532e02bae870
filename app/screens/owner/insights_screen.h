#pragma once

#include "ui/rows_model.h"

#include <QCoroTask>
#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class BusinessApp;

namespace insights {

inline constexpr char kPath[] = "/api/v1/insights";
inline constexpr char kActPath[] = "/api/v1/insights/act";

}  // namespace insights

// The owner's Insights tab: findings, enhancers and example questions for a period
// of 7, 30 or 90 days, and questions in plain words. Texts the backend sends are
// shown as they come (the request names the language).
class InsightsScreen : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(InsightsScreenController)
  Q_PROPERTY(int days READ days NOTIFY changed)
  Q_PROPERTY(RowsModel* periods READ periodsModel CONSTANT)  // [{days, label, key, selected}]
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
  Q_PROPERTY(QString hint READ hint NOTIFY changed)
  Q_PROPERTY(QStringList examples READ examples NOTIFY changed)
  Q_PROPERTY(bool showExamples READ showExamples NOTIFY changed)
  Q_PROPERTY(bool hasAnswer READ hasAnswer NOTIFY changed)
  // {question, matched, cards, list ({title, heads, rows} or null), findings}
  Q_PROPERTY(QVariantMap answer READ answer NOTIFY changed)
  // The answer's "findings".
  Q_PROPERTY(RowsModel* answerFindings READ answerFindingsModel CONSTANT)
  Q_PROPERTY(RowsModel* findings READ findingsModel CONSTANT)
  Q_PROPERTY(RowsModel* enhancers READ enhancersModel CONSTANT)
public:
  explicit InsightsScreen(QObject* parent = nullptr);
  InsightsScreen(BusinessApp* app, QObject* parent);

  int days() const { return days_; }
  QVariantList periods() const;
  RowsModel* periodsModel() { return &periodsModel_; }
  const std::optional<QJsonObject>& data() const { return data_; }
  bool loaded() const { return data_.has_value(); }
  QString error() const;
  bool busy() const { return busy_; }
  QString question() const { return question_; }
  void setQuestion(const QString& v);
  QString hint() const;
  QStringList examples() const;
  bool showExamples() const { return !hasAnswer() && !examples().isEmpty(); }
  bool hasAnswer() const;
  QVariantMap answer() const;
  RowsModel* answerFindingsModel() { return &answerFindingsModel_; }
  QVariantList findings() const;
  RowsModel* findingsModel() { return &findingsModel_; }
  QVariantList enhancers() const;
  RowsModel* enhancersModel() { return &enhancersModel_; }
  // The question box's text while an answer is shown, else none.
  std::optional<QString> currentQuestion() const;

  // "alert" red, "watch" amber, any other level green.
  static QColor levelColor(const QString& level);
  // A metric card for the view: {label, now, change ("▲ 4.5%" or ""), good, was, bench, place, placeBelow}.
  static QVariantMap tile(const QJsonObject& card, bool showBench = true);
  // {key, color, levelText, title, step, task, url}
  static QVariantMap finding(const QJsonObject& f);
  // {key, icon, name, about, cards, findings}
  static QVariantMap enhancer(const QJsonObject& e);
  // {title, heads, rows} with every cell as text.
  static QVariantMap table(const QJsonObject& list);

  QCoro::Task<> load(std::optional<QString> ask = std::nullopt);
  QCoro::Task<> ask(std::optional<QString> text = std::nullopt);
  QCoro::Task<> act(QJsonObject finding, QString action);
  // The website page of `path`, opened signed in.
  QCoro::Task<> open(QString path);

  Q_INVOKABLE void start();
  Q_INVOKABLE void chooseDays(int days);
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void tapAsk();
  Q_INVOKABLE void askExample(const QString& text);
  Q_INVOKABLE void closeAnswer();
  Q_INVOKABLE void tapAct(const QString& key, const QString& action);
  Q_INVOKABLE void openPath(const QString& path);
  Q_INVOKABLE void openWebsite();
  Q_INVOKABLE void openEnhancer(const QString& key);

Q_SIGNALS:
  void changed();
  void questionChanged();
  // The view takes the keyboard focus away from the question box.
  void clearFocus();

private:
  void reloadWith(std::optional<QString> ask);

  QPointer<BusinessApp> app_;
  int days_ = 30;
  std::optional<QJsonObject> data_;
  std::optional<QString> error_;  // untranslated
  bool busy_ = false;
  bool started_ = false;
  quint64 seq_ = 0;  // the newest load; an older one's answer is dropped
  QString question_;

  // The lists on screen, following the screen's changes.
  RowsModel findingsModel_{this};
  RowsModel enhancersModel_{this};
  RowsModel answerFindingsModel_{this};
  RowsModel periodsModel_{this};
};
