#pragma once

#include <QString>

// Ids and keys from the backend placed into a URL path: each stays exactly one
// segment, so a "#", "?", "/" or "%" in a text id can neither cut the path short
// nor lead the request to another endpoint.
namespace path_segment {

// The text percent-encoded as one path segment: "31" stays "31", "31#" gives "31%23".
QString of(const QString& text);

// Whether the text can stand as an id in a path: an empty id, "." or ".." cannot
// (encoding leaves the dots as they are, and the network layer folds them away).
bool isId(const QString& text);

// Whether every segment of a path (up to its query) is an id once decoded: a path
// with "//", "/./", "/../" or a trailing "/" would reach another endpoint.
bool isWhole(const QString& path);

}  // namespace path_segment
