#pragma once
// The desktop platform on SDL2: the window with its OpenGL context, the real-time loop, the
// events (keyboard and mouse into Input, quit, focus, minimise/background) and the screen size.
//
// Headless (options.headless): no SDL at all; the null renderer; the Screen keeps the size from
// the options; Run() steps frames of 1 / target frame rate as fast as it can (or, with
// realTimeHeadless, paced in real time like a window).
//
// Events: keys (with repeats), the mouse (the left button is the mouse pointer), fingers
// (touches with small ids, several at once; the mouse events the system makes up from touches
// are dropped), typed text (the system's text input runs while Input asks for it, which shows
// the on-screen keyboard on phones), the clipboard (installed as Clipboard's backend while
// open). Android's back button is kept from closing the app and arrives as Escape.
//
// Safe area: the device reports none on desktop, so the whole window is safe unless a safe
// area was emulated with Screen::SetSafeArea (launch options set it); the platform never
// overrides an emulated one.
//
// Open() installs, on the Application:
//   BeforeFrame  events → Input, Screen, notifications (ahead of any hook already there), then
//                the input frame begins;
//   Render       the world's RenderSystem, then the buffer swap.
// Close() (or the destructor) puts the previous hooks back and releases the renderer while its
// context still exists. The Application and its World must outlive the Platform.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Screen.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class Application;

struct PlatformOptions {
  bool headless = false;
  int width = Screen::DefaultWidth;
  int height = Screen::DefaultHeight;
  std::string title = "OrvelleSkorrun";
  bool resizable = true;
  // Open the sound device with the window (a failure is one warning, and silence).
  bool audio = true;
  // The smallest size the player may shrink the window to; 0 leaves it free.
  int minimumWidth = 0;
  int minimumHeight = 0;
  // Headless frames follow the clock at the target frame rate (a network peer) instead of
  // running as fast as they can.
  bool realTimeHeadless = false;
};

class Platform {
 public:
  Platform(Application& app, PlatformOptions options = {});
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Opens the window and context (nothing more headless) and installs the hooks. False, with
  // LastError() set and nothing installed, when no window or context could be made.
  bool Open();
  void Close();
  bool IsOpen() const { return open_; }
  bool IsHeadless() const { return options_.headless; }
  const std::string& LastError() const { return error_; }
  // "OpenGL … on llvmpipe …", or "null" headless.
  std::string RendererDescription() const;

  // Runs frames until the window is closed, a quit is requested (here or by game code through
  // ApplicationEvents) or `maxFrames` frames have run (negative: no limit). Returns the number of
  // frames run. With a window frames run in real time, paced to
  // ApplicationSettings::targetFrameRate; the screen saver follows Screen's sleep timeout.
  std::int64_t Run(std::int64_t maxFrames = -1);
  // Ends Run() after the current frame.
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const;
  // Tells the application it is quitting (OnAppQuit, Quitting, preferences saved), once.
  void NotifyQuit();

 private:
  struct SdlState;
  bool OpenWindow();
  void InstallHooks();
  void PumpEvents();
  void HandleEvent(const SDL_Event& event);
  void HandleWindowEvent(const SDL_Event& event);
  void HandleTouch(const SDL_Event& event);
  void FollowTextInput();
  int TouchId(std::int64_t finger, bool create);
  void SetPaused(bool paused);
  void RefreshScreenSize();
  void ApplySleepPolicy();
  void RenderAndPresent();
  bool PacedByVsync();
  double FramePeriod() const;

  Application& app_;
  PlatformOptions options_;
  std::unique_ptr<SdlState> sdl_;
  std::function<void()> previousBeforeFrame_;
  std::function<void()> previousRender_;
  std::string error_;
  bool open_ = false;
  bool quitRequested_ = false;
  bool quitNotified_ = false;
  bool paused_ = false;
  bool minimised_ = false;
  bool textInputOn_ = false;
  std::vector<std::int64_t> fingers_;  // SDL finger id by our touch id (slot index); 0 = free
};

}  // namespace engine
