#pragma once

#include <functional>

class QQuickView;

// The window's first frame comes before anything is restored: the view shows the
// start-up screen (plain Qt Quick, a progress ring), and the app's restoring starts
// once that screen has been drawn.
namespace startup_screen {

// Shows the start-up screen in `view` and calls `restore` once on the UI thread
// after the view has drawn it (or after `fallbackMs` when no frame comes, as with a
// window that stays hidden). Never called when the view goes first.
void showThen(QQuickView* view, std::function<void()> restore, int fallbackMs = 3000);

}  // namespace startup_screen
