#pragma once
// The local human's vitals on the touch HUD: a compact "LocalVitals" panel at the top-left of
// the safe area with a health row (modes with health only), the impact as "IMPACT  {n}%" with
// a bar full at 300, and a "VOID EXPOSURE" warning. It replaces the scene's older impact
// read-out, which it hides. It is built once (when it starts, or from Configure), only when
// the old read-out exists and a canvas lies above; it reads the body components every frame
// and redraws only what changed. It changes no game state. Without health (SuddenSkorrun, or a
// participant with no health) the row is hidden and the panel shrinks to the impact line and
// its bar (320 × 86, hanging from the same top edge), so no empty row is left.
//
//   impact  rounded to the nearest integer, halves to the even neighbour; gold below 150,
//           (1, 0.4, 0.25) from 150;
//   health  "HP  {h} / {max}", h rounded up; danger colour (1, 0.45, 0.25) below 30% of max.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace engine {
class Image;
class Label;
class UiRect;
}  // namespace engine

namespace game {

class ParticipantHealth;
class PlayerImpact;

class MobileHUDController : public engine::Component {
 public:
  engine::Ref<PlayerImpact> playerImpact;
  engine::Ref<engine::Label> impactText;
  engine::Ref<engine::Entity> impactBackground;
  engine::Ref<ParticipantHealth> health;

  void Configure(engine::Ref<PlayerImpact> impact, engine::Ref<engine::Label> text,
                 engine::Ref<engine::Entity> background);

  void OnStart() override;
  void OnFrame() override;

  // The built parts (empty until built).
  engine::UiRect* Vitals() const { return vitals_.Get(); }
  engine::Image* HealthFill() const { return healthFill_.Get(); }
  engine::Image* ImpactFill() const { return impactFill_.Get(); }
  engine::Entity* HealthRow() const { return healthRow_.Get(); }
  engine::Label* HealthText() const { return healthText_.Get(); }
  engine::Label* ImpactLabel() const { return impactLabel_.Get(); }
  engine::Label* VoidText() const { return voidText_.Get(); }

 private:
  void Build();
  void Refresh();
  void LayOut(bool withHealth);
  void ResetLastValues();

  engine::Ref<engine::UiRect> vitals_;
  engine::Ref<engine::Image> healthFill_;
  engine::Ref<engine::Image> impactFill_;
  engine::Ref<engine::Entity> healthRow_;
  engine::Ref<engine::Label> healthText_;
  engine::Ref<engine::Label> impactLabel_;
  engine::Ref<engine::Label> voidText_;
  int lastImpact_ = -1;
  int lastHealth_ = -1;
  int lastMax_ = -1;
  bool lastVoid_ = false;
  bool lastDanger_ = false;
  int lastHealthShown_ = -1;  // -1 unknown, else 0/1
  bool built_ = false;
};

}  // namespace game
