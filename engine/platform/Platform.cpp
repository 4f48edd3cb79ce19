/*
 * Runs the application in an SDL window with a GL context, or headless without a window. Open
 * creates the window, gives the world its render and sound devices, and hooks BeforeFrame and
 * Render; Run then only calls Frame, and the hooks turn SDL events into Input, Screen and pause
 * changes, draw, and swap. Close puts the earlier hooks back and drops the render device before
 * its context. The window's SDL state lives in sdl_, which stays null when headless, so the
 * methods that both modes reach test it first.
 */
#include "engine/platform/Platform.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cmath>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/ApplicationEvents.h"
#include "engine/core/ApplicationSettings.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Clipboard.h"
#include "engine/input/Input.h"
#include "engine/platform/SdlKeyMap.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct ContextDeleter {
  void operator()(void* context) const { SDL_GL_DeleteContext(context); }
};

using Clock = std::chrono::steady_clock;

std::optional<MouseButton> ButtonFromSdl(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return std::nullopt;
  }
}

// SDL keeps these attributes globally and reads them when a window or context is created, so they
// are reset and set again before each attempt.
void RequestContext(bool es, bool depth) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The scene is drawn straight into the window, which then needs a depth buffer; without one
  // the device draws into a target of its own and copies it over (and a copy into a
  // multisampled buffer fails, so no multisampling either way).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

}  // namespace

struct Platform::SdlState {
  bool videoStarted = false;
  std::unique_ptr<SDL_Window, WindowDeleter> window;
  std::unique_ptr<void, ContextDeleter> context;
  bool screenSaverDisabled = false;
  int refreshRate = 0;   // Hz of the window's display, 0 when unknown
  int swapInterval = -1;  // as last set

  // The context goes before its window, and both before the video subsystem that made them.
  // videoStarted is set only after a successful start, so a failed one is not matched by a quit.
  ~SdlState() {
    context.reset();
    window.reset();
    if (videoStarted) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      // Another subsystem, such as audio, may still be running; SDL shuts down completely only
      // when none is left.
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
  }
};

Platform::Platform(Application& app, PlatformOptions options) : app_(app), options_(std::move(options)) {}

Platform::~Platform() { Close(); }

bool Platform::Open() {
  if (open_) return true;
  error_.clear();
  // OpenWindow can fail only before it hands a device to the world, so dropping the SDL state
  // undoes the attempt and Open may be called again.
  if (!options_.headless && !OpenWindow()) {
    sdl_.reset();
    return false;
  }
  World& world = app_.GetWorld();
  if (options_.headless) world.Slot<Screen>().SetSize(options_.width, options_.height);
  InstallHooks();
  open_ = true;
  return true;
}

bool Platform::OpenWindow() {
  sdl_ = std::make_unique<SdlState>();
  // The back button must reach the game (as Escape) instead of ending the activity.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // Touches are handled as touches; made-up mouse events would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error_ = std::string("SDL video could not start: ") + SDL_GetError();
    return false;
  }
  sdl_->videoStarted = true;

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
  if (options_.resizable) flags |= SDL_WINDOW_RESIZABLE;
  const int width = options_.width > 0 ? options_.width : Screen::DefaultWidth;
  const int height = options_.height > 0 ? options_.height : Screen::DefaultHeight;
  // Desktop GL 3.3 core first, GL ES 3.0 where that is all the driver offers; each with a depth
  // buffer in the window if the driver has one.
  std::string failures;
  struct Attempt {
    bool es;
    bool depth;
  };
  for (const Attempt attempt : {Attempt{false, true}, Attempt{false, false}, Attempt{true, true}, Attempt{true, false}}) {
    const bool es = attempt.es;
    RequestContext(es, attempt.depth);
    // A window's pixel format is fixed when it is created, so each attempt makes a new window
    // instead of only a new context.
    sdl_->window.reset(SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, flags));
    if (!sdl_->window) {
      failures += std::string(" window: ") + SDL_GetError() + ";";
      continue;
    }
    sdl_->context.reset(SDL_GL_CreateContext(sdl_->window.get()));
    if (sdl_->context) break;
    failures += std::string(es ? " GL ES 3.0: " : " GL 3.3 core: ") + SDL_GetError() + ";";
    sdl_->window.reset();
  }
  if (!sdl_->context) {
    error_ = "No OpenGL context could be created (video driver " +
             std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none") + "):" + failures;
    return false;
  }
  SDL_GL_MakeCurrent(sdl_->window.get(), sdl_->context.get());
  if (options_.minimumWidth > 0 && options_.minimumHeight > 0) {
    SDL_SetWindowMinimumSize(sdl_->window.get(), options_.minimumWidth, options_.minimumHeight);
  }
  // Text input runs only while a field has the focus (desktop SDL starts with it on).
  SDL_StopTextInput();
  // Mirrors SDL's own state, so that FollowTextInput calls SDL only when the wish changes.
  textInputOn_ = false;

  std::string deviceError;
  auto device = GlRenderDevice::Create(deviceError);
  if (!device) {
    error_ = "The renderer could not start: " + deviceError;
    return false;
  }
  app_.GetWorld().Slot<RenderSystem>().SetDevice(std::move(device));
  // The sound device opens with the window; without one the world stays on the silent backend.
  if (options_.audio) app_.GetWorld().Slot<AudioSystem>().OpenDevice();

  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(sdl_->window.get());
  // If either query fails the rate stays 0, and PacedByVsync then leaves the pacing to Run's
  // sleep.
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) sdl_->refreshRate = mode.refresh_rate;
  RefreshScreenSize();
  return true;
}

void Platform::InstallHooks() {
  previousBeforeFrame_ = app_.BeforeFrame;
  previousRender_ = app_.Render;
  // Events first, so that hooks already installed (input edges) see this frame's events.
  app_.BeforeFrame = [this, previous = previousBeforeFrame_] {
    PumpEvents();
    if (previous) previous();
    World& world = app_.GetWorld();
    // Runs last, once this frame's events and the earlier hook have had their turn.
    world.Slot<Input>().BeginFrame(world.GetTime().FrameCount());
  };
  app_.Render = [this] { RenderAndPresent(); };
  if (sdl_ && sdl_->window) {
    app_.GetWorld().Slot<Clipboard>().SetBackend(
        [] {
          // SDL hands over a copy that the caller must free with SDL_free, so the text is copied
          // into a string first.
          char* text = SDL_GetClipboardText();
          std::string out = text ? text : "";
          SDL_free(text);
          return out;
        },
        [](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
  }
}

void Platform::Close() {
  // Nothing is left to undo after an earlier Close, so the destructor can call this again.
  if (!open_ && !sdl_) return;
  if (open_) {
    // The installed hooks capture this Platform and must not outlive it. The values saved by Open
    // go back in, which also overwrites any hook set since then.
    app_.BeforeFrame = previousBeforeFrame_;
    app_.Render = previousRender_;
    app_.GetWorld().Slot<Clipboard>().SetBackend({}, {});
  }
  if (textInputOn_) SDL_StopTextInput();
  textInputOn_ = false;
  fingers_.clear();
  if (sdl_ && sdl_->context) {
    // GL calls act on the current context, so it is made current while the device is dropped, and
    // sdl_.reset() destroys it only afterwards.
    SDL_GL_MakeCurrent(sdl_->window.get(), sdl_->context.get());
    app_.GetWorld().Slot<RenderSystem>().SetDevice(nullptr);
  }
  if (sdl_ && sdl_->screenSaverDisabled) SDL_EnableScreenSaver();
  sdl_.reset();
  open_ = false;
}

std::string Platform::RendererDescription() const {
  return app_.GetWorld().Slot<RenderSystem>().Device().Description();
}

void Platform::PumpEvents() {
  if (!sdl_ || !sdl_->window) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  ApplySleepPolicy();
  FollowTextInput();
}

void Platform::HandleEvent(const SDL_Event& event) {
  Input& input = app_.GetWorld().Slot<Input>();
  switch (event.type) {
    // Only sets a flag: the frame in progress is finished, and Run's loop condition sees it before
    // the next one.
    case SDL_QUIT: quitRequested_ = true; break;
    case SDL_WINDOWEVENT: HandleWindowEvent(event); break;
    case SDL_APP_WILLENTERBACKGROUND: SetPaused(true); break;
    case SDL_APP_DIDENTERFOREGROUND: SetPaused(false); break;
    case SDL_KEYDOWN:
      // A held key sends further key-down events; they go to Repeat so that they do not count as
      // new presses.
      if (event.key.repeat) {
        input.Repeat(KeyFromScancode(event.key.keysym.scancode));
      } else {
        input.Press(KeyFromScancode(event.key.keysym.scancode));
      }
      break;
    case SDL_TEXTINPUT: input.AddText(event.text.text); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: HandleTouch(event); break;
    case SDL_KEYUP: input.Release(KeyFromScancode(event.key.keysym.scancode)); break;
    case SDL_MOUSEMOTION: {
      // Mouse events that SDL makes up from touches are skipped here and for the buttons, since
      // fingers arrive through HandleTouch.
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      int windowW = 0, windowH = 0;
      SDL_GetWindowSize(sdl_->window.get(), &windowW, &windowH);
      const Screen& screen = app_.GetWorld().Slot<Screen>();
      // Mouse positions come in window units while Screen holds drawable pixels. With an 800-unit
      // window drawn at 1600 pixels, sx is 2 and x = 100 becomes 200. A zero window size falls
      // back to 1 instead of dividing by it.
      const float sx = windowW > 0 ? float(screen.Width()) / float(windowW) : 1.0f;
      const float sy = windowH > 0 ? float(screen.Height()) / float(windowH) : 1.0f;
      // SDL counts rows from the top; our screen space counts them from the bottom.
      input.MoveMouseTo(Vec2(float(event.motion.x) * sx, float(windowH - 1 - event.motion.y) * sy));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      if (auto button = ButtonFromSdl(event.button.button)) input.Press(*button);
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      if (auto button = ButtonFromSdl(event.button.button)) input.Release(*button);
      break;
    case SDL_MOUSEWHEEL: {
      // With the direction flipped SDL reports the opposite signs, so they are turned back.
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      input.Scroll(Vec2(event.wheel.preciseX, event.wheel.preciseY) * flip);
      break;
    }
    default: break;
  }
}

// A touch id is an index into fingers_, whose value is the SDL finger plus one, or 0 for a free
// place. If fingers hold ids 0 and 1 and the first lifts, the next new finger gets 0 while the
// other keeps 1. Returns -1 for an unknown finger when not creating, or when all 32 places are
// taken.
int Platform::TouchId(std::int64_t finger, bool create) {
  for (std::size_t i = 0; i < fingers_.size(); ++i) {
    if (fingers_[i] == finger && finger != 0) return int(i);
  }
  if (!create) return -1;
  // The smallest free id, so that ids stay small and are reused like a phone's.
  for (std::size_t i = 0; i < fingers_.size(); ++i) {
    if (fingers_[i] == 0) {
      fingers_[i] = finger;
      return int(i);
    }
  }
  if (fingers_.size() >= 32) return -1;
  fingers_.push_back(finger);
  return int(fingers_.size() - 1);
}

void Platform::HandleTouch(const SDL_Event& event) {
  const SDL_TouchFingerEvent& touch = event.tfinger;
  // SDL numbers fingers by large ids and can use 0; keep 0 free as the empty mark.
  const std::int64_t finger = std::int64_t(touch.fingerId) + 1;
  const Screen& screen = app_.GetWorld().Slot<Screen>();
  // Normalised 0..1 from the top-left; our pixels count from the bottom-left.
  const Vec2 position(touch.x * float(screen.Width()), (1.0f - touch.y) * float(screen.Height()));
  Input& input = app_.GetWorld().Slot<Input>();
  if (event.type == SDL_FINGERDOWN) {
    const int id = TouchId(finger, true);
    if (id >= 0) input.TouchDown(id, position);
    return;
  }
  const int id = TouchId(finger, false);
  // Also drops the motion and release of fingers that focus loss or a pause has cleared, or that
  // found no place; they count again from their next touch down.
  if (id < 0) return;
  if (event.type == SDL_FINGERMOTION) {
    input.TouchMove(id, position);
  } else {
    input.TouchUp(id, position);
    // The place is marked free, not erased, because erasing would shift the ids of the fingers
    // after it.
    fingers_[std::size_t(id)] = 0;
  }
}

void Platform::FollowTextInput() {
  const bool wanted = app_.GetWorld().Slot<Input>().TextInputWanted();
  if (wanted == textInputOn_) return;
  textInputOn_ = wanted;
  if (wanted) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void Platform::HandleWindowEvent(const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE: quitRequested_ = true; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED: RefreshScreenSize(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: app_.NotifyFocus(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Releases that happen while another window has the keyboard never reach us.
      app_.GetWorld().Slot<Input>().ReleaseAll();
      std::fill(fingers_.begin(), fingers_.end(), 0);
      app_.NotifyFocus(false);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      // Set before RefreshScreenSize, which reads it and reports a 0 by 0 screen while minimised.
      minimised_ = true;
      RefreshScreenSize();
      SetPaused(true);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      minimised_ = false;
      RefreshScreenSize();
      SetPaused(false);
      break;
    default: break;
  }
}

void Platform::SetPaused(bool paused) {
  // Minimising and going to the background can both ask for a pause; the application hears of each
  // change once.
  if (paused == paused_) return;
  paused_ = paused;
  // Fingers lifted while the application is in the background never report their release.
  if (paused) {
    app_.GetWorld().Slot<Input>().ReleaseAll();
    std::fill(fingers_.begin(), fingers_.end(), 0);
  }
  app_.NotifyPause(paused);
}

void Platform::RefreshScreenSize() {
  Screen& screen = app_.GetWorld().Slot<Screen>();
  // Headless, the size given in Open is left as it is.
  if (!sdl_ || !sdl_->window || minimised_) {
    if (minimised_) screen.SetSize(0, 0);
    return;
  }
  int width = 0, height = 0;
  // Asks for the drawable size in pixels, which on a high-density display is larger than the
  // window size.
  SDL_GL_GetDrawableSize(sdl_->window.get(), &width, &height);
  screen.SetSize(width, height);
}

void Platform::ApplySleepPolicy() {
  const bool keepAwake = app_.GetWorld().Slot<Screen>().GetSleepTimeout() == SleepTimeout::NeverSleep;
  // PumpEvents has already made sure that sdl_ exists. SDL is called only when the setting
  // changes.
  if (keepAwake == sdl_->screenSaverDisabled) return;
  sdl_->screenSaverDisabled = keepAwake;
  if (keepAwake) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

void Platform::RenderAndPresent() {
  World& world = app_.GetWorld();
  // Headless frames still go through the render system, but there is nothing to swap.
  if (!sdl_ || !sdl_->context) {
    world.Slot<RenderSystem>().Render(world);
    return;
  }
  if (SDL_GL_GetCurrentContext() != sdl_->context.get()) SDL_GL_MakeCurrent(sdl_->window.get(), sdl_->context.get());
  RenderSystem& renderer = world.Slot<RenderSystem>();
  const std::uint64_t before = renderer.FramesRendered();
  renderer.Render(world);
  // After a swap the back buffer's content is undefined, so it is shown only if Render counted a
  // new frame.
  if (renderer.FramesRendered() != before) SDL_GL_SwapWindow(sdl_->window.get());
}

double Platform::FramePeriod() const {
  const int rate = app_.GetWorld().Slot<ApplicationSettings>().targetFrameRate;
  // Zero means no target rate: the real-time loop then does not sleep, and the headless one uses
  // the default rate.
  return rate > 0 ? 1.0 / double(rate) : 0.0;
}

bool Platform::PacedByVsync() {
  // When the display refreshes at the target rate, waiting for it paces the frames without
  // tearing; otherwise (other rates, no display) the loop sleeps to its own deadline.
  const int rate = app_.GetWorld().Slot<ApplicationSettings>().targetFrameRate;
  // Displays report whole rates, so one that runs at 59.94 Hz may say 59; a difference of 1 still
  // matches a target of 60.
  const bool wanted = sdl_->refreshRate > 0 && rate > 0 && std::abs(sdl_->refreshRate - rate) <= 1;
  const int interval = wanted ? 1 : 0;
  if (interval != sdl_->swapInterval) {
    // A refused interval is stored as 0, so this returns false and Run sleeps instead. As 0 still
    // differs from the wanted 1, the next call tries again.
    sdl_->swapInterval = SDL_GL_SetSwapInterval(interval) == 0 ? interval : 0;
  }
  return wanted && sdl_->swapInterval == 1;
}

// Runs until a quit is requested or maxFrames frames are done; a negative maxFrames sets no limit.
// Returns the number of frames run, 0 if the platform is not open.
std::int64_t Platform::Run(std::int64_t maxFrames) {
  if (!open_) return 0;
  std::int64_t frames = 0;
  if (options_.headless && !options_.realTimeHeadless) {
    while (!QuitRequested() && (maxFrames < 0 || frames < maxFrames)) {
      const double period = FramePeriod();
      // Without real time each frame advances by a fixed step, 1/60 s at a target of 60, as fast
      // as the machine allows, so the step does not depend on the machine's speed.
      app_.Frame(period > 0.0 ? period : 1.0 / ApplicationSettings::DefaultTargetFrameRate);
      ++frames;
    }
  } else {
    // Starts one period in the past, so the first frame gets a normal time step instead of nearly
    // zero.
    Clock::time_point last = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(FramePeriod()));
    Clock::time_point deadline = Clock::now();
    while (!QuitRequested() && (maxFrames < 0 || frames < maxFrames)) {
      const Clock::time_point now = Clock::now();
      app_.Frame(std::chrono::duration<double>(now - last).count());
      // Takes the time read before the frame, so the next step spans start to start and includes
      // both the work and the sleep.
      last = now;
      ++frames;
      const double period = FramePeriod();
      if (period <= 0.0 || (!options_.headless && PacedByVsync())) continue;
      // The deadline moves by whole periods and not from the current time, so small oversleeps do
      // not add up. At 60 frames a second, a frame ending 3 ms late skips its sleep and the next
      // one sleeps less. Only a lag of more than one period resets it.
      deadline += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
      // After a long stall start afresh instead of racing to catch up.
      if (deadline < Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period))) {
        deadline = Clock::now();
      }
      std::this_thread::sleep_until(deadline);
    }
  }
  // Reaching maxFrames alone does not count as quitting, so Run can be called again to continue.
  if (QuitRequested()) NotifyQuit();
  return frames;
}

bool Platform::QuitRequested() const {
  // A quit can come from the window or system, or from the world's own ApplicationEvents.
  return quitRequested_ || app_.GetWorld().Slot<ApplicationEvents>().QuitRequested();
}

void Platform::NotifyQuit() {
  // The request stays set, so a later Run would get here again; the application is told only once.
  if (quitNotified_) return;
  quitNotified_ = true;
  app_.NotifyQuit();
}

}  // namespace engine
