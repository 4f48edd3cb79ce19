// The engine's widget gallery, rendered offscreen (software GL is enough) at a 16:9 and a wide
// phone size and saved for review as screenshots/ui-gallery-<W>x<H>.png: buttons (normal,
// secondary, disabled), a slider, toggles, a focused text field with its caret, radial fills of
// 0, ¼, ½ and 1, rich text with bold, colours and the special glyphs, outlined text, and an
// overlay canvas over part of the screen. Pixels are checked where each piece must land.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiGroup.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSprites.h"
#include "tests/support/UiDriver.h"
#include "../platform/TestWindow.h"

namespace {

using engine::Color;
using engine::Entity;
using engine::Vec2;

// The pixel checks depend on how far apart these colours are. As bytes, Accent is about 89, 217,
// 224, while the three channels of Ink add up to about 714, of Surface to about 96 and of
// Background to about 33. Changing a shade means going over the limits in IsAccent and the
// brightness checks again.
const Color Background{0.025f, 0.038f, 0.068f, 1};
const Color Surface{0.075f, 0.12f, 0.18f, 1};
const Color Accent{0.35f, 0.85f, 0.88f, 1};
const Color Ink{0.9f, 0.94f, 0.96f, 1};
const Color Muted{0.61f, 0.7f, 0.78f, 1};

// A white disc with a soft one-pixel edge, for round fills.
void AddDiscSprite() {
  const int size = 128;
  std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4, 255);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(x + 0.5f - size / 2.0f, y + 0.5f - size / 2.0f);
      // Alpha drops from 1 to 0 over the last unit of radius. Pixel (127, 64) has d near 63.5, so
      // its alpha is about 0.5 and is stored as 126; a corner pixel has d near 89.8 and is clamped
      // to 0.
      const float a = std::clamp(size / 2.0f - d, 0.0f, 1.0f);
      // The colour bytes stay at 255, so the tint comes from the image's own colour.
      rgba[(std::size_t(y) * size + x) * 4 + 3] = std::uint8_t(a * 255.0f);
    }
  }
  engine::UiSprites::Current().Add("Gallery/Disc", size, size, std::move(rgba));
}

// Builds widgets into a scene it does not own. The references its helpers return and the pointers
// it keeps belong to that scene's entities, so they are of no use once the scene is gone. The
// helpers stack up: Object makes an entity with a rect, Panel and Text put a picture or a label on
// it, and MakeButton combines the two. They also work without Build, as the world canvas test
// shows.
struct Gallery {
  engine::Scene& scene;
  Entity* safeArea = nullptr;
  // Null until Build has run; the test reads the focus and the caret through it.
  engine::TextField* field = nullptr;
  engine::Label* rich = nullptr;

  // Position is in canvas units from the parent's centre, y upwards, because the rect keeps its
  // default anchors and pivot. A caller that needs other anchors sets them afterwards, as the
  // slider parts do.
  Entity& Object(const std::string& name, Entity& parent, Vec2 position, Vec2 size) {
    Entity& e = scene.CreateEntity(name, &parent.GetTransform());
    auto& rect = e.Add<engine::UiRect>();
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return e;
  }
  engine::Image& Panel(const std::string& name, Entity& parent, Vec2 position, Vec2 size, Color color) {
    auto& image = Object(name, parent, position, size).Add<engine::Image>();
    image.SetColor(color);
    return image;
  }
  engine::Label& Text(const std::string& name, Entity& parent, Vec2 position, Vec2 size, const std::string& text,
                      float fontSize, Color color, engine::TextAlignment alignment = engine::TextAlignment::MiddleCenter) {
    auto& label = Object(name, parent, position, size).Add<engine::Label>();
    label.SetText(text);
    label.SetFontSize(fontSize);
    label.SetColor(color);
    label.SetAlignment(alignment);
    return label;
  }
  // The button shares one entity with its fill, and the caption is a child of it. The caption is
  // 30 units narrower and 12 units lower than the fill, so a button has to be larger than that for
  // its text to have any room.
  engine::Button& MakeButton(const std::string& name, Entity& parent, Vec2 position, Vec2 size,
                             const std::string& text, bool primary) {
    engine::Image& fill = Panel(name, parent, position, size, primary ? Accent : Surface);
    auto& button = fill.Owner().Add<engine::Button>();
    auto& label = Text("Label", fill.Owner(), {0, 0}, size - Vec2(30, 12), text, 28, primary ? Background : Ink);
    label.SetBold(true);
    return button;
  }

  // Coordinates have to fit both tested sizes. The canvas is 1920 by 1080 units at 1280x720 but
  // about 2147 by 966 at 2400x1080, so a piece stays on screen in both only within 960 units
  // sideways and about 483 units up or down from the centre.
  void Build() {
    // Registered first, since the rings below refer to the disc by name.
    AddDiscSprite();
    Entity& canvasObject = scene.CreateEntity("Canvas");
    canvasObject.Add<engine::Canvas>();
    canvasObject.Add<engine::UiRaycaster>();
    scene.CreateEntity("EventSystem").Add<engine::UiEventSystem>();
    // Created before its siblings so that they draw over it. The zero size is a placeholder,
    // because Stretch ties the rect to the canvas.
    Panel("Background", canvasObject, {0, 0}, {0, 0}, Background).Rect().Stretch();
    safeArea = &Object("SafeArea", canvasObject, {0, 0}, {0, 0});
    safeArea->Find<engine::UiRect>()->Stretch();
    Entity& sa = *safeArea;

    auto& title = Text("Title", sa, {0, 400}, {1200, 70}, "INTERFACE GALLERY", 52, Accent);
    title.SetBold(true);

    // Column one: the controls.
    MakeButton("Primary", sa, {-620, 300}, {420, 90}, "PLAY", true);
    MakeButton("Secondary", sa, {-620, 190}, {420, 90}, "SETTINGS", false);
    MakeButton("Disabled", sa, {-620, 80}, {420, 90}, "LOCKED", true).SetInteractable(false);

    Text("VolumeLabel", sa, {-620, -10}, {420, 40}, "MUSIC VOLUME  •  65%", 24, Muted,
         engine::TextAlignment::MiddleLeft);
    engine::Image& track = Panel("Volume", sa, {-620, -60}, {420, 22}, Surface);
    engine::Image& fill = Panel("Fill", track.Owner(), {0, 0}, {0, 0}, Accent);
    // With no size delta the width comes from the anchors alone: 0.65 of the 420 unit track is
    // 273, so the fill runs from x = -830 to -557 and the handle is centred on that end. The
    // slider value set below agrees with these anchors.
    fill.Rect().SetAnchors({0, 0}, {0.65f, 1});
    fill.Rect().SetSizeDelta({0, 0});
    engine::Image& handle = Panel("Handle", track.Owner(), {0, 0}, {34, 50}, Ink);
    handle.Rect().SetAnchors({0.65f, 0.5f}, {0.65f, 0.5f});
    auto& slider = track.Owner().Add<engine::Slider>();
    slider.SetFill(&fill.Rect());
    slider.SetHandle(&handle.Rect());
    slider.SetValueWithoutNotify(0.65f);

    for (int i = 0; i < 2; ++i) {
      const float x = -800.0f + 230.0f * float(i);
      engine::Image& box = Panel(i == 0 ? "ToggleOn" : "ToggleOff", sa, {x, -160}, {56, 56}, Surface);
      engine::Image& check = Panel("Check", box.Owner(), {0, 0}, {34, 34}, Accent);
      auto& toggle = box.Owner().Add<engine::Toggle>();
      toggle.SetCheckmark(&check);
      toggle.SetIsOnWithoutNotify(i == 0);
      // The caption starts 100 - 60 = 40 units right of the box's centre, which leaves a gap of 12
      // after the box's edge at 28.
      Text("Caption", box.Owner(), {100, 0}, {120, 50}, i == 0 ? "ON" : "OFF", 26, Ink,
           engine::TextAlignment::MiddleLeft);
    }

    engine::Image& fieldBack = Panel("RoomCode", sa, {-620, -280}, {420, 84}, Surface);
    auto& fieldText = Text("Text", fieldBack.Owner(), {0, 0}, {380, 70}, "", 34, Ink, engine::TextAlignment::MiddleLeft);
    auto& placeholder =
        Text("Placeholder", fieldBack.Owner(), {0, 0}, {380, 70}, "ROOM CODE", 34, Muted, engine::TextAlignment::MiddleLeft);
    field = &fieldBack.Owner().Add<engine::TextField>();
    field->SetTextLabel(&fieldText);
    field->SetPlaceholder(&placeholder);
    // The limit and the content type are in place before the text is set; "ORV42" meets both, with
    // five letters and digits.
    field->SetCharacterLimit(12);
    field->SetContentType(engine::TextContent::Alphanumeric);
    field->SetTextWithoutNotify("ORV42");
    Text("FieldCaption", sa, {-620, -355}, {420, 40}, "FOCUSED FIELD WITH CARET", 20, Muted,
         engine::TextAlignment::MiddleLeft);

    // Column two: radial fills and text.
    const float amounts[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    const char* captions[4] = {"0", "\u00BC", "\u00BD", "1"};
    for (int i = 0; i < 4; ++i) {
      const float x = -225.0f + 150.0f * float(i);
      // The rings are centred at x = -225, -75, 75 and 225. Backing and fill use the same disc at
      // the same size, so a swept part shows Accent and the rest shows Surface.
      engine::Image& back = Panel("Ring" + std::to_string(i), sa, {x, 250}, {130, 130}, Surface);
      back.SetSprite("Gallery/Disc");
      engine::Image& radial = Panel("Fill", back.Owner(), {0, 0}, {130, 130}, Accent);
      radial.SetSprite("Gallery/Disc");
      radial.SetFill(engine::ImageFill::Radial360);
      radial.SetFillAmount(amounts[i]);
      Text("Caption", back.Owner(), {0, -95}, {130, 40}, captions[i], 26, Muted);
    }
    // This rectangle reaches from y = 130 down to -170, and the one of the outlined text starts at
    // -185. The test looks for spilled text in the strip between them, so moving or resizing
    // either also means moving that scan.
    rich = &Text("Rich", sa, {0, -20}, {640, 300},
                 "<b>Bold</b> and regular, <color=#F0B85C>gold</color>, <color=#59D9E0>accent</color> and "
                 "<color=#FF6B6BCC>translucent red</color>.\nGlyphs: \u2022 \u2014 \u2013 \u203A \u2026 \u00B7 "
                 "\u25CF \u226B \u2193 \u25EF\nA long line wraps at the width of its rectangle and never leaves it.",
                 30, Ink, engine::TextAlignment::TopLeft);
    auto& outlined = Text("Outlined", sa, {0, -230}, {640, 90}, "OUTLINED", 60, Ink);
    outlined.SetBold(true);
    outlined.SetOutline({0.9f, 0.3f, 0.2f, 1}, 3);

    // Column three: a card with a button, half covered by an overlay canvas drawn above it.
    engine::Image& card = Panel("Card", sa, {620, 0}, {480, 700}, {0.11f, 0.17f, 0.25f, 1});
    Text("CardTitle", card.Owner(), {0, 290}, {440, 60}, "BEHIND THE OVERLAY", 28, Ink).SetBold(true);
    MakeButton("Behind", card.Owner(), {0, 150}, {380, 90}, "CAN'T CLICK", true);
    MakeButton("Visible", card.Owner(), {0, -260}, {380, 90}, "STILL HERE", false);
    // The shade spans y from -150 to 310, so it covers Behind at 150 but not Visible at -260. The
    // modal's top edge is at 80 - 40 + 100 = 140, which leaves the centre of Behind under the
    // shade alone: the refused click tests the shade, not the modal.
    engine::Image& shade = Panel("Overlay", card.Owner(), {0, 80}, {480, 460}, {0, 0, 0, 0.6f});
    auto& overlayCanvas = shade.Owner().Add<engine::Canvas>();
    overlayCanvas.SetOverrideSorting(true);
    overlayCanvas.SetSortingOrder(50);
    shade.Owner().Add<engine::UiRaycaster>();
    engine::Image& modal = Panel("Modal", shade.Owner(), {0, -40}, {380, 200}, {0.13f, 0.2f, 0.29f, 1});
    Text("Message", modal.Owner(), {0, 45}, {340, 60}, "MODAL \u203A OVERLAY", 28, Accent).SetBold(true);
    MakeButton("Ok", modal.Owner(), {0, -45}, {200, 70}, "OK", true);
  }
};

// The parameter is the window's width and height in pixels.
struct GalleryShot : ::testing::TestWithParam<std::pair<int, int>> {};

// Pixel of the picture at canvas point `p` (units from the screen centre).
struct Picture {
  engine::PixelImage image;
  float scale = 1.0f;
  // Scales canvas units to pixels and flips y, since picture rows run downwards. At 1280x720 the
  // scale is 2/3, so (-810, 300) gives column 640 - 540 = 100 and row 360 - 200 = 160. A point
  // outside the picture reads the nearest edge pixel. The image and the scale have to be filled in
  // first.
  const std::uint8_t* At(Vec2 p) const {
    const int x = int(std::lround(image.width / 2.0f + p.x * scale));
    const int y = int(std::lround(image.height / 2.0f - p.y * scale));
    return image.At(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
  }
};

// Leaves room around Accent's 89, 217, 224. The cap on red rejects Ink, whose red is about 229,
// and the floors on green and blue reject Surface.
bool IsAccent(const std::uint8_t* c) { return c[0] < 140 && c[1] > 170 && c[2] > 170; }
int Brightness(const std::uint8_t* c) { return c[0] + c[1] + c[2]; }

TEST_P(GalleryShot, EveryPieceLandsWhereItBelongs) {
  const auto [width, height] = GetParam();
  // The order of these locals matters: they are destroyed in reverse, so the window goes before
  // the application, and the application before the scope and the world.
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope(world);
  engine::Application app(world);
  std::string why;
  auto platform = testwindow::Open(app, why, {.width = width, .height = height, .resizable = false});
  ASSERT_TRUE(platform) << "no OpenGL context: " << why;
  // The probes work out pixels from the requested size, so a window of another width has to stop
  // the test here.
  ASSERT_EQ(world.Slot<engine::Screen>().Width(), width);
  testsupport::UiDriver driver(app);
  Gallery gallery{world.GetScene()};
  gallery.Build();
  app.RunFrames(2);
  ASSERT_TRUE(driver.Click("Canvas/SafeArea/RoomCode"));  // focuses the field: the caret shows
  ASSERT_TRUE(gallery.field->IsFocused());
  // The caret is checked further down, so this refused click must also leave the focus in the
  // field.
  EXPECT_FALSE(driver.Click("Canvas/SafeArea/Card/Behind")) << "the overlay covers it";
  app.RunFrames(2);

  const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/ui-gallery-" + std::to_string(width) + "x" +
                           std::to_string(height) + ".png";
  ASSERT_TRUE(engine::Screenshot(world, path));
  Picture picture;
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(picture.image));
  // Has to equal the scale the canvas was laid out with, or the probes drift away from the
  // widgets: 2/3 at 1280x720, about 1.118 at 2400x1080.
  picture.scale = engine::Canvas::ScaleFor(width, height);
  auto* device = dynamic_cast<engine::GlRenderDevice*>(&world.Slot<engine::RenderSystem>().Device());
  ASSERT_NE(device, nullptr);
  EXPECT_LE(device->UiDrawCalls(), 20u);
  // 8u << 20 is 8,388,608 bytes.
  EXPECT_LE(engine::UiGlyphAtlas::Current().MemoryBytes(), 8u << 20);
  RecordProperty("uiDrawCalls", int(device->UiDrawCalls()));
  RecordProperty("atlasBytes", int(engine::UiGlyphAtlas::Current().MemoryBytes()));

  // Background where nothing is drawn.
  const std::uint8_t* empty = picture.At({-880, 420});
  EXPECT_LT(Brightness(empty), 60);
  // Buttons: the accent fill, a disabled one that is clearly not.
  EXPECT_TRUE(IsAccent(picture.At({-620 - 190, 300}))) << "primary fill";
  const std::uint8_t* disabled = picture.At({-620 - 190, 80});
  EXPECT_FALSE(IsAccent(disabled)) << "disabled fill is dimmed";
  // Both probes sit 20 units inside the buttons' left edge at -830, away from the centred
  // captions. Accent's channels add up to about 530, so the disabled fill has to stay below about
  // 353.
  EXPECT_LT(Brightness(disabled), Brightness(picture.At({-620 - 190, 300})) * 2 / 3);
  // Slider: fill to 65 %, track beyond.
  EXPECT_TRUE(IsAccent(picture.At({-620 - 100, -60})));
  // The fill ends at -557, so -720 lies on it and -440 on the bare track. Both avoid the handle,
  // which reaches from -574 to -540.
  EXPECT_FALSE(IsAccent(picture.At({-620 + 180, -60})));
  // Toggles: checkmark on the first only.
  EXPECT_TRUE(IsAccent(picture.At({-800, -160})));
  EXPECT_FALSE(IsAccent(picture.At({-570, -160})));
  // Radial fills 0, ¼, ½, 1: quadrants top-right, bottom-right, bottom-left, top-left.
  const Vec2 quadrant[4] = {{30, 30}, {30, -30}, {-30, -30}, {-30, 30}};
  // Filled quadrants per ring, four times its amount. The probes are about 42 units from the
  // centre, inside the disc's radius of 65. They go clockwise, so for ½ the first two must be
  // accent and the last two must not.
  const int filled[4] = {0, 1, 2, 4};
  for (int i = 0; i < 4; ++i) {
    const Vec2 centre(-225.0f + 150.0f * float(i), 250);
    for (int q = 0; q < 4; ++q) {
      EXPECT_EQ(IsAccent(picture.At(centre + quadrant[q])), q < filled[i]) << "fill " << i << " quadrant " << q;
    }
  }
  // Rich text: ink and gold inside its rectangle, nothing just below it.
  int bright = 0, gold = 0;
  for (float y = 120; y > -160; y -= 3) {
    for (float x = -310; x < 310; x += 3) {
      const std::uint8_t* c = picture.At({x, y});
      // Ink passes with about 714, and so does the gold with 240 + 184 + 92 = 516.
      bright += Brightness(c) > 500;
      // The cap on blue keeps Ink out, and the floor on green keeps the translucent red out.
      gold += c[0] > 190 && c[1] > 130 && c[1] < 210 && c[2] < 130;
    }
  }
  EXPECT_GT(bright, 200);
  EXPECT_GT(gold, 5);
  // The row y = -180 is 10 units below the rich text's rectangle and 5 above that of the outlined
  // text.
  for (float x = -310; x < 310; x += 2) {
    EXPECT_LT(Brightness(picture.At({x, -180})), 120) << "below the rich text at x " << x;
  }
  // The caret: a bright bar right after "ORV42" in the field.
  engine::Image* caret = gallery.field->Caret();
  ASSERT_NE(caret, nullptr);
  ASSERT_TRUE(caret->Enabled());
  const engine::UiBox caretBox = caret->Rect().ScreenBox();
  const auto& image = picture.image;
  // ScreenBox measures y up from the bottom while picture rows count from the top, so y = 0 is row
  // height - 1.
  const std::uint8_t* bar = image.At(int(caretBox.Center().x), image.height - 1 - int(caretBox.Center().y));
  EXPECT_GT(Brightness(bar), 500) << "caret at " << caretBox.Center().x << ", " << caretBox.Center().y;
  // The overlay darkens the covered button, not the one below it.
  const std::uint8_t* covered = picture.At({620 - 150, 150});
  EXPECT_FALSE(IsAccent(covered));
  EXPECT_GT(covered[1], 40) << "still visible through the shade";
  EXPECT_LT(Brightness(picture.At({620 - 150, -260})), 200);
  EXPECT_GT(Brightness(picture.At({620 - 150, -260})), Brightness(empty)) << "the uncovered secondary button";
}

// A world-space canvas drawn with the 3D pass: a board in the scene with a label, partly behind
// a cube that must hide it (depth), under a screen canvas drawn over everything.
TEST(WorldCanvasShot, ABoardInTheSceneIsDepthTestedAndTheScreenCanvasIsOnTop) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope(world);
  engine::Application app(world);
  std::string why;
  auto platform = testwindow::Open(app, why, {.width = 1280, .height = 720, .resizable = false});
  ASSERT_TRUE(platform) << "no OpenGL context: " << why;
  engine::Scene& scene = world.GetScene();
  // The camera stays at the origin and looks along +z, so the cube at z = 8 stands in front of the
  // board at z = 10.
  auto& eye = scene.CreateEntity("Camera");
  auto& camera = eye.Add<engine::Camera>();
  camera.SetClearFlags(engine::CameraClear::SolidColor);
  camera.SetBackgroundColor(Background);
  auto& cube = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "Cube",
                                       engine::Material::Lit("Green", {0.2f, 0.8f, 0.3f}));
  cube.GetTransform().SetPosition({1.2f, 0, 8});
  Gallery builder{scene};
  Entity& board = scene.CreateEntity("Board");
  board.GetTransform().SetPosition({0, 0, 10});
  board.GetTransform().SetLocalScale(engine::Vec3(0.01f));
  // Adding the canvas also brings the UiRect used on the next line. At scale 0.01 its 400 by 200
  // units become 4 by 2 world units, from -2 to 2 across and from -1 to 1 in height.
  board.Add<engine::Canvas>().SetMode(engine::CanvasMode::WorldSpace);
  board.Find<engine::UiRect>()->SetSizeDelta({400, 200});
  builder.Panel("Back", board, {0, 0}, {400, 200}, {0.9f, 0.2f, 0.2f, 1});
  builder.Text("Name", board, {0, 0}, {380, 80}, "WORLD BOARD", 40, Ink).SetBold(true);
  Entity& screen = scene.CreateEntity("Canvas");
  screen.Add<engine::Canvas>();
  // At scale 2/3 this panel is about 107 pixels wide and centred near pixel (67, 67), so the pixel
  // (50, 50) read at the end lies inside it.
  builder.Panel("Corner", screen, {-860, 440}, {160, 160}, Accent);
  app.RunFrames(2);
  const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/ui-world-canvas-1280x720.png";
  ASSERT_TRUE(engine::Screenshot(world, path));
  Picture picture;
  ASSERT_TRUE(world.Slot<engine::RenderSystem>().CaptureLastFrame(picture.image));
  const auto& image = picture.image;
  // Flips y like the caret check but does not clamp, so the points have to be within the camera's
  // view.
  auto pixelOf = [&](engine::Vec3 worldPoint) {
    const engine::Vec3 p = camera.WorldToScreenPoint(worldPoint);
    return image.At(int(p.x), image.height - 1 - int(p.y));
  };
  // Near the board's top left corner, above the label's rectangle, which ends at y = 0.4, and far
  // from the cube.
  const std::uint8_t* board1 = pixelOf({-1.7f, 0.8f, 10});
  EXPECT_GT(board1[0], 180) << "the red board";
  EXPECT_LT(board1[1], 90);
  // The line from the camera to this point crosses z = 8 at x = 0.96, inside the cube. The board
  // has far more red than green and the cube the reverse, so comparing the two channels tells them
  // apart even if lighting darkens the cube.
  const std::uint8_t* hidden = pixelOf({1.2f, 0, 10});
  EXPECT_LT(hidden[0], hidden[1]) << "the cube in front hides the board";
  int ink = 0;
  // Ink adds up to about 714 and the red panel to about 331, so the limit of 600 counts letters
  // and not the panel.
  for (float x = -1.0f; x < 1.0f; x += 0.02f) ink += Brightness(pixelOf({x, 0, 10})) > 600;
  EXPECT_GT(ink, 5) << "the label on the board";
  EXPECT_TRUE(IsAccent(image.At(50, 50))) << "the screen canvas over the frame";
}

// Runs the gallery at 16:9 and at 20:9. The lambda turns the pair into a test name such as
// 1280x720; googletest accepts letters, digits and underscores there, so a dash or a space would
// be refused.
INSTANTIATE_TEST_SUITE_P(Sizes, GalleryShot, ::testing::Values(std::pair{1280, 720}, std::pair{2400, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
