#pragma once

#include <QString>

// The faces the app's text draws in, from the app's own font folder: Roboto, with
// Noto Sans Devanagari for the Hindi characters Roboto lacks (as the receipts do).
namespace app_fonts {

// Registers the faces found in `folder` and makes them the application's default
// family, size unchanged, so that no text falls back to a face of the system for
// a character these faces have. Returns false when a face could not be read; the
// default font then stays as it was.
bool install(const QString& folder);

}  // namespace app_fonts
