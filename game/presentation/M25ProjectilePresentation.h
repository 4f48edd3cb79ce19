#pragma once
// The look of every projectile spell but the fire orb. Configure styles a projectile object of
// the shared template (a body with a trail and a "FireCore" child): a common baseline (scale,
// trail shape, line material), then for a styled spell its trail colours and length, the core's
// colour and proportions, and a line silhouette "M25DistinctSilhouette" that tells the spells
// apart at a glance (a fork for the splitter, an arrow for its shards, two diamonds for the
// ricochet orb, two gate rings for any other spell). After every frame the core and the
// silhouette spin.
//
// Configure may run again on the same projectile (a networked projectile is re-dressed when its
// spell or kind changes): the look follows the last (spell, kind) given, the silhouette is
// rebuilt when the pair changes and kept when it does not. A silhouette the template itself
// brought is never touched. Unknown spells take the fallback colour and the gate rings; unknown
// kinds count as standard. While the projectile's position is not finite nothing of it draws.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/render/Color.h"
#include "game/contracts/GameplayRecords.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class LineRenderer;
class Material;
}  // namespace engine

namespace game {

class M25ProjectilePresentation : public engine::Component {
 public:
  static constexpr float BaselineScale = 0.4f;
  static constexpr float RicochetSpinDegreesPerSecond = 540.0f;
  static constexpr float SpinDegreesPerSecond = 240.0f;
  static constexpr std::string_view CoreName = "FireCore";
  static constexpr std::string_view SilhouetteName = "M25DistinctSilhouette";

  // Styles `projectile` for the spell and kind; nothing for null.
  static void Configure(engine::Entity* projectile, SpellId spell, ProjectileKind kind);

  SpellId Spell() const { return spell_; }
  ProjectileKind Kind() const { return kind_; }
  engine::Entity* Core() const { return core_.Get(); }
  engine::Entity* Silhouette() const { return silhouette_.Get(); }

  void OnAfterFrame() override;

 private:
  void Restyle(SpellId spell, ProjectileKind kind);
  void DropOwnSilhouette();
  void BuildSilhouette(const std::shared_ptr<engine::Material>& material, const engine::Color& color);
  void ShowParts(bool shown);

  SpellId spell_ = SpellId::None;
  ProjectileKind kind_ = ProjectileKind::Standard;
  engine::Ref<engine::Entity> core_;
  engine::Ref<engine::Entity> silhouette_;
  bool ownsSilhouette_ = false;
  bool partsShown_ = true;
};

}  // namespace game
