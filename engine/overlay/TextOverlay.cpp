/*
 * Collects text panels during a frame, lays them out with ImGui when the render system calls the
 * overlay builder, and draws the result in the device's after-UI pass. Show fills panels_,
 * BuildFrame turns the used ones into ImGui windows and resets the count, and DeviceSession::Draw
 * hands the finished draw data to OverlayGlRenderer. Font, style and draw data sit in a Context
 * shared by overlay and session, which lives until both release it. Code here makes that context
 * current only while it works with it.
 */
#include "engine/overlay/TextOverlay.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/overlay/OverlayGlRenderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"

namespace engine {

// One immediate-mode context per world, with the overlay's font.
struct TextOverlay::Context {
  ImGuiContext* gui = nullptr;
  ImFont* font = nullptr;

  Context() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    gui = ImGui::CreateContext();
    ImGui::SetCurrentContext(gui);
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from keeping settings and log files on disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The overlay never takes input: the pointer and the keys belong to the game beneath.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouse | ImGuiConfigFlags_NoMouseCursorChange;
    const std::string path = std::string(ORVELLE_OVERLAY_FONT_DIR) + "/DejaVuSans.ttf";
    // Probing first matters because ImGui can assert on a missing font file, which would keep the
    // fallback below from being reached.
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      std::fclose(file);
      font = io.Fonts->AddFontFromFileTTF(path.c_str(), FontPixels);
    }
    if (!font) font = io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // NewFrame needs a built atlas, and without a device no renderer would build it, so it is
    // built here. The returned pixels are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowBorderSize = 0.0f;
    style.WindowRounding = 4.0f;
    style.WindowPadding = ImVec2(8.0f, 6.0f);
    style.ItemSpacing = ImVec2(4.0f, 2.0f);
    style.Colors[ImGuiCol_Text] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.02f, 0.03f, 0.06f, 0.62f);
    ImGui::SetCurrentContext(previous);
  }
  ~Context() {
    if (gui) ImGui::DestroyContext(gui);
  }
};

// The renderer and the window back end for one GL device; the device keeps it (its after-UI
// pass holds it) and shuts it down when it goes, while its context is still current.
struct TextOverlay::DeviceSession {
  std::shared_ptr<Context> context;
  std::unique_ptr<OverlayGlRenderer> renderer;
  bool platform = false;

  explicit DeviceSession(std::shared_ptr<Context> c) : context(std::move(c)) {}
  ~DeviceSession() {
    // GL objects go first, then the window back end; the shared context is released last, after
    // this body.
    renderer.reset();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context->gui);
    if (platform) ImGui_ImplSDL2_Shutdown();
    // This session may hold the last reference to the context, so it must not be left current.
    ImGui::SetCurrentContext(previous == context->gui ? nullptr : previous);
  }
  void Draw() const {
    if (!renderer) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context->gui);
    if (ImDrawData* data = ImGui::GetDrawData(); data && data->Valid && data->CmdListsCount > 0) {
      renderer->Render(*data);
    }
    ImGui::SetCurrentContext(previous);
  }
};

TextOverlay::TextOverlay() : context_(std::make_shared<Context>()) {}
TextOverlay::~TextOverlay() = default;

TextOverlay& TextOverlay::Current() {
  World& world = World::Current();
  TextOverlay& overlay = world.Slot<TextOverlay>();
  overlay.Install(world);
  return overlay;
}

void TextOverlay::Install(World& world) {
  if (installed_) return;
  installed_ = true;
  world.Slot<RenderSystem>().SetOverlayBuilder(
      [this](RenderDevice& device, int width, int height) { BuildFrame(device, width, height); });
}

void TextOverlay::Show(const OverlayArea& area, std::span<const std::string> lines) {
  // Lines of an earlier frame that no pass drew (no renderer runs) are dropped, not piled up.
  const std::uint64_t frame = World::Current().GetTime().FrameCount();
  // BuildFrame normally resets the count; this covers frames in which it did not run.
  if (frame != showFrame_) panelsUsed_ = 0;
  showFrame_ = frame;
  if (panelsUsed_ == panels_.size()) panels_.emplace_back();
  Panel& panel = panels_[panelsUsed_++];
  panel.area = area;
  // The vector never shrinks, so its strings keep their buffers. Five lines followed by two leave
  // five strings with used at 2, and only the first two are drawn.
  if (panel.lines.size() < lines.size()) panel.lines.resize(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) panel.lines[i].assign(lines[i]);
  panel.used = lines.size();
}

bool TextOverlay::DrawsOnDevice() const {
  const std::shared_ptr<DeviceSession> session = session_.lock();
  return session && session->renderer != nullptr;
}

// Desktop GL 3.3 or GL ES 3.0, whichever the device's context is.
void TextOverlay::EnsureDeviceSession(RenderDevice& device) {
  if (device.IsNull()) return;
  // The expiry check also covers a new device at the address of an old one whose session has
  // ended.
  if (sessionDevice_ == &device && !session_.expired()) return;
  sessionDevice_ = &device;
  auto session = std::make_shared<DeviceSession>(context_);
  session_ = session;
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  void* glContext = SDL_GL_GetCurrentContext();
  if (window && glContext) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_->gui);
    session->platform = ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    // Must run while the overlay's context is current, because the renderer uploads that context's
    // atlas and stores the texture id in it.
    if (session->platform) session->renderer = OverlayGlRenderer::Create();
    ImGui::SetCurrentContext(previous);
  }
  // The session is kept even without a renderer, so the warning is not repeated every frame.
  if (!session->renderer) Log::Warning("[Overlay] no immediate-mode renderer on this device; overlay lines are built but not drawn");
  // The pass holds the only lasting reference, since session_ is weak: dropping the pass ends the
  // session.
  device.SetAfterUiPass([session] { session->Draw(); });
}

void TextOverlay::BuildFrame(RenderDevice& device, int width, int height) {
  EnsureDeviceSession(device);
  const std::shared_ptr<DeviceSession> session = session_.lock();
  const bool drawing = session && session->renderer && !device.IsNull();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_->gui);
  ImGuiIO& io = ImGui::GetIO();
  // The back end writes its own display size and frame time, so it runs before the values below,
  // which must win.
  if (drawing) ImGui_ImplSDL2_NewFrame();
  io.DisplaySize = ImVec2(float(width > 0 ? width : 0), float(height > 0 ? height : 0));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  const float delta = World::Current().GetTime().UnscaledDeltaTime();
  // ImGui requires a positive step after its first frame, so a zero delta becomes 1/60 second.
  io.DeltaTime = delta > 0.0f ? delta : 1.0f / 60.0f;
  ImGui::NewFrame();
  linesLastFrame_ = 0;
  constexpr ImGuiWindowFlags Flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_AlwaysAutoResize;
  char name[24];
  for (std::size_t p = 0; p < panelsUsed_; ++p) {
    const Panel& panel = panels_[p];
    // The index gives each panel its own window identity; panels sharing a name would merge into
    // one window.
    std::snprintf(name, sizeof(name), "##overlay%zu", p);
    ImGui::SetNextWindowPos(ImVec2(panel.area.x, panel.area.y));
    // Equal minimum and maximum widths fix the width, while the height follows the text up to the
    // area's height.
    ImGui::SetNextWindowSizeConstraints(ImVec2(panel.area.width, 0.0f), ImVec2(panel.area.width, panel.area.height));
    ImGui::Begin(name, nullptr, Flags);
    ImGui::PushFont(context_->font);
    for (std::size_t i = 0; i < panel.used; ++i) {
      const std::string& line = panel.lines[i];
      ImGui::TextUnformatted(line.data(), line.data() + line.size());
    }
    ImGui::PopFont();
    ImGui::End();
    linesLastFrame_ += panel.used;
  }
  ImGui::Render();
  ImGui::SetCurrentContext(previous);
  panelsUsed_ = 0;
  ++framesBuilt_;
}

}  // namespace engine
