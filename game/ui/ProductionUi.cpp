/*
 * Interface objects are built in layers: Rect creates and places an entity, Panel and Label add an
 * image or text to one, and Button and Modal combine those. Style and ButtonIcon work on a button
 * that already exists and find its parts through the entity tree, so they can be called again on
 * the same button. The class holds no state of its own, and the factories return references to
 * components living on the new entities. The spell texts at the end are plain lookups.
 */
#include "game/ui/ProductionUi.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiRect.h"
#include "game/spells/SpellDefinition.h"
#include "game/ui/SafeAreaPanel.h"

namespace game {
namespace {

using engine::Vec2;

// Indexed by id − 1 as a byte: None wraps to 255 and, like every id past Meteor, takes the
// last row.
constexpr std::array<std::string_view, 12> SpellHelpTexts{{
    "Aim and release a projectile to build Impact.",
    "Tap to push nearby opponents away.",
    "Aim and release to reposition or recover.",
    "Tap to block incoming spells briefly.",
    "Aim and release a short-range arc.",
    "Tap to return to a recent safe position.\nSurvival also restores historical Health; Impact stays.",
    "Aim and release to create a field that pulls nearby enemies inward.",
    "Aim and release an orb that bounces off obstacles.",
    "Aim and release; hit an enemy to exchange positions.",
    "Aim and release; the lance splits into a fixed shard fan at max range or a wall.",
    "Aim and release to mark a delayed impact zone at maximum range.",
    ProductionUi::GenericSpellHelp,
}};

engine::Label* FirstLabel(engine::Entity& object) { return object.FindInChildren<engine::Label>(true); }

}  // namespace

engine::UiGlyphAtlas& ProductionUi::Font() {
  engine::UiGlyphAtlas& atlas = engine::UiGlyphAtlas::Current();
  atlas.FontsReady();
  return atlas;
}

void ProductionUi::Place(engine::UiRect& rect, Vec2 anchor, Vec2 position, Vec2 size) {
  // With both anchors on one point, the size delta is the rectangle's actual size and the position
  // is its centre's distance from that point.
  rect.SetAnchors(anchor, anchor);
  rect.SetPivot({0.5f, 0.5f});
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(position);
}

engine::UiRect& ProductionUi::Rect(engine::Entity& parent, std::string name, Vec2 position, Vec2 size) {
  engine::Entity& object = parent.GetScene().CreateEntity(std::move(name));
  auto& rect = object.Add<engine::UiRect>();
  object.GetTransform().SetParent(&parent.GetTransform(), false);
  Place(rect, {0.5f, 0.5f}, position, size);
  return rect;
}

void ProductionUi::Stretch(engine::UiRect& rect) {
  // Replaces the centred placement Rect gave, so callers can pass a zero size first and stretch
  // afterwards.
  rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  rect.SetOffsetMin({0.0f, 0.0f});
  rect.SetOffsetMax({0.0f, 0.0f});
}

engine::Image& ProductionUi::Panel(engine::Entity& parent, std::string name, Vec2 position, Vec2 size,
                                   const engine::Color& color) {
  engine::UiRect& rect = Rect(parent, std::move(name), position, size);
  auto& image = rect.Owner().Add<engine::Image>();
  image.SetColor(color);
  return image;
}

engine::Label& ProductionUi::Label(engine::Entity& parent, std::string name, std::string value, Vec2 position,
                                   Vec2 size, float sizePx, engine::TextAlignment alignment) {
  // Called for its side effect: the font is requested before the label gets its text.
  Font();
  engine::UiRect& rect = Rect(parent, std::move(name), position, size);
  auto& label = rect.Owner().Add<engine::Label>();
  label.SetFontSize(sizePx);
  label.SetColor(Ink);
  label.SetAlignment(alignment);
  label.SetHitTarget(false);
  label.SetText(std::move(value));
  return label;
}

engine::Button& ProductionUi::Button(engine::Entity& parent, std::string name, std::string label, Vec2 position,
                                     Vec2 size, std::function<void()> clicked, bool primary) {
  engine::Image& fill = Panel(parent, std::move(name), position, size, primary ? Accent : Surface);
  // The button sits on the same entity as its fill, so Style can later find the image on the
  // button's owner.
  auto& button = fill.Owner().Add<engine::Button>();
  button.SetTargetVisual(&fill);
  engine::Label& text =
      Label(fill.Owner(), "Label", std::move(label), {0.0f, 0.0f}, {size.x - 30.0f, size.y - 12.0f}, ButtonLabelSize);
  text.SetBold(true);
  text.SetColor(primary ? Background : Ink);
  // An empty function is not subscribed, because invoking one throws.
  if (clicked) button.Clicked.Subscribe(std::move(clicked));
  return button;
}

void ProductionUi::Style(engine::Button* button, bool primary) {
  if (!button) return;
  if (auto* image = button->Owner().Find<engine::Image>()) {
    image->SetSprite("");
    image->SetColor(primary ? Accent : Surface);
  }
  if (engine::Label* text = FirstLabel(button->Owner())) {
    text->SetFontSize(ButtonLabelSize);
    text->SetColor(primary ? Background : Ink);
    text->SetBold(true);
    text->SetHitTarget(false);
  }
}

engine::Image* ProductionUi::ButtonIcon(engine::Button* button, std::string_view sprite, float iconSize) {
  if (!button) return nullptr;
  engine::Entity& object = button->Owner();
  engine::Image* icon = nullptr;
  // A repeated call finds the earlier icon by its name and updates it, so changing the sprite does
  // not stack a second image.
  if (engine::Entity* child = object.FindChild(IconName)) icon = child->Find<engine::Image>();
  if (!icon) icon = &Panel(object, std::string(IconName), {0.0f, 0.0f}, {iconSize, iconSize}, engine::Color::White());

  const engine::UiRect* rect = object.Find<engine::UiRect>();
  // Without a rectangle the button is taken as 320 by 80; 68 is that height less the same 12
  // units.
  const float w = rect ? rect->LocalBox().width : 320.0f;
  const float h = rect ? rect->LocalBox().height - 12.0f : 68.0f;

  // Positions count from the button's centre. For a width of 320 and an icon of 48, x = 24 - 160 +
  // 12 = -124, which puts the icon's left edge at -148, 12 units inside the button.
  Place(icon->Rect(), {0.5f, 0.5f}, {iconSize / 2.0f - w / 2.0f + 12.0f, 0.0f}, {iconSize, iconSize});
  icon->SetHitTarget(false);
  SetIcon(icon, sprite);

  if (engine::Label* text = FirstLabel(object)) {
    if (auto* labelRect = text->Owner().Find<engine::UiRect>()) {
      // With the same numbers the label is 320 - 48 - 54 = 218 wide and centred at 33, so it runs
      // from -76 to 142: 24 units clear of the icon and 18 from the right edge. The minimums of 40
      // and 30 keep the size positive on a small button.
      Place(*labelRect, {0.5f, 0.5f}, {(iconSize + 18.0f) / 2.0f, 0.0f},
            {std::max(40.0f, w - iconSize - 54.0f), std::max(30.0f, h)});
    }
    text->SetAlignment(engine::TextAlignment::MiddleLeft);
  }
  return icon;
}

void ProductionUi::SetIcon(engine::Image* image, std::string_view sprite) {
  if (!image) return;
  image->SetSprite(sprite);
  image->SetPreserveAspect(true);
  // Tested after the sprite is set, so a sprite that is not found hides the image instead of
  // leaving a plain coloured square. A later call with a valid one shows it again.
  image->SetEnabled(image->Sprite() != nullptr);
}

engine::UiRect& ProductionUi::Modal(engine::Entity& parent, std::string name, int order) {
  engine::Entity* host = &parent;
  // Hosting the layer on the root canvas lets it cover the whole screen even when parent is a
  // small nested panel. If there is no canvas above, parent itself becomes the host.
  if (engine::Canvas* canvas = parent.FindInParents<engine::Canvas>()) host = &canvas->RootCanvas()->Owner();

  engine::Image& panel = Panel(*host, std::move(name), {0.0f, 0.0f}, {0.0f, 0.0f}, Background);
  Stretch(panel.Rect());
  engine::Entity& layer = panel.Owner();
  auto& canvas = layer.Add<engine::Canvas>();
  // The layer's canvas is nested in another, so its sorting order counts only once overriding is
  // on.
  canvas.SetOverrideSorting(true);
  canvas.SetSortingOrder(order);
  layer.Add<engine::UiRaycaster>();

  // The background stays on the outer layer and fills the screen to its edges, while the content
  // goes into this inner rectangle, which SafeAreaPanel manages.
  engine::UiRect& safeArea = Rect(layer, std::string(SafeAreaName), {0.0f, 0.0f}, {0.0f, 0.0f});
  Stretch(safeArea);
  safeArea.Owner().Add<SafeAreaPanel>();
  return safeArea;
}

std::string ProductionUi::SpellName(const SpellDefinition* spell) {
  if (!spell) return std::string(UnavailableSpellName);
  switch (spell->StableId()) {
    case SpellId::FireOrb:
      return "Fire Orb";
    case SpellId::Repulse:
      return "Repulse";
    case SpellId::Blink:
      return "Blink";
    default:
      return std::string(spell->DisplayName());
  }
}

// The views point at string literals, so a caller may keep them.
std::string_view ProductionUi::SpellGlyph(SpellId id) {
  switch (id) {
    case SpellId::Splitter:
      return "● ≫";
    case SpellId::Meteor:
      return "↓ ◯";
    default:
      return {};
  }
}

std::string_view ProductionUi::SpellHelp(SpellId id) {
  // Rows must follow the numeric order of SpellId: id 3 reads row 2. Id 0 becomes 255, which the
  // minimum below brings to 11, so no value reads past the table.
  const auto row = static_cast<std::uint8_t>(static_cast<std::uint8_t>(id) - 1u);
  return SpellHelpTexts[std::min<std::size_t>(row, SpellHelpTexts.size() - 1)];
}

}  // namespace game
