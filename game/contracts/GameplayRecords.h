#pragma once
// The records that travel between command sources, the gameplay authority, the spell code and
// the network layer. Plain values with their fields in declared order; never stored on disk.
// Text spell ids are the legacy ids ("force_orb", ...); empty means none.
#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/contracts/ParticipantId.h"

namespace engine {
class Entity;
class Transform;
}  // namespace engine

namespace game {

class IGameplayAuthority;

enum class GameplayRejectionReason : std::int32_t {
  None = 0,
  UnknownParticipant = 1,
  InvalidPhase = 2,
  ParticipantEliminated = 3,
  ActionsDisabled = 4,
  InvalidSlot = 5,
  SpellUnavailable = 6,
  CooldownActive = 7,
  InvalidAim = 8,
  ExecutionFailed = 9,
  InvalidSource = 10,
  InvalidTarget = 11,
  Duplicate = 12,
  InvalidUpgrade = 13,
};
const char* ToString(GameplayRejectionReason reason);

enum class HealthDamageReason : std::int32_t { Spell = 0, Void = 1, Rewind = 2 };

enum class ProjectileKind : std::uint8_t { Standard = 0, SplitterMain = 1, SplitterShard = 2 };

struct MoveCommand {
  game::ParticipantId ParticipantId;
  engine::Vec2 Movement{0.0f};  // planar stick input; y is the forward axis (world z)
  engine::Vec3 AimDirection{0.0f};
  bool IsAiming = false;
  std::uint32_t SequenceNumber = 0;
};

struct CastSpellCommand {
  game::ParticipantId ParticipantId;
  std::int32_t SpellSlot = 0;
  engine::Vec3 AimDirection{0.0f};
  std::uint32_t SequenceNumber = 0;
};

// Two forms: a choice of an offer (upgrade id empty), and the form naming an upgrade directly
// (offer id 0, choice index -1), the only one the authority accepts.
struct UpgradeChoiceCommand {
  game::ParticipantId ParticipantId;
  std::int32_t OfferId = 0;
  std::int32_t SelectedChoiceIndex = -1;
  std::string UpgradeId;
  std::uint32_t SequenceNumber = 0;

  UpgradeChoiceCommand() = default;
  UpgradeChoiceCommand(game::ParticipantId participant, std::int32_t offerId, std::int32_t choiceIndex,
                       std::uint32_t sequence)
      : ParticipantId(participant), OfferId(offerId), SelectedChoiceIndex(choiceIndex), SequenceNumber(sequence) {}
  UpgradeChoiceCommand(game::ParticipantId participant, std::string upgradeId, std::uint32_t sequence)
      : ParticipantId(participant), UpgradeId(std::move(upgradeId)), SequenceNumber(sequence) {}
};

struct EliminationRequest {
  game::ParticipantId ParticipantId;
  engine::Vec3 Position{0.0f};
};

struct ProjectileSpawnRequest {
  std::int64_t CastId = 0;
  ParticipantId OwnerParticipantId;
  std::string SpellId;
  engine::Vec3 Position{0.0f};
  engine::Vec3 Direction{0.0f};
  float Speed = 0.0f;
  float Lifetime = 0.0f;
  float Impact = 0.0f;
  float Knockback = 0.0f;
  std::int32_t MaximumBounces = 0;
  float BouncedKnockbackBonus = 0.0f;
  ProjectileKind Kind = ProjectileKind::Standard;
};

struct SpellHitRequest {
  std::int64_t CastId = 0;
  std::int64_t ProjectileId = 0;  // 0 for hits no projectile carries (area, shock, meteor)
  ParticipantId SourceParticipantId;
  ParticipantId TargetParticipantId;
  std::string SpellId;
  float Impact = 0.0f;
  float BaseKnockback = 0.0f;
  engine::Vec3 Direction{0.0f};
  engine::Vec3 HitPosition{0.0f};
};

// The authority's record of one live projectile.
struct ProjectileSpawnResult {
  std::int64_t ProjectileId = 0;
  std::int64_t CastId = 0;
  ParticipantId OwnerParticipantId;
  std::string SpellId;
  engine::Vec3 Position{0.0f};
  engine::Vec3 Direction{0.0f};  // unit length in the ground plane
  float Speed = 0.0f;
  float Lifetime = 0.0f;
  float Impact = 0.0f;
  float Knockback = 0.0f;
  std::int32_t MaximumBounces = 0;
  float BouncedKnockbackBonus = 0.0f;
  std::int32_t BounceCount = 0;
  ProjectileKind Kind = ProjectileKind::Standard;

  bool IsValid() const { return ProjectileId > 0; }
  // A copy with a new owner and direction; the bounce count rises by one when asked (callers
  // check the limit). Everything else, the spawn position included, is kept.
  ProjectileSpawnResult WithTrajectory(ParticipantId owner, const engine::Vec3& direction, bool addBounce) const {
    ProjectileSpawnResult copy = *this;
    copy.OwnerParticipantId = owner;
    copy.Direction = direction;
    if (addBounce) ++copy.BounceCount;
    return copy;
  }
  // The hit this projectile asks for when it meets `target` at `hitPosition`, flying `direction`
  // for `source` (its owner now, which a reflection may have changed).
  SpellHitRequest HitRequest(ParticipantId source, ParticipantId target, const engine::Vec3& direction,
                             const engine::Vec3& hitPosition) const {
    SpellHitRequest request;
    request.CastId = CastId;
    request.ProjectileId = ProjectileId;
    request.SourceParticipantId = source;
    request.TargetParticipantId = target;
    request.SpellId = SpellId;
    request.Impact = Impact;
    request.BaseKnockback = Knockback;
    request.Direction = direction;
    request.HitPosition = hitPosition;
    return request;
  }
};


struct SpellCastResult {
  bool Accepted = false;
  GameplayRejectionReason RejectionReason = GameplayRejectionReason::None;
  game::ParticipantId ParticipantId;
  std::int64_t CastId = 0;
  std::int32_t SpellSlot = 0;
  std::string SpellId;
  engine::Vec3 AimDirection{0.0f};
  std::uint32_t SequenceNumber = 0;
};

struct SpellHitResult {
  bool Accepted = false;
  GameplayRejectionReason RejectionReason = GameplayRejectionReason::None;
  std::int64_t CastId = 0;
  std::int64_t ProjectileId = 0;
  ParticipantId SourceParticipantId = ParticipantId::Invalid();
  ParticipantId TargetParticipantId = ParticipantId::Invalid();
  std::string SpellId;
  float PreviousImpact = 0.0f;
  float CurrentImpact = 0.0f;
  engine::Vec3 Direction{0.0f};
  float FinalKnockback = 0.0f;
  engine::Vec3 HitPosition{0.0f};
  float HealthDamage = 0.0f;
  bool Blocked = false;
  bool Reflected = false;
  bool Swapped = false;
  engine::Vec3 SourcePosition{0.0f};
  engine::Vec3 TargetPosition{0.0f};
};

struct HealthChangedResult {
  ParticipantId Source = ParticipantId::Invalid();  // Invalid for Void damage
  ParticipantId Target;
  float PreviousHealth = 0.0f;
  float CurrentHealth = 0.0f;
  HealthDamageReason Reason = HealthDamageReason::Spell;
  float Amount() const { return PreviousHealth - CurrentHealth; }
};

struct ImpactChangedResult {
  bool Accepted = false;
  GameplayRejectionReason RejectionReason = GameplayRejectionReason::None;
  game::ParticipantId ParticipantId;
  float PreviousImpact = 0.0f;
  float CurrentImpact = 0.0f;
};

struct ParticipantEliminatedResult {
  bool Accepted = false;
  GameplayRejectionReason RejectionReason = GameplayRejectionReason::None;
  game::ParticipantId ParticipantId;
  engine::Vec3 Position{0.0f};
};

struct RoundResolvedResult {
  bool Resolved = false;
  ParticipantId WinnerParticipantId = ParticipantId::Invalid();
  bool IsDraw = false;
  std::int32_t WinnerScore = 0;
  bool MatchResolved = false;
};

struct UpgradeAppliedResult {
  bool Accepted = false;
  GameplayRejectionReason RejectionReason = GameplayRejectionReason::None;
  game::ParticipantId ParticipantId;
  std::string UpgradeId;
  std::int32_t SpellSlot = -1;
  std::int32_t NewLevel = 0;
};

// Handed by the spell caster to the executor of a cast.
struct SpellCastContext {
  engine::Ref<engine::Entity> Caster;
  const engine::Transform* ProjectileSpawn = nullptr;  // the caster's spawn point, or none
  engine::Vec3 AimDirection{0.0f};                     // normalised
  ParticipantId CasterParticipantId;
  engine::Ref<IGameplayAuthority> Authority;
  std::int64_t CastId = 0;
};

}  // namespace game
