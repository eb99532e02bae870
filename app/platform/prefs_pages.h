#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <tuple>

// Rows of the preferences table read straight from a database file's pages, for
// when SQLite cannot read the file's schema. The table is the first the store
// made (root page 2); its tree is walked from there, the committed pages of the
// write-ahead log beside the file taking the place of older ones. Every page and
// length is checked against the file, so a damaged page loses only its own rows.
namespace prefs_pages {

// (key, kind, value) of every readable row whose key starts with one of `prefixes`.
QList<std::tuple<QByteArray, qint64, QByteArray>> rows(const QString& path, const QStringList& prefixes);

}  // namespace prefs_pages
