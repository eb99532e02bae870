#pragma once

#include "tillora_engine.h"

#include <QAbstractNativeEventFilter>
#include <QWindow>

// The Linux program's top-level window: it makes the engine's view controller at
// its size, registers the plug-ins, embeds the view as its only child and shows
// itself when the app has drawn its first frame.
class HostWindow : public QWindow, private QAbstractNativeEventFilter {
public:
  explicit HostWindow(const TlProject* project);
  ~HostWindow() override;

  // Creates the native window and everything inside it; false when the engine or view could not be made.
  bool create(const QString& title, QPoint origin, QSize size);

protected:
  void resizeEvent(QResizeEvent* event) override;
  // The window got the keyboard focus: it hands it on to the view inside.
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
  static void onFirstFrame(void* self);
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
};

namespace runner {
// Registers the native plug-ins in their fixed order.
void registerPlugins(TlEngine* engine);
// Scales a logical length by dpi / 96, truncating to whole pixels.
int scaled(int logical, unsigned dpi);
}  // namespace runner
