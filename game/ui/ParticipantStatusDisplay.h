#pragma once
// The small bars above every participant's head: a world-space canvas "CombatStatus" under its
// "VisualRoot/ParticipantLabel" (or "ParticipantLabel") with a health bar ("HP {h}", modes with
// health only), an impact bar ("IMPACT {n}%", full at 300) and a Void warning. Without a
// "ParticipantLabel" nothing is built. It polls every 0.1 s of real time (so it runs while the
// match is paused) and on every change of the health component, redraws only what changed, and
// is hidden while the participant is eliminated. It changes no game state.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Event.h"
#include "engine/render/Color.h"

namespace engine {
class Canvas;
class Image;
class Label;
class UiRect;
}  // namespace engine

namespace game {

class OrvelleCollapseController;
class ParticipantHealth;
class PlayerElimination;
class PlayerImpact;

class ParticipantStatusDisplay : public engine::Component {
 public:
  static constexpr float RefreshInterval = 0.1f;
  static constexpr float FillWidth = 206.0f;

  engine::Ref<ParticipantHealth> health;
  engine::Ref<PlayerImpact> impact;
  engine::Ref<PlayerElimination> elimination;
  engine::Ref<OrvelleCollapseController> arena;

  // clamp(value / max(visualMax, 1), 0, 1).
  static float ImpactFill(float value, float visualMax);
  // "IMPACT {n}%", n the value rounded to the nearest integer, halves to the even neighbour.
  static std::string ImpactLabel(float value);

  void HealthChanged();

  void OnStart() override;
  void OnFrame() override;
  void OnDestroyed() override;

  engine::Canvas* OverheadCanvas() const { return canvas_.Get(); }
  engine::Entity* HealthRow() const { return hpRow_.Get(); }
  engine::Label* HpText() const { return hpText_.Get(); }
  engine::Label* ImpactText() const { return impactText_.Get(); }
  engine::Label* Warning() const { return warning_.Get(); }
  engine::Image* HpFill() const { return hpFill_.Get(); }
  engine::Image* ImpactBarFill() const { return impactFill_.Get(); }

 private:
  void Build();
  void Refresh(bool force);
  engine::Image& Bar(engine::Entity& parent, const char* name, float y, const engine::Color& fill,
                     engine::Ref<engine::Label>& label, engine::Ref<engine::Entity>& row);
  engine::Label& Text(engine::Entity& parent, const char* name, float y);

  engine::Ref<engine::Canvas> canvas_;
  engine::Ref<engine::Label> hpText_;
  engine::Ref<engine::Label> impactText_;
  engine::Ref<engine::Label> warning_;
  engine::Ref<engine::Image> hpFill_;
  engine::Ref<engine::Image> impactFill_;
  engine::Ref<engine::Entity> hpRow_;
  engine::Ref<ParticipantHealth> subscribedHealth_;
  engine::EventToken changedToken_ = 0;
  float nextRefresh_ = 0.0f;
  float lastHealth_ = -1.0f;
  float lastImpact_ = -1.0f;
  bool lastVoid_ = false;
  bool lastEnabled_ = false;
  bool built_ = false;
};

}  // namespace game
