/*
 * Builds a small panel showing the player's health and impact, then keeps it current from the
 * participant's components. Configure supplies the sources and the old read-out, and Build runs
 * from there or from OnStart, creating the widgets once and keeping references to them. Each frame
 * Refresh reads the components and compares them with the last shown values, touching a widget
 * only where something differs. Because those remembered values decide what is redrawn, they have
 * to be reset whenever the source changes.
 */
#include "game/ui/MobileHUDController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

constexpr engine::Color HealthColor{0.25f, 0.85f, 0.5f, 1.0f};
constexpr engine::Color DangerColor{1.0f, 0.45f, 0.25f, 1.0f};
constexpr engine::Color HighImpactColor{1.0f, 0.4f, 0.25f, 1.0f};
constexpr engine::Color VoidColor{1.0f, 0.5f, 0.35f, 1.0f};
constexpr float BarWidth = 285.0f;
constexpr float ImpactVisualMax = 300.0f;

// The panel hangs from the same top edge in both layouts; without health it loses the health
// row's 62 units and the impact line and bar move up by as much.
struct VitalsLayout {
  engine::Vec2 panelPosition, panelSize, impactPosition, barPosition;
};
// Positions are centres, so both layouts put the top edge at -32: -106 + 148/2 and -75 + 86/2. The
// impact line sits 94 below that edge with health (74 + 20) and 32 without (43 - 11), which is the
// 62 units of the removed row. Changing one number means redoing these sums.
constexpr VitalsLayout WithHealth{{185.0f, -106.0f}, {320.0f, 148.0f}, {0.0f, -20.0f}, {0.0f, -46.0f}};
constexpr VitalsLayout WithoutHealth{{185.0f, -75.0f}, {320.0f, 86.0f}, {0.0f, 11.0f}, {0.0f, -15.0f}};

// A track "{name}Track" with the fill "{name}" stretched over it, its length set by the right
// anchor.
engine::Image& Bar(engine::Entity& parent, const std::string& name, engine::Vec2 position, const engine::Color& color) {
  engine::Image& track = ProductionUi::Panel(parent, name + "Track", position, {BarWidth, 9.0f}, ProductionUi::Surface);
  track.SetHitTarget(false);
  engine::Image& fill = ProductionUi::Panel(track.Owner(), name, {0.0f, 0.0f}, {0.0f, 0.0f}, color);
  engine::UiRect& rect = fill.Rect();
  rect.SetPivot({0.0f, 0.5f});
  // The fill is sized by its anchors alone, with zero offsets, so SetFill can express the bar's
  // length as a plain fraction of the track.
  rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  rect.SetOffsetMin({0.0f, 0.0f});
  rect.SetOffsetMax({0.0f, 0.0f});
  fill.SetHitTarget(false);
  return fill;
}

// Moves the right anchor to the given fraction, so 0.5 covers half of the track. Values outside 0
// to 1 are clamped and a non-finite one empties the bar; an unchanged anchor is not written again.
void SetFill(engine::Image* fill, float amount) {
  if (!fill) return;
  engine::UiRect& rect = fill->Rect();
  const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
  if (rect.AnchorMax().x != a) rect.SetAnchorMax({a, 1.0f});
}

}  // namespace

void MobileHUDController::Configure(engine::Ref<PlayerImpact> impact, engine::Ref<engine::Label> text,
                                    engine::Ref<engine::Entity> background) {
  playerImpact = impact;
  // Once the panel is built, a later call changes only the data source; the old read-out given
  // first has already been hidden and stays the recorded one.
  if (!built_) {
    impactText = text;
    impactBackground = background;
  }
  if (PlayerImpact* p = playerImpact.Get()) health = p->Owner().Find<ParticipantHealth>();
  // A new participant may have the same numbers as the previous one, so the remembered values are
  // dropped before Build, which returns at once when the panel exists.
  ResetLastValues();
  Build();
}

void MobileHUDController::OnStart() { Build(); }

void MobileHUDController::ResetLastValues() {
  lastImpact_ = -1;
  lastHealth_ = -1;
  lastMax_ = -1;
  lastVoid_ = false;
  lastDanger_ = false;
  lastHealthShown_ = -1;
}

void MobileHUDController::Build() {
  if (built_) return;
  engine::Label* old = impactText.Get();
  // built_ is still false here, so an attempt without the old label or a canvas can be repeated by
  // a later Configure.
  if (!old || !Owner().FindInParents<engine::Canvas>()) return;
  built_ = true;

  // The safe area is looked for under this entity first, then under the root canvas; failing both,
  // the panel hangs directly from this entity.
  engine::Entity* parent = Owner().FindChild(ProductionUi::SafeAreaName);
  if (!parent) {
    if (engine::Canvas* canvas = Owner().FindInParents<engine::Canvas>()) {
      parent = canvas->RootCanvas()->Owner().FindChild(ProductionUi::SafeAreaName);
    }
  }
  if (!parent) parent = &Owner();

  if (engine::Entity* background = impactBackground.Get()) {
    background->SetActive(false);
  } else {
    old->Owner().SetActive(false);
  }

  engine::Image& panel = ProductionUi::Panel(*parent, "LocalVitals", WithHealth.panelPosition, WithHealth.panelSize,
                                             ProductionUi::Background);
  // Anchors the panel to the parent's top left corner, which the layout positions are measured
  // from.
  ProductionUi::Place(panel.Rect(), {0.0f, 1.0f}, WithHealth.panelPosition, WithHealth.panelSize);
  panel.SetHitTarget(false);
  vitals_ = &panel.Rect();
  engine::Entity& box = panel.Owner();

  engine::UiRect& row = ProductionUi::Rect(box, "HealthRow", {0.0f, 32.0f}, {285.0f, 62.0f});
  healthRow_ = &row.Owner();
  healthText_ = &ProductionUi::Label(row.Owner(), "LocalHealth", "", {0.0f, 10.0f}, {285.0f, 34.0f}, 25.0f,
                                     engine::TextAlignment::MiddleLeft);
  healthFill_ = &Bar(row.Owner(), "Health", {0.0f, -16.0f}, HealthColor);

  impactLabel_ = &ProductionUi::Label(box, "Impact", "", WithHealth.impactPosition, {285.0f, 34.0f}, 25.0f,
                                      engine::TextAlignment::MiddleLeft);
  impactFill_ = &Bar(box, "ImpactBar", WithHealth.barPosition, ProductionUi::Gold);
  engine::Label& warning = ProductionUi::Label(box, "VoidWarning", "VOID EXPOSURE", {0.0f, -94.0f}, {320.0f, 40.0f},
                                               23.0f);
  warning.SetColor(VoidColor);
  warning.Owner().SetActive(false);
  voidText_ = &warning;
  // The new labels are empty, so the next Refresh has to treat every value as unseen.
  ResetLastValues();
}

void MobileHUDController::OnFrame() { Refresh(); }

void MobileHUDController::LayOut(bool withHealth) {
  const VitalsLayout& layout = withHealth ? WithHealth : WithoutHealth;
  if (engine::UiRect* panel = vitals_.Get()) {
    panel->SetSizeDelta(layout.panelSize);
    panel->SetAnchoredPosition(layout.panelPosition);
  }
  if (engine::Label* impact = impactLabel_.Get()) impact->Rect().SetAnchoredPosition(layout.impactPosition);
  if (engine::Image* fill = impactFill_.Get()) {
    // impactFill_ refers to the inner fill; the bar is moved by its parent, the track, and the
    // fill follows through its anchors.
    if (engine::Transform* track = fill->Owner().GetTransform().Parent()) {
      if (auto* rect = track->Owner().Find<engine::UiRect>()) rect->SetAnchoredPosition(layout.barPosition);
    }
  }
}

void MobileHUDController::Refresh() {
  PlayerImpact* impact = playerImpact.Get();
  if (!impact || !vitals_) return;
  const ParticipantHealth* hp = health.Get();
  const bool healthEnabled = hp && hp->HealthEnabled();
  // lastHealthShown_ starts at -1, which matches neither 0 nor 1, so the first refresh sets the
  // row and the layout in either case.
  if (engine::Entity* row = healthRow_.Get(); row && lastHealthShown_ != int(healthEnabled)) {
    row->SetActive(healthEnabled);
    LayOut(healthEnabled);
    lastHealthShown_ = int(healthEnabled);
  }

  const float rawImpact = impact->CurrentImpact();
  // Clamping comes before the cast because converting a float outside the int range is undefined.
  // A non-finite impact is shown as 0.
  const int v = std::isfinite(rawImpact) ? static_cast<int>(std::nearbyint(std::clamp(rawImpact, -1.0e6f, 1.0e6f))) : 0;
  if (v != lastImpact_) {
    lastImpact_ = v;
    if (engine::Label* text = impactLabel_.Get()) text->SetText("IMPACT  " + std::to_string(v) + "%");
    // An impact of 150 fills half of the bar and 300 all of it; beyond that only the number keeps
    // rising.
    SetFill(impactFill_.Get(), static_cast<float>(v) / ImpactVisualMax);
    if (engine::Image* fill = impactFill_.Get()) fill->SetColor(v < 150 ? ProductionUi::Gold : HighImpactColor);
  }

  // healthEnabled is true only when hp is not null, so the short circuit guards the call. With
  // health off the warning is taken down as well.
  const bool exposed = healthEnabled && hp->VoidExposed();
  if (exposed != lastVoid_) {
    lastVoid_ = exposed;
    if (engine::Label* warning = voidText_.Get()) warning->Owner().SetActive(exposed);
  }

  if (!healthEnabled) return;
  const float current = hp->CurrentHealth();
  // Rounding up keeps a remainder such as 0.4 visible as 1, so 0 is not shown while some health is
  // left.
  const int shown = static_cast<int>(std::ceil(current));
  const int max = static_cast<int>(std::nearbyint(ParticipantHealth::MaxHealth));
  // The colour follows the unrounded health (29.2 shows 30 in danger, 30 does not), so a change
  // across the line redraws even when the shown number stays.
  // Below 30% of the maximum, compared without 0.3's binary rounding (30 of 100 is no danger).
  const bool danger = current * 10.0f < 3.0f * ParticipantHealth::MaxHealth;
  // The bar length uses unrounded health but is updated only past this point, so a drop from 29.9
  // to 29.2 leaves it alone until the shown number changes.
  if (shown == lastHealth_ && max == lastMax_ && danger == lastDanger_) return;
  lastHealth_ = shown;
  lastMax_ = max;
  lastDanger_ = danger;
  if (engine::Label* text = healthText_.Get()) {
    text->SetText("HP  " + std::to_string(shown) + " / " + std::to_string(max));
  }
  // The lower limit of 1 keeps the division away from zero.
  SetFill(healthFill_.Get(), current / std::max(ParticipantHealth::MaxHealth, 1.0f));
  if (engine::Image* fill = healthFill_.Get()) {
    fill->SetColor(danger ? DangerColor : HealthColor);
  }
}

}  // namespace game
