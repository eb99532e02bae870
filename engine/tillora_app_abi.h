// What the engine hands the app library's entry point. Shared by the engine and
// the app only; hosts never see it.
#ifndef TILLORA_APP_ABI_H
#define TILLORA_APP_ABI_H

#ifdef __cplusplus
extern "C" {
#endif

#define TL_APP_ABI_VERSION 2
#define TL_APP_ENTRY_SYMBOL "tillora_app_main"

typedef struct TlAppContext {
  int abi_version;
  void* quick_view;          // the QQuickView the app draws into
  const char* assets_path;   // absolute path of the app's asset folder
  int argc;                  // entry-point arguments, UTF-8
  const char* const* argv;
  // Looks up a service published by a native plug-in; null when none.
  void* (*lookup_service)(void* engine, const char* name);
  void* engine;
  // Asks the host to end the program with exit_code. Returns at once; the host ends
  // it later, after the app's closing work has run.
  void (*request_exit)(void* engine, int exit_code);
  // The app's closing work: run once, when the window's close request reaches the
  // engine (or, at the latest, when the engine is released).
  void (*set_closing)(void* engine, void (*closing)(void* user_data), void* user_data);
} TlAppContext;

typedef int (*TlAppEntry)(const TlAppContext* context);

#ifdef __cplusplus
}
#endif

#endif
