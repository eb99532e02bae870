// The embedding API of the tillora UI engine: the only surface a host program uses.
// Plain C so that a Win32 host built with another toolchain can link against it.
#ifndef TILLORA_ENGINE_H
#define TILLORA_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(TL_ENGINE_BUILD)
#    define TL_ENGINE_API __declspec(dllexport)
#  else
#    define TL_ENGINE_API __declspec(dllimport)
#  endif
#else
#  define TL_ENGINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TlProject TlProject;
typedef struct TlViewController TlViewController;
typedef struct TlEngine TlEngine;
typedef struct TlView TlView;
typedef struct TlPluginRegistrar TlPluginRegistrar;

// A native window handle: an HWND on Windows, an X11 window id elsewhere.
typedef uintptr_t TlNativeWindow;

typedef void (*TlCallback)(void* user_data);
// The app asked to end the program with this exit code.
typedef void (*TlExitRequestCallback)(int exit_code, void* user_data);

// The top-level message that asks the window to close (WM_CLOSE's number on every
// platform). Offered to the engine before the host releases window, view and engine:
// the engine runs the app's closing work then.
#define TL_WINDOW_CLOSE_REQUEST 0x0010u

// The project: where the app's assets, ICU data and app library are. Relative
// paths are resolved against the folder that holds the running program.
TL_ENGINE_API TlProject* tl_project_create(const char* assets_path, const char* icu_data_path,
                                           const char* app_library_path);
// Entry-point arguments, UTF-8, copied.
TL_ENGINE_API void tl_project_set_entrypoint_args(TlProject* project, int argc, const char* const* argv);
TL_ENGINE_API TlProject* tl_project_copy(const TlProject* project);
TL_ENGINE_API void tl_project_destroy(TlProject* project);

// Makes the engine (loads the app library, starts its entry point) and its view,
// sized in physical pixels. Either may be missing when it could not be made.
TL_ENGINE_API TlViewController* tl_view_controller_create(int width, int height, const TlProject* project);
TL_ENGINE_API void tl_view_controller_destroy(TlViewController* controller);
TL_ENGINE_API TlEngine* tl_view_controller_get_engine(TlViewController* controller);
TL_ENGINE_API TlView* tl_view_controller_get_view(TlViewController* controller);
TL_ENGINE_API void tl_view_controller_force_redraw(TlViewController* controller);
// Offers a top-level window message to the engine and its plug-ins first.
// Returns 1 and sets *result when they handled it, 0 otherwise. On
// TL_WINDOW_CLOSE_REQUEST the engine runs the app's closing work (once per engine)
// and leaves the message to the host, which goes on closing its window.
TL_ENGINE_API int tl_view_controller_handle_top_level_message(TlViewController* controller, TlNativeWindow window,
                                                              unsigned int message, uintptr_t wparam,
                                                              intptr_t lparam, intptr_t* result);

TL_ENGINE_API TlNativeWindow tl_view_get_native_window(TlView* view);
// Makes the view a child of a host window (used where the host cannot reparent
// the view's native window itself) and keeps it at the given size.
TL_ENGINE_API void tl_view_embed(TlView* view, TlNativeWindow parent);
TL_ENGINE_API void tl_view_resize(TlView* view, int width, int height);

// Called once, on the host's thread, when the app has drawn its first frame.
TL_ENGINE_API void tl_engine_set_next_frame_callback(TlEngine* engine, TlCallback callback, void* user_data);
TL_ENGINE_API void tl_engine_reload_system_fonts(TlEngine* engine);
TL_ENGINE_API TlPluginRegistrar* tl_engine_get_plugin_registrar(TlEngine* engine, const char* plugin_name);
// How the host ends the program when the app asks to end: called on the host's
// thread, never from inside the app's own call. The host closes its window (the
// close request reaches the engine first) and ends its loop with exit_code. A host
// without one is ended by the engine: its own loop is left, or the process exits.
TL_ENGINE_API void tl_engine_set_exit_request_callback(TlEngine* engine, TlExitRequestCallback callback,
                                                       void* user_data);
// Runs the engine's event loop until the app asks to end (hosts without a native
// message loop of their own). Returns the exit code the app asked for.
TL_ENGINE_API int tl_engine_run_loop(TlEngine* engine);

// Publishes a plug-in's service object under a name the app looks up.
TL_ENGINE_API void tl_registrar_publish(TlPluginRegistrar* registrar, const char* service_name, void* service);
TL_ENGINE_API const char* tl_registrar_plugin_name(TlPluginRegistrar* registrar);

// Re-syncs the engine's standard streams after the host reopened them.
TL_ENGINE_API void tl_resync_output_streams(void);
// DPI of a monitor (an HMONITOR on Windows); 96 when unknown.
TL_ENGINE_API unsigned int tl_monitor_dpi(uintptr_t monitor);
// DPI of the monitor nearest to a point in desktop coordinates; 96 when unknown.
TL_ENGINE_API unsigned int tl_monitor_dpi_at(int x, int y);

#ifdef __cplusplus
}
#endif

#endif
