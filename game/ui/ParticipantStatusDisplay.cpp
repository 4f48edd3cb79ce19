/*
 * Build creates the bars once, from OnStart, and Refresh then keeps them current. Refresh is
 * reached from two sides, the timed poll in OnFrame and the health component's Changed event, and
 * compares most values with the last one drawn so that unchanged widgets are left alone. Build
 * forces the first pass, which fills in every widget whatever those remembered values hold. A set
 * canvas_ means there is something to draw on, and both update paths test it first.
 */
#include "game/ui/ParticipantStatusDisplay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

constexpr engine::Color RowColor{0.015f, 0.025f, 0.05f, 0.95f};
constexpr engine::Color HealthFillColor{0.25f, 0.88f, 0.52f, 1.0f};
constexpr engine::Color ImpactFillColor{1.0f, 0.65f, 0.2f, 1.0f};
constexpr engine::Color ImpactLowColor{1.0f, 0.7f, 0.2f, 1.0f};
constexpr engine::Color ImpactHighColor{1.0f, 0.3f, 0.12f, 1.0f};
constexpr engine::Color WarningColor{1.0f, 0.35f, 0.3f, 1.0f};
// Limits the bar only, not the text: an impact of 450 shows a full bar beside "IMPACT 450%".
constexpr float ImpactVisualMax = 300.0f;

void SetWidth(engine::Image* fill, float fraction) {
  if (!fill) return;
  // Clamping alone would not catch not-a-number, so a non-finite fraction empties the bar.
  const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
  engine::UiRect& rect = fill->Rect();
  const engine::Vec2 size{ParticipantStatusDisplay::FillWidth * f, 26.0f};
  if (rect.SizeDelta() != size) rect.SetSizeDelta(size);
}

}  // namespace

float ParticipantStatusDisplay::ImpactFill(float value, float visualMax) {
  // The floor of 1 rules out dividing by zero or by a negative maximum.
  const float max = std::isfinite(visualMax) ? std::max(visualMax, 1.0f) : 1.0f;
  const float f = value / max;
  // 75 of 300 fills 0.25. If the quotient is not finite, positive infinity fills the bar, while
  // not-a-number fails the comparison and empties it.
  return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : (value > 0.0f ? 1.0f : 0.0f);
}

std::string ParticipantStatusDisplay::ImpactLabel(float value) {
  // The bounds keep the cast to long in range. With the default rounding mode, 2.5 then reads
  // "IMPACT 2%" and 3.5 reads "IMPACT 4%".
  const float v = std::isfinite(value) ? std::clamp(value, -1.0e6f, 1.0e6f) : 0.0f;
  return "IMPACT " + std::to_string(static_cast<long>(std::nearbyint(v))) + "%";
}

void ParticipantStatusDisplay::HealthChanged() {
  // The subscription exists even when Build found no anchor, so this can be called without a
  // canvas.
  if (canvas_) Refresh(false);
}

void ParticipantStatusDisplay::OnStart() { Build(); }

void ParticipantStatusDisplay::OnDestroyed() {
  // The callback holds a bare this pointer, so it must be removed before the component goes.
  // subscribedHealth_ is used because the public health field may have been reassigned since
  // Build, and the token belongs to the component it came from.
  if (ParticipantHealth* h = subscribedHealth_.Get()) h->Changed.Unsubscribe(changedToken_);
  subscribedHealth_.Reset();
}

void ParticipantStatusDisplay::OnFrame() {
  if (!canvas_) return;
  const float now = GetScene().GetWorld().GetTime().UnscaledTime();
  if (now < nextRefresh_) return;
  nextRefresh_ = now + RefreshInterval;
  Refresh(false);
}

engine::Label& ParticipantStatusDisplay::Text(engine::Entity& parent, const char* name, float y) {
  engine::Label& label = ProductionUi::Label(parent, name, "", {0.0f, y}, {220.0f, 32.0f}, 26.0f);
  label.SetBold(true);
  label.SetOutline(engine::Color::Black(), 2.0f);
  label.SetHitTarget(false);
  // One line each: a wrapped "VOID - RECOVER!" would run down over the health bar.
  label.SetWordWrap(false);
  return label;
}

engine::Image& ParticipantStatusDisplay::Bar(engine::Entity& parent, const char* name, float y,
                                             const engine::Color& fillColor, engine::Ref<engine::Label>& label,
                                             engine::Ref<engine::Entity>& row) {
  engine::Image& back = ProductionUi::Panel(parent, name, {0.0f, y}, {210.0f, 30.0f}, RowColor);
  back.SetHitTarget(false);
  row = &back.Owner();
  engine::Image& fill = ProductionUi::Panel(back.Owner(), "Fill", {-103.0f, 0.0f}, {FillWidth, 26.0f}, fillColor);
  // With the pivot on the left edge, a change of width moves only the right end. The fill starts
  // at -103 in a track reaching from -105 to 105, so at its full 206 it leaves 2 units free on
  // either side.
  fill.Rect().SetPivot({0.0f, 0.5f});
  fill.SetHitTarget(false);
  engine::Label& text = Text(back.Owner(), "Label", 0.0f);
  text.GetTransform().SetAsLastSibling();
  label = &text;
  return fill;
}

void ParticipantStatusDisplay::Build() {
  if (built_) return;
  // Set before the anchor search, so a missing anchor is not looked for again.
  built_ = true;
  // References assigned before the start are kept; only empty ones are looked up, the arena in the
  // whole scene and the others on the owner.
  if (!arena) arena = GetScene().FindFirst<OrvelleCollapseController>();
  if (!health) health = Owner().Find<ParticipantHealth>();
  if (!impact) impact = Owner().Find<PlayerImpact>();
  if (!elimination) elimination = Owner().Find<PlayerElimination>();
  if (ParticipantHealth* h = health.Get()) {
    subscribedHealth_ = health;
    changedToken_ = h->Changed.Subscribe([this] { HealthChanged(); });
  }

  engine::Entity* root = Owner().FindChild("VisualRoot");
  engine::Entity* anchor = (root ? root : &Owner())->FindChild("ParticipantLabel");
  if (!anchor) return;

  engine::Entity& status = GetScene().CreateEntity("CombatStatus", &anchor->GetTransform());
  status.GetTransform().SetLocalPosition({0.0f, 0.68f, 0.0f});
  // Canvas units become hundredths: 220 units span 2.2 units in the anchor's space.
  status.GetTransform().SetLocalScale(engine::Vec3(0.01f));
  auto& canvas = status.Add<engine::Canvas>();
  canvas.SetMode(engine::CanvasMode::WorldSpace);
  status.Find<engine::UiRect>()->SetSizeDelta({220.0f, 70.0f});
  canvas_ = &canvas;

  // Only the health row is ever hidden, so the impact row's reference need not outlive this
  // method.
  engine::Ref<engine::Entity> impactRow;
  hpFill_ = &Bar(status, "Health", 20.0f, HealthFillColor, hpText_, hpRow_);
  impactFill_ = &Bar(status, "Impact", -12.0f, ImpactFillColor, impactText_, impactRow);
  engine::Label& warning = Text(status, "VoidWarning", 54.0f);
  warning.Rect().SetSizeDelta({320.0f, 32.0f});  // room for "VOID - RECOVER!" on one line at 26
  warning.SetColor(WarningColor);
  warning_ = &warning;
  Refresh(true);
}

void ParticipantStatusDisplay::Refresh(bool force) {
  engine::Canvas* canvas = canvas_.Get();
  if (!canvas) return;
  const PlayerElimination* e = elimination.Get();
  // A participant without an elimination component counts as still in play.
  const bool visible = !(e && e->IsEliminated());
  if (force || visible != lastEnabled_) {
    canvas->SetEnabled(visible);
    lastEnabled_ = visible;
  }

  const ParticipantHealth* h = health.Get();
  const bool healthEnabled = h && h->HealthEnabled();
  // Compared with the row's live state, not a remembered one, so a change made from outside is
  // corrected at the next refresh.
  if (engine::Entity* row = hpRow_.Get(); row && (force || row->ActiveSelf() != healthEnabled)) {
    row->SetActive(healthEnabled);
  }

  if (h) {
    const float value = h->CurrentHealth();
    if (force || value != lastHealth_) {
      lastHealth_ = value;
      SetWidth(hpFill_.Get(), value / ParticipantHealth::MaxHealth);
      if (engine::Label* text = hpText_.Get()) {
        // Rounded up so that a sliver of health does not read as zero: 0.2 shows "HP 1".
        text->SetText("HP " + std::to_string(static_cast<int>(std::ceil(value))));
      }
    }
  }

  const PlayerImpact* p = impact.Get();
  // A missing impact component draws as zero, whereas missing health leaves its text untouched.
  const float value = p ? p->CurrentImpact() : 0.0f;
  if (force || value != lastImpact_) {
    lastImpact_ = value;
    SetWidth(impactFill_.Get(), ImpactFill(value, ImpactVisualMax));
    if (engine::Label* text = impactText_.Get()) text->SetText(ImpactLabel(value));
    // The colour switches at half the bar's range: 149.9 is still low, 150 is high. The first
    // refresh thereby replaces the colour given in Build.
    if (engine::Image* fill = impactFill_.Get()) fill->SetColor(value < 150.0f ? ImpactLowColor : ImpactHighColor);
  }

  const bool exposed = h && h->VoidExposed();
  if (force || exposed != lastVoid_) {
    lastVoid_ = exposed;
    if (engine::Label* warning = warning_.Get()) {
      warning->SetText(exposed ? "VOID - RECOVER!" : "");
      const OrvelleCollapseController* a = arena.Get();
      // The theme colour is read only when the exposure flips or a refresh is forced. Without a
      // dynamic arena and its definition the label keeps the colour it has, at first WarningColor.
      if (a && a->IsDynamic() && a->Definition()) {
        const glm::vec4 c = a->Definition()->ThemeDefinition().exposureColor;
        warning->SetColor(engine::Color{c.x, c.y, c.z, c.w});
      }
    }
  }
}

}  // namespace game
