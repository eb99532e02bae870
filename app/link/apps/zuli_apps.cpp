/*
 * Keeps the list of suite apps and reads registry entries into it. The table below is the starting
 * list; once setZuliApps() has stored another in the current ZuliRun, appsInUse() and the lookup
 * by id answer from that one. The built-in list still serves then, giving a section to entries
 * that name an unknown one. ZuliApp::fromJson() refuses an entry whole when a field has the wrong
 * type, and webUrl() builds a page address from the current ZuliHttp's base.
 */
#include "link/apps/zuli_apps.h"

#include "link/zuli_http.h"
#include "link/zuli_run.h"
#include "base/json_writer.h"

namespace {

// Plain pointers, so the table can be constexpr; builtInApps() makes the ZuliApp values and
// derives scheme and package from the id.
struct BuiltIn {
  const char* id;
  const char* name;
  const char* emoji;
  const char* web;
  const char* section;
  const char* about;
};

// The suite as this build knows it; the registry replaces it once one is accepted.
constexpr BuiltIn kBuiltIn[] = {
    {"business", "TALVEX Business", "🏪", "business-app", "business",
     "The shop on your phone — bill with the camera as scanner, print receipts, see the day's sales and approve "
     "messages; keeps billing when the internet drops."},
    {"notes", "TALVEX Notes", "📝", "notes-app", "general", "Quick notes, lists and reminders that stay on your phone."},
    {"calc", "TALVEX Calculator", "🧮", "calc-app", "general", "A calculator with GST, percentages and EMI at a tap."},
    {"scan", "TALVEX Scan", "📷", "scan-app", "general", "Scan papers, bills and ID cards into clear PDFs."},
    {"drive", "TALVEX Drive", "🚗", "drive-app", "general",
     "Vehicle papers, service dates and fuel costs in one place."},
    {"chat", "TALVEX Chat", "💬", "chat-app", "social", "Chat and call with family, friends and customers."},
    {"mail", "TALVEX Mail", "✉️", "mail-app", "social", "Simple email in your own language."},
    {"photos", "TALVEX Photos", "🖼️", "photos-app", "social", "Keep, tidy and share your photos and videos."},
    {"meet", "TALVEX Meet", "🎥", "meet-app", "social", "Video calls and meetings with just a link."},
    {"credit", "TALVEX Credit", "📒", "credit-app", "business",
     "A credit book for your customers: dues, reminders and payments."},
    {"stock", "TALVEX Stock", "📦", "stock-app", "business", "Stock and godown records for traders and distributors."},
    {"books", "TALVEX Books", "📊", "books-app", "business", "Accounts, GST returns and reports for small businesses."},
    {"staff", "TALVEX Staff", "👥", "staff-app", "business", "Attendance, leave and salaries for your team."},
    {"astro", "TALVEX Astro", "🪐", "astro-app", "occult", "Birth charts, dashas and daily predictions for astrologers."},
    {"numero", "TALVEX Numerology", "🔢", "numero-app", "occult", "Name and number reports for numerologists."},
    {"tarot", "TALVEX Tarot", "🃏", "tarot-app", "occult", "Card spreads and readings for tarot readers."},
    {"panchang", "TALVEX Panchang", "📅", "panchang-app", "occult", "Daily panchang, muhurat and festival dates."},
    {"vaastu", "TALVEX Vaastu", "🧭", "vaastu-app", "vaastu", "Vaastu checks of a plot or a house with the phone's compass."},
    {"plan", "TALVEX Home Plan", "🏠", "plan-app", "vaastu", "Draw room plans and get Vaastu advice for every room."},
    {"interiors", "TALVEX Interiors", "🛋️", "interiors-app", "vaastu", "Colours, materials and layouts for your home."},
    {"site", "TALVEX Site", "🏗️", "site-app", "vaastu", "Track a building site: workers, material and payments."},
};

// A reference into the current run's state, so reading and replacing the accepted list both go
// through here; an empty optional means the built-in list is in use.
std::optional<QList<ZuliApp>>& applied() { return ZuliRun::current().apps; }

// A text field: a string or a number; `fallback` when missing; none for any other type.
std::optional<QString> textField(const QJsonObject& o, const char* key, std::optional<QString> fallback) {
  // A key that is present with null is not undefined: it gives none, not the fallback.
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined())
    return fallback;
  if (v.isString() || v.isDouble())
    return zuli_apps::text(v);
  return std::nullopt;
}

}  // namespace

namespace zuli_apps {

// Strings come back bare, without the quotes of their JSON form; a missing value reads as empty,
// and the rest take the JSON writer's text.
QString text(const QJsonValue& value) {
  if (value.isString())
    return value.toString();
  if (value.isUndefined())
    return QString();
  return QString::fromUtf8(json_writer::value(value));
}

const QList<ZuliSection>& sections() {
  static const QList<ZuliSection> list{
      {QStringLiteral("general"), QStringLiteral("🌐"), QStringLiteral("General purpose apps"),
       QStringLiteral("Everyday apps for everyone.")},
      {QStringLiteral("social"), QStringLiteral("💬"), QStringLiteral("Social & communication"),
       QStringLiteral("Chat, mail, photos and videos with the people you know.")},
      {QStringLiteral("business"), QStringLiteral("💼"), QStringLiteral("Business apps"),
       QStringLiteral("Run a shop or a trade — credit, stock, sales and books.")},
      {QStringLiteral("occult"), QStringLiteral("🔮"), QStringLiteral("Specialised: Astrology & occult"),
       QStringLiteral("Expert tools for astrologers, numerologists and readers — and for their clients.")},
      {QStringLiteral("vaastu"), QStringLiteral("🧭"), QStringLiteral("Specialised: Vaastu & home"),
       QStringLiteral("Expert tools for Vaastu consultants, architects and home owners.")},
  };
  return list;
}

const QList<ZuliApp>& builtInApps() {
  // Built on the first call and shared afterwards, so references to it stay good until the program
  // ends.
  static const QList<ZuliApp> list = [] {
    QList<ZuliApp> out;
    for (const BuiltIn& b : kBuiltIn) {
      ZuliApp app;
      app.id = QString::fromUtf8(b.id);
      app.name = QString::fromUtf8(b.name);
      app.emoji = QString::fromUtf8(b.emoji);
      // The id "notes" gives the scheme "zulinotes"; the package follows the id too, except for
      // "business", which has its own.
      app.scheme = QStringLiteral("zuli") + app.id;
      app.package = app.id == QLatin1String("business") ? QStringLiteral("com.zuli.tillora")
                                                          : QStringLiteral("com.zuli.") + app.id;
      app.web = QString::fromUtf8(b.web);
      app.about = QString::fromUtf8(b.about);
      app.section = QString::fromUtf8(b.section);
      out.append(app);
    }
    return out;
  }();
  return list;
}

const std::optional<QList<ZuliApp>>& zuliApps() { return applied(); }

// An empty list is ignored and the list in use stays. Don't call this while iterating over
// appsInUse(): that reference may be the very list replaced here.
void setZuliApps(QList<ZuliApp> list) {
  if (!list.isEmpty())
    applied() = std::move(list);
}

const QList<ZuliApp>& appsInUse() { return applied() ? *applied() : builtInApps(); }

// Returns a copy, which outlives a later change of the list; with duplicate ids the first entry
// wins.
std::optional<ZuliApp> zuliAppById(const QString& id) {
  for (const ZuliApp& app : appsInUse())
    if (app.id == id)
      return app;
  return std::nullopt;
}

// Settles on a section that sections() knows, since zuliBySection() shows no others. A known
// section is kept; otherwise the built-in app of the same id decides, then "general". So "tarot"
// with an empty section becomes "occult", while an unknown id with an unknown section becomes
// "general".
QString sectionOf(const QString& id, const QString& section) {
  for (const ZuliSection& s : sections())
    if (s.id == section)
      return section;
  for (const ZuliApp& app : builtInApps())
    if (app.id == id)
      return app.section;
  return QStringLiteral("general");
}

// Groups follow the order of sections(), and apps keep their given order within a group. A section
// without apps is left out.
QList<QPair<ZuliSection, QList<ZuliApp>>> zuliBySection(const QList<ZuliApp>& apps) {
  QList<QPair<ZuliSection, QList<ZuliApp>>> out;
  for (const ZuliSection& s : sections()) {
    QList<ZuliApp> rows;
    for (const ZuliApp& app : apps)
      if (app.section == s.id)
        rows.append(app);
    if (!rows.isEmpty())
      out.append({s, rows});
  }
  return out;
}

}  // namespace zuli_apps

// Only id and name must be present; other fields have defaults, but a wrong type in one of them
// still refuses the entry.
std::optional<ZuliApp> ZuliApp::fromJson(const QJsonObject& o) {
  ZuliApp app;
  const auto id = textField(o, "id", std::nullopt);
  const auto name = textField(o, "name", std::nullopt);
  const auto scheme = textField(o, "scheme", QString());
  const auto package = textField(o, "package", QString());
  const auto emoji = textField(o, "emoji", QString());
  const auto about = textField(o, "about", QString());
  const auto section = textField(o, "section", QString());
  if (!id || !name || !scheme || !package || !emoji || !about || !section)
    return std::nullopt;
  // Read after the check above because it falls back on the id, which must exist by then: an entry
  // "notes" without "web" gets "notes".
  const auto web = textField(o, "web", *id);
  if (!web)
    return std::nullopt;
  app.id = *id;
  app.name = *name;
  app.scheme = *scheme;
  app.package = *package;
  app.emoji = *emoji;
  app.about = *about;
  app.web = *web;
  app.section = zuli_apps::sectionOf(app.id, *section);

  // The texts are optional as a whole, but null or another non-object refuses the entry, and so
  // does a nested object or array among them. Numbers, booleans and nulls inside are kept as text.
  const QJsonValue aboutT = o.value(QLatin1String("about_t"));
  if (aboutT.isObject()) {
    const QJsonObject texts = aboutT.toObject();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
      if (it.value().isObject() || it.value().isArray())
        return std::nullopt;
      app.aboutT.insert(it.key(), zuli_apps::text(it.value()));
    }
  } else if (!aboutT.isUndefined()) {
    return std::nullopt;
  }
  // Each pair holds a pointer to a field of app, so writing through slot fills app itself. A
  // missing key leaves the field at its default.
  for (const auto& [key, slot] : {std::pair{"android", &app.android}, std::pair{"windows", &app.windows}}) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isObject())
      *slot = v.toObject();
    else if (!v.isUndefined())
      return std::nullopt;
  }
  return app;
}

// The web part "notes-app" gives the base followed by "/static/notes-app/"; the base should not
// end in a slash, or the address has two in a row.
QString ZuliApp::webUrl(const QString& baseUrl) const { return baseUrl + QStringLiteral("/static/") + web + QStringLiteral("/"); }

// Without a current ZuliHttp the base is empty and the result is only the path.
QString ZuliApp::webUrl() const {
  ZuliHttp* http = zuli_http::current();
  return webUrl(http ? http->baseUrl() : QString());
}
