#pragma once

#include <QString>

// Ids and keys from the backend placed into a URL path: each stays exactly one
// segment, so a "#", "?", "/" or "%" in a text id can neither cut the path short
// nor lead the request to another endpoint.
namespace path_segment {

// The text percent-encoded as one path segment: "31" stays "31", "31#" gives "31%23".
QString of(const QString& text);

}  // namespace path_segment
