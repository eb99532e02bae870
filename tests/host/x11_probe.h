#pragma once

#include <QImage>
#include <QRect>
#include <QString>


// A few read-only looks at another process's X11 windows, for whole-program tests.
// X11 window id; Xlib itself stays out of headers (its macros clash with Qt).
using Window = unsigned long;
struct _XDisplay;

class X11Probe {
public:
  X11Probe();
  ~X11Probe();
  bool ok() const { return display_ != nullptr; }

  // The first top-level window with this title, or 0.
  Window findByTitle(const QString& title);
  bool viewable(Window w);
  QRect geometry(Window w);  // position on the root window and size
  QList<Window> children(Window w);
  QImage grab(Window w);
  // Only `part` of the window (in the window's own coordinates).
  QImage grab(Window w, const QRect& part);
  void resize(Window w, int width, int height);
  // Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
  void requestClose(Window w);
  void sync();

private:
  _XDisplay* display_;
};
