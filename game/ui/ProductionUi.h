#pragma once
// The kit every production screen is built with: a six-colour palette, the interface font,
// factories for rectangles, panels, labels, buttons and modal screens, a restyler for buttons a
// scene provides, an icon slot for buttons, and the spells' display names, glyphs and one-line
// help texts. Positions and sizes are in the canvas's reference units.
//
// The palette is constant; the font is the engine's interface font of the current world, loaded
// by the first label. Objects the factories make belong to the scene of their parent. Missing
// buttons or images make Style, ButtonIcon and SetIcon do nothing; no factory reports errors.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/ui/Label.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class Button;
class Entity;
class Image;
class UiGlyphAtlas;
class UiRect;
}  // namespace engine

namespace game {

class SpellDefinition;

class ProductionUi {
 public:
  // Modal and screen backgrounds; the label of a primary button.
  static constexpr engine::Color Background{0.025f, 0.038f, 0.068f, 1.0f};
  // The fill of a secondary button; bar tracks.
  static constexpr engine::Color Surface{0.075f, 0.12f, 0.18f, 1.0f};
  // The fill of a primary button; screen titles.
  static constexpr engine::Color Accent{0.35f, 0.85f, 0.88f, 1.0f};
  // Every label's default colour; the label of a secondary button.
  static constexpr engine::Color Ink{0.9f, 0.94f, 0.96f, 1.0f};
  // Secondary texts: taglines, instructions, status lines.
  static constexpr engine::Color Muted{0.61f, 0.7f, 0.78f, 1.0f};
  // The touch HUD's impact bar while the impact is low.
  static constexpr engine::Color Gold{0.94f, 0.72f, 0.36f, 1.0f};

  static constexpr float ButtonLabelSize = 28.0f;
  static constexpr std::string_view IconName = "SpellIcon";
  static constexpr std::string_view SafeAreaName = "SafeArea";
  static constexpr std::string_view UnavailableSpellName = "UNAVAILABLE";
  static constexpr std::string_view GenericSpellHelp = "Choose this spell for your loadout.";

  // The interface font of the current world, loaded on first use and kept.
  static engine::UiGlyphAtlas& Font();

  // Both anchors at `anchor`, pivot centred, then the size, then the anchored position.
  static void Place(engine::UiRect& rect, engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size);
  // A new object `name` with a rectangle under `parent`, placed with anchor (0.5, 0.5).
  static engine::UiRect& Rect(engine::Entity& parent, std::string name, engine::Vec2 position, engine::Vec2 size);
  // Anchors (0, 0)–(1, 1), offsets zero: the rectangle fills its parent.
  static void Stretch(engine::UiRect& rect);
  // A Rect with a solid image of the colour.
  static engine::Image& Panel(engine::Entity& parent, std::string name, engine::Vec2 position, engine::Vec2 size,
                              const engine::Color& color);
  // A Rect with text in the kit's font, `Ink`, ignored by pointers.
  static engine::Label& Label(engine::Entity& parent, std::string name, std::string value, engine::Vec2 position,
                              engine::Vec2 size, float sizePx,
                              engine::TextAlignment alignment = engine::TextAlignment::MiddleCenter);
  // A panel in `Accent` (primary) or `Surface` that is the button's target graphic, with a
  // child "Label" (width − 30 by height − 12, 28 units, centred, bold, `Background` or `Ink`).
  // A click invokes `clicked` when given.
  static engine::Button& Button(engine::Entity& parent, std::string name, std::string label, engine::Vec2 position,
                                engine::Vec2 size, std::function<void()> clicked = {}, bool primary = false);
  // Restyles a button built elsewhere: its image loses any sprite and takes `Accent` or
  // `Surface`; its first label (inactive ones included) becomes 28 units, bold, `Background` or
  // `Ink`, ignored by pointers.
  static void Style(engine::Button* button, bool primary);
  // A square icon at the button's left (the child "SpellIcon", made once) and its label moved
  // to the right of it. Null for a missing button.
  static engine::Image* ButtonIcon(engine::Button* button, std::string_view sprite, float iconSize);
  // Sets the sprite, keeps its aspect, and shows the image only when the sprite loads.
  static void SetIcon(engine::Image* image, std::string_view sprite);
  // A full-screen layer `name` in `Background` over the root canvas above `parent`, drawn and
  // hit-tested at sorting order `order`, with a "SafeArea" inside; returns the "SafeArea"
  // rectangle for the content. Destroying the object `name` closes it.
  static engine::UiRect& Modal(engine::Entity& parent, std::string name, int order);

  // "UNAVAILABLE" without a definition; "Fire Orb", "Repulse" and "Blink" for those spells
  // whatever the asset says; the authored display name otherwise.
  static std::string SpellName(const SpellDefinition* spell);
  // "● ≫" for Splitter, "↓ ◯" for Meteor, empty for every other byte.
  static std::string_view SpellGlyph(SpellId id);
  // The one-line help of a spell; the generic line for None and every byte above Meteor.
  static std::string_view SpellHelp(SpellId id);
};

}  // namespace game
