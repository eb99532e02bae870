#pragma once

#include "tillora_engine.h"

#include <QAbstractNativeEventFilter>
#include <QWindow>

#include <functional>

// The Linux program's top-level window: it makes the engine's view controller at
// its size, registers the plug-ins, embeds the view as its only child and shows
// itself when the app has drawn its first frame. Closing it (by the user, or when
// the app asks to end) offers the close request to the engine first.
class HostWindow : public QWindow, private QAbstractNativeEventFilter {
public:
  explicit HostWindow(const TlProject* project);
  ~HostWindow() override;

  // Creates the native window and everything inside it; false when the engine or view could not be made.
  bool create(const QString& title, QPoint origin, QSize size);
  // Called once the window has closed, with the exit code the app asked for (0 when it
  // asked for none): the host ends its loop with it.
  void setOnClosed(std::function<void(int)> onClosed) { onClosed_ = std::move(onClosed); }

protected:
  void resizeEvent(QResizeEvent* event) override;
  // The close request reaches the engine, which runs the app's closing work, before the window goes.
  void closeEvent(QCloseEvent* event) override;
  // The window got the keyboard focus: it hands it on to the view inside.
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
  void releaseController();
  static void onFirstFrame(void* self);
  // The app asked to end the program: the window closes as if the user closed it.
  static void onExitRequest(int code, void* self);
  // Gives the view the input focus; `tries` more attempts, one per event-loop turn,
  // while the X server refuses it (the view's window not viewable yet). A focus
  // still refused is given again when the view's window is mapped.
  void passFocusToView(int tries = 50);
  // Sees the X events of every window of the program, the view's among them.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  TlProject* project_;
  TlViewController* controller_ = nullptr;
  TlView* view_ = nullptr;
  bool focusRefused_ = false;  // the view could not take the focus yet
  int exitCode_ = 0;
  bool closed_ = false;
  std::function<void(int)> onClosed_;
};

namespace runner {
// Registers the native plug-ins in their fixed order.
void registerPlugins(TlEngine* engine);
// Scales a logical length by dpi / 96, truncating to whole pixels.
int scaled(int logical, unsigned dpi);
}  // namespace runner
