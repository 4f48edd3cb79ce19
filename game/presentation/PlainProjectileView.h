#pragma once
// The plain look of a projectile: a small glowing sphere in the spell's hue with a rim of its
// caster's identity colour, so a player sees at once what flies and whose it is. Splitter
// shards are smaller. Dress adds it to a projectile object as the object is made; Style
// colours it when its flight starts (both are the projectile template's hooks).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "game/contracts/GameplayRecords.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class PlainProjectileView : public engine::Component {
 public:
  static constexpr float Diameter = 0.6f;
  static constexpr float ShardScale = 0.65f;

  static void Dress(engine::Entity& projectile);
  static void Style(engine::Entity& projectile, SpellId spell, ProjectileKind kind);

  void OnWake() override;
  void OnStart() override;

  // Colours the sphere for the spell, the kind and the caster (an invalid id: no rim tint).
  void Apply(SpellId spell, ProjectileKind kind, std::int32_t ownerParticipantId);
  engine::MeshRenderer* Sphere() const { return sphere_.Get(); }
  bool Styled() const { return styled_; }

 private:
  engine::Ref<engine::MeshRenderer> sphere_;
  bool styled_ = false;
};

}  // namespace game
