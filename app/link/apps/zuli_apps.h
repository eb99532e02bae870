#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

// One app of the TALVEX suite, as the registry lists it.
struct ZuliApp {
  QString id;       // suite id; this app is "business"
  QString name;
  QString emoji;
  QString scheme;   // link scheme on phones (unused here)
  QString package;  // package id on phones (unused here)
  QString web;      // the folder of its web page on the backend
  QString about;    // English description
  QString section;  // one of the section ids
  QMap<QString, QString> aboutT;     // descriptions by language code
  std::optional<QJsonObject> android;  // phone package offer, kept as it came
  std::optional<QJsonObject> windows;  // Windows package offer

  // A row from one registry app object; none when the object is malformed
  // (a value of the wrong type anywhere, or no "id" or "name").
  static std::optional<ZuliApp> fromJson(const QJsonObject& object);
  // baseUrl + "/static/" + web + "/"
  QString webUrl(const QString& baseUrl) const;
  // The same with the suite link's base URL.
  QString webUrl() const;
};

// A section of the suite apps page.
struct ZuliSection {
  QString id;
  QString emoji;
  QString title;        // English; shown through zuli_link_text::rt
  QString description;  // English; shown through zuli_link_text::rt
};

namespace zuli_apps {

// The five sections, in display order.
const QList<ZuliSection>& sections();
// The suite's apps as this build knows them; stands in until a registry is applied.
const QList<ZuliApp>& builtInApps();

// The applied registry list; none until one was accepted.
const std::optional<QList<ZuliApp>>& zuliApps();
// Replaces the applied list; an empty list is ignored.
void setZuliApps(QList<ZuliApp> list);
// The applied list, or the built-in table while there is none.
const QList<ZuliApp>& appsInUse();
// The first row with that id in the list in use.
std::optional<ZuliApp> zuliAppById(const QString& id);
// `section` when it is one of the five ids, else the built-in row's section, else "general".
QString sectionOf(const QString& id, const QString& section);
// The rows of `apps` grouped by section, in section order; empty sections left out.
QList<QPair<ZuliSection, QList<ZuliApp>>> zuliBySection(const QList<ZuliApp>& apps);

// The text form of a JSON value: a string as it is, anything else as its compact JSON
// (a number as its digits, true, false, null).
QString text(const QJsonValue& value);

}  // namespace zuli_apps
