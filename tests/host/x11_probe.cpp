/*
 * Looks at and steers another process's windows through one X display connection, opened on
 * construction and closed on destruction. Callers check ok() first, because the other methods use
 * the connection without testing it. The error handler is set for the whole process, so a request
 * on a window that has gone returns an empty result, where Xlib's default handler would exit the
 * test.
 */
#include "x11_probe.h"

#include <QList>
#include <cstdio>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {
// Windows of another process can vanish between two requests: errors are not fatal here.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

X11Probe::X11Probe() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(ignoreErrors); }

X11Probe::~X11Probe() {
  if (display_)
    XCloseDisplay(display_);
}

// Looks only at the root's direct children; XFetchName supplies each title, which must match
// exactly.
Window X11Probe::findByTitle(const QString& title) {
  Window root = DefaultRootWindow(display_), parent = 0, *kids = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(display_, root, &root, &parent, &kids, &n))
    return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display_, kids[i], &name) && name) {
      if (QString::fromUtf8(name) == title)
        found = kids[i];
      XFree(name);
    }
  }
  if (kids)
    XFree(kids);
  return found;
}

bool X11Probe::viewable(Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
}

QRect X11Probe::geometry(Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display_, w, &a))
    return {};
  int x = 0, y = 0;
  Window child;
  // The attributes give a position relative to the parent, so the window's own origin is
  // translated to root coordinates.
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return QRect(x, y, a.width, a.height);
}

QList<Window> X11Probe::children(Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  QList<Window> out;
  if (XQueryTree(display_, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n; ++i)
      out << kids[i];
    if (kids)
      XFree(kids);
  }
  return out;
}

QImage X11Probe::grab(Window w) { return grab(w, QRect(QPoint(0, 0), geometry(w).size())); }

QImage X11Probe::grab(Window w, const QRect& part) {
  // What is on screen where the window is, read from the root window.
  const QRect whole = geometry(w);
  // A window at (10, 10) sized 1280 x 720 and a part at (1270, 0) sized 50 x 20 give (1280, 10),
  // cut to 10 x 20.
  const QRect r = part.translated(whole.topLeft()).intersected(whole);
  if (r.isEmpty())
    return {};
  XImage* img = XGetImage(display_, DefaultRootWindow(display_), r.x(), r.y(), unsigned(r.width()),
                          unsigned(r.height()), AllPlanes, ZPixmap);
  if (!img)
    return {};
  QImage out(r.width(), r.height(), QImage::Format_RGB32);
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x)
      out.setPixel(x, y, QRgb(XGetPixel(img, x, y)) | 0xFF000000u);
  XDestroyImage(img);
  return out;
}

void X11Probe::resize(Window w, int width, int height) {
  XResizeWindow(display_, w, unsigned(width), unsigned(height));
  XSync(display_, False);
}

// With an empty event mask the server sends the message to the client that created the window,
// which decides itself how to close.
void X11Probe::requestClose(Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, w, False, NoEventMask, &e);
  XSync(display_, False);
}

void X11Probe::sync() { XSync(display_, False); }
