/*
 * Lays out a sample of the interface kit in three columns: buttons, input controls, and fills with
 * text. Build makes the canvas and the controller first, because the button callbacks in the outer
 * columns refer to the controller. The middle column hands back its text field, which goes to the
 * controller last, together with the canvas the modal opens on. Widget positions are fixed numbers
 * relative to their parent, so moving the columns' parent moves all three.
 */
#include "game/scenes/KitGalleryScene.h"

#include <array>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiRect.h"
#include "game/scenes/KitGalleryController.h"
#include "game/scenes/ScreenCanvas.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

using UI = ProductionUi;
using engine::Vec2;

// The columns sit at x -560, 0 and 560, so this width leaves 100 units between neighbours.
constexpr float ColumnWidth = 460.0f;

// The default y lines up the top headings of all three columns; a heading further down a column
// passes its own.
void Heading(engine::Entity& parent, const char* name, const char* text, float x, float y = 330.0f) {
  UI::Label(parent, name, text, {x, y}, {ColumnWidth, 50.0f}, 26.0f, engine::TextAlignment::MiddleLeft)
      .SetColor(UI::Muted);
}

void BuildButtons(engine::Entity& g, KitGalleryController& controller) {
  const float x = -560.0f;
  Heading(g, "ButtonsHeading", "BUTTONS", x);
  // Captures the controller itself, not the local parameter, so the copies held by the buttons
  // still work after this function returns, as long as the controller lives.
  auto count = [&controller] { controller.CountClick(); };
  UI::Button(g, "PrimaryButton", "PRIMARY", {x, 240.0f}, {ColumnWidth, 105.0f}, count, true);
  UI::Button(g, "SecondaryButton", "SECONDARY", {x, 115.0f}, {ColumnWidth, 90.0f}, count, false);
  // Gets the same click callback as the others, so a click that reached it would show up in the
  // controller's count.
  UI::Button(g, "DisabledButton", "DISABLED", {x, 0.0f}, {ColumnWidth, 90.0f}, count, false).SetInteractable(false);
  engine::Button& icon = UI::Button(g, "IconButton", "FIRE ORB", {x, -125.0f}, {ColumnWidth, 104.0f}, count, false);
  UI::ButtonIcon(&icon, KitGalleryScene::IconSprite, 72.0f);
  UI::Label(g, "IconHelp", std::string(UI::SpellHelp(SpellId::FireOrb)), {x, -215.0f}, {ColumnWidth, 60.0f}, 22.0f,
            engine::TextAlignment::MiddleLeft)
      .SetColor(UI::Muted);
}

engine::Toggle& ToggleRow(engine::Entity& g, const char* name, const char* text, float y, bool on) {
  // With positions as centres, the box spans -223 to -167 and the label starts at 45 - 190 = -145,
  // which leaves a gap of 22 and keeps the row inside the column.
  engine::Image& box = UI::Panel(g, name, {-195.0f, y}, {56.0f, 56.0f}, UI::Surface);
  engine::Image& check = UI::Panel(box.Owner(), "Checkmark", {}, {34.0f, 34.0f}, UI::Accent);
  // The mark lies over the box, so it must let the pointer through to the box, which carries the
  // toggle.
  check.SetHitTarget(false);
  auto& toggle = box.Owner().Add<engine::Toggle>();
  toggle.SetCheckmark(&check);
  toggle.SetIsOnWithoutNotify(on);
  UI::Label(g, std::string(name) + "Label", text, {45.0f, y}, {380.0f, 56.0f}, 28.0f,
            engine::TextAlignment::MiddleLeft);
  return toggle;
}

engine::TextField& BuildControls(engine::Entity& g) {
  Heading(g, "ControlsHeading", "CONTROLS", 0.0f);
  UI::Label(g, "SliderLabel", "Music volume", {0.0f, 262.0f}, {ColumnWidth, 40.0f}, 24.0f,
            engine::TextAlignment::MiddleLeft);
  engine::Image& track = UI::Panel(g, "Slider", {0.0f, 215.0f}, {ColumnWidth, 18.0f}, UI::Surface);
  engine::Image& fill = UI::Panel(track.Owner(), "Fill", {}, {}, UI::Accent);
  UI::Stretch(fill.Rect());
  // Fill and handle both ignore the pointer, so that a press on either lands on the track, where
  // the slider component sits.
  fill.SetHitTarget(false);
  engine::Image& handle = UI::Panel(track.Owner(), "Handle", {}, {40.0f, 40.0f}, UI::Ink);
  handle.Rect().SetSizeDelta({40.0f, 22.0f});
  // The anchors pin the handle to the track's full height, so the 22 in its size is added to the
  // track's 18 and gives 40, as tall as it is wide.
  handle.Rect().SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
  handle.SetHitTarget(false);
  auto& slider = track.Owner().Add<engine::Slider>();
  slider.SetFill(&fill.Rect());
  slider.SetHandle(&handle.Rect());
  slider.SetValueWithoutNotify(0.55f);

  ToggleRow(g, "ShakeToggle", "Camera shake", 120.0f, true);
  ToggleRow(g, "VibrationToggle", "Vibration", 45.0f, false);

  UI::Label(g, "FieldLabel", "Room code", {0.0f, -42.0f}, {ColumnWidth, 40.0f}, 24.0f,
            engine::TextAlignment::MiddleLeft);
  engine::Image& back = UI::Panel(g, "CodeField", {0.0f, -105.0f}, {ColumnWidth, 80.0f}, UI::Surface);
  // Text and placeholder share one size and place, so typed text starts just where the hint did;
  // 40 less than the field's width leaves 20 free on each side.
  engine::Label& text = UI::Label(back.Owner(), "Text", "", {}, {ColumnWidth - 40.0f, 64.0f}, 34.0f,
                                  engine::TextAlignment::MiddleLeft);
  text.SetBold(true);
  engine::Label& placeholder = UI::Label(back.Owner(), "Placeholder", "ROOM CODE", {}, {ColumnWidth - 40.0f, 64.0f},
                                         34.0f, engine::TextAlignment::MiddleLeft);
  placeholder.SetColor(UI::Muted);
  auto& field = back.Owner().Add<engine::TextField>();
  field.SetTextLabel(&text);
  field.SetPlaceholder(&placeholder);
  field.SetCharacterLimit(12);
  field.SetContentType(engine::TextContent::Alphanumeric);
  // Four letters and digits, within both the limit and the content type set above, so the gallery
  // opens with a filled field.
  field.SetTextWithoutNotify("K7Q2");
  return field;
}

void BuildTexts(engine::Entity& g, KitGalleryController& controller) {
  const float x = 560.0f;
  Heading(g, "FillsHeading", "RADIAL FILLS", x);
  // Amounts and captions are paired by index, so a new entry has to go into both.
  constexpr std::array<float, 4> amounts{0.0f, 0.25f, 0.5f, 1.0f};
  constexpr std::array<const char*, 4> captions{"0", "¼", "½", "1"};
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    // Gives centres 388, 503, 618 and 733, centred on the column to within half a unit; discs 96
    // wide then stand 19 apart.
    const float cx = x - 172.0f + 115.0f * float(i);
    const std::string name = "Fill" + std::to_string(i);
    engine::Image& disc = UI::Panel(g, name + "Track", {cx, 225.0f}, {96.0f, 96.0f}, UI::Surface);
    disc.SetSprite(KitGalleryScene::DiscSprite);
    disc.SetHitTarget(false);
    // Placed exactly over the track disc, which shows through wherever the sector is not filled,
    // so amount 0 still reads as an empty disc.
    engine::Image& sector = UI::Panel(g, name, {cx, 225.0f}, {96.0f, 96.0f}, UI::Gold);
    sector.SetSprite(KitGalleryScene::DiscSprite);
    sector.SetFill(engine::ImageFill::Radial360);
    sector.SetFillAmount(amounts[i]);
    sector.SetHitTarget(false);
    UI::Label(g, name + "Caption", captions[i], {cx, 150.0f}, {96.0f, 40.0f}, 26.0f).SetColor(UI::Muted);
  }

  Heading(g, "TextHeading", "RICH TEXT", x, 85.0f);
  // Exercises the label's markup: bold, six-digit and eight-digit colours, a line break and
  // symbols beyond ASCII. The last line leaves its bold open and holds a tag with no closing
  // bracket, to show how broken markup is drawn.
  UI::Label(g, "RichText",
            "<b>Bold</b>, <color=#59D9E0>accent</color>, <color=#F0B85C>gold</color> and "
            "<color=#9CB3C7AA>faded</color> text.\nSymbols: • — – › … · ● ≫ ↓ ◯\n<b>Unclosed <b tag stays text",
            {x, -5.0f}, {ColumnWidth, 130.0f}, 25.0f, engine::TextAlignment::MiddleLeft);
  // Takes the glyphs from the same lookup by spell that ProductionUi offers other callers, so a
  // change there shows here.
  UI::Label(g, "Glyphs", std::string(UI::SpellGlyph(SpellId::Splitter)) + "   " +
                             std::string(UI::SpellGlyph(SpellId::Meteor)),
            {x, -95.0f}, {ColumnWidth, 50.0f}, 34.0f, engine::TextAlignment::MiddleLeft)
      .SetColor(UI::Accent);
  // Repeated clicks are harmless, as OpenModal returns while a modal is open.
  UI::Button(g, "OpenModalButton", "OPEN MODAL", {x, -200.0f}, {ColumnWidth, 90.0f},
             [&controller] { controller.OpenModal(); }, true);
}

}  // namespace

void KitGalleryScene::Build(engine::Scene& scene) {
  const ScreenCanvas screen = BuildScreenCanvas(scene);
  auto& controller = scene.CreateEntity("KitGallery").Add<KitGalleryController>();

  // The gallery hangs under the safe area, while the modal is given the full canvas so that it can
  // cover the edges too.
  engine::UiRect& gallery = UI::Rect(*screen.safeArea, "Gallery", {}, {});
  UI::Stretch(gallery);
  engine::Entity& g = gallery.Owner();
  engine::Label& title = UI::Label(g, "Title", "INTERFACE KIT", {0.0f, 390.0f}, {1600.0f, 90.0f}, 52.0f);
  title.SetColor(UI::Accent);
  title.SetBold(true);

  // The three columns sit a little below the middle, under the title.
  engine::UiRect& columns = UI::Rect(g, "Columns", {}, {});
  UI::Stretch(columns);
  // Comes after Stretch, so that stretching cannot undo the offset. The top headings end up at 330
  // - 40 = 290, which keeps them clear of the title at 390.
  columns.SetAnchoredPosition({0.0f, -40.0f});
  engine::Entity& c = columns.Owner();
  BuildButtons(c, controller);
  engine::TextField& field = BuildControls(c);
  BuildTexts(c, controller);
  // Has to be last, since the field exists only once the middle column is built.
  controller.Configure(screen.canvas, &field);
}

void KitGalleryScene::Register(engine::SceneLoader& scenes) { scenes.Register(std::string(Name), &Build); }

}  // namespace game
