#pragma once
// The one door through which everything acting for a participant (input, bots, the match
// driver, the upgrade panel, the fall check) reaches the gameplay authority. Stamps each command
// with the participant's id and a per-kind sequence number; neither queues nor validates.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/contracts/ParticipantIdentity.h"

namespace game {

class ParticipantCommandSource : public engine::Component {
 public:
  engine::Ref<ParticipantIdentity> identity;
  engine::Ref<IGameplayAuthority> authority;

  void OnWake() override;

  // Binds both, replacing any earlier binding; the counters are kept.
  void Configure(engine::Ref<ParticipantIdentity> newIdentity, engine::Ref<IGameplayAuthority> newAuthority);

  ParticipantId GetParticipantId() const;
  IGameplayAuthority* Authority() const { return authority.Get(); }
  bool IsConfigured() const { return authority && GetParticipantId().IsValid(); }

  bool SubmitMove(const engine::Vec2& movement, const engine::Vec3& aimDirection, bool isAiming);
  SpellCastResult SubmitCast(std::int32_t spellSlot, const engine::Vec3& aimDirection);
  UpgradeAppliedResult SubmitUpgradeChoice(const std::string& upgradeId);
  // Unnumbered.
  ParticipantEliminatedResult SubmitElimination(const engine::Vec3& position);
  // Restarts all three numberings at 1 (both ends of an online match reset together).
  void ResetNetworkCommandSequences();

  std::uint32_t MoveSequence() const { return moveSequence; }
  std::uint32_t CastSequence() const { return castSequence; }
  std::uint32_t UpgradeSequence() const { return upgradeSequence; }
  // For tests and the network layer's resynchronisation.
  void SetSequences(std::uint32_t move, std::uint32_t cast, std::uint32_t upgrade);

 private:
  std::uint32_t moveSequence = 0;
  std::uint32_t castSequence = 0;
  std::uint32_t upgradeSequence = 0;
};

}  // namespace game
