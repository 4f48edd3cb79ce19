// The cast path of the networked participant: the owner checks, anticipates and sends a cast;
// the host checks it again and submits it; the authority's cast and hit results come back to
// every device as calls, which confirm or withdraw the owner's anticipation and raise the
// feedback hub's cues. A peer's malformed call is dropped and counted.
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/CombatFeedback.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/KnockbackFeedback.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/input/ILocalPresentationPose.h"
#include "game/netmatch/NetworkCastPresentation.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkSpellCommandValidator.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/PresentationProfile.h"
#include "game/spells/MovementSpellExecutor.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellLegacyIds.h"
#include "game/spells/SpellLoadout.h"

namespace game {

namespace {
using Validator = NetworkSpellCommandValidator;
using Cue = CompetitiveSpellCue;

// An anticipated Repulse gets a stroke that rises from this far below the origin up to the origin:
// with the origin at height 1.0 it runs from 0.2 to 1.0.
constexpr float RepulsePushDepth = 0.8f;
constexpr float RepulsePushDuration = 0.3f;

// Yields -1 without a hub, so the cast state still has a round to hold. ResetCastAnticipation
// stores the same value that RefreshCastPresentationAfterFrame compares, so a missing hub causes
// one reset and not one per frame.
std::int32_t HubRound() {
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  return hub ? hub->CurrentRound() : -1;
}

// A missing loadout or an empty slot gives None, which has no case in the cue switches below and
// so raises nothing.
SpellId SlotSpell(const SpellLoadout* loadout, int slot) {
  const SpellDefinition* spell = loadout ? loadout->GetSpell(slot) : nullptr;
  return spell ? spell->StableId() : SpellId::None;
}

// Refuses NaN as well as both infinities. An empty list passes.
bool AllFinite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}
}  // namespace

NetworkCastPresentation* NetworkParticipant::CastPresentation() const { return castPresentation_.Get(); }

// Cast cues have to start where the player sees the wizard, and the owner's drawn pose can be away
// from the entity's transform while movement is predicted. The presented pose is therefore asked
// first, then the visual root, and the plain transform is the last resort.
engine::Vec3 NetworkParticipant::CastAnticipationPosition() const {
  if (const auto* pose = Owner().Find<ILocalPresentationPose>()) return pose->LocalPresentationPosition();
  const engine::Entity* root = visualRoot_.Get();
  return root ? root->GetTransform().Position() : GetTransform().Position();
}

// ---- Owner: check, anticipate, send ----

bool NetworkParticipant::ForwardCastCommand(const CastSpellCommand& command) {
  // 1.
  if (!IsSpawned() || !IsOwner() || IsServer() || !IsMatchPlayActive()) return false;
  // A command made for another participant stops here, before the loadout is read.
  if (!command.ParticipantId.IsValid() || command.ParticipantId != ParticipantId()) return false;
  const SpellLoadout* loadout = spellLoadout_.Get();
  const int slot = command.SpellSlot;
  // The loadout is dereferenced further down without another null check, so this test has to come
  // first and has to refuse a null loadout.
  if (!Validator::IsEquippedSlot(loadout, slot)) return false;
  // 2.
  engine::Vec3 aim;
  // From here on the cleaned aim replaces the one in the command: the same vector is anticipated
  // and sent, so the owner's cue and the host's cast point the same way.
  if (!Validator::TrySanitizeAim(command.AimDirection, Validator::RequiresExplicitAim(loadout, slot), aim)) return false;
  const SpellCaster* caster = spellCaster_.Get();
  // The cooldown is read here but not started. It starts in ReceiveCastPresented once the host has
  // accepted, so a refused cast has no cooldown to give back.
  if (!caster || !caster->IsSlotReady(slot)) return false;
  // 3.
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  if (!hub) return false;
  const std::int32_t round = hub->CurrentRound();
  // Anticipations of an earlier round go before the new one is recorded, so the state and the call
  // sent below carry the same round.
  if (castState_.Round() != round) castState_.Reset(round);
  // 4.
  const double now = GetScene().GetWorld().GetTime().UnscaledTimeAsDouble();
  // Recorded before anything is shown or sent. When the state refuses the cast, there is no cue to
  // withdraw and no call to answer.
  if (!castState_.TryAnticipate(slot, command.SequenceNumber, round, now)) return false;
  // 5.
  if (!castPresentation_) castPresentation_ = engine::Ref<NetworkCastPresentation>(&Owner().FindOrAdd<NetworkCastPresentation>());
  const RuntimeSpellState* runtime = loadout->GetRuntimeSpellState(slot);
  // The sequence number ties this cue to the host's answer: Reject later names the same slot and
  // sequence. Without a runtime state the radius is 0.
  castPresentation_->Anticipate(slot, command.SequenceNumber, CastAnticipationPosition(), aim,
                                runtime ? runtime->Radius() : 0.0f);
  // 6.
  SubmitCastServerRpc.Invoke(slot, aim, command.SequenceNumber, round);
  // True means sent, not accepted. The outcome comes back through ReceiveCastPresented or
  // ReceiveCastRejected.
  return true;
}

// ---- Host: intake ----

void NetworkParticipant::ReceiveCast(ClientId sender, std::int32_t slot, const engine::Vec3& aimDirection,
                                     std::uint32_t sequence, std::int32_t round) {
  if (!IsServer()) return DropCall();
  // 1.
  game::ParticipantId bound;
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  // The participant id is derived from the sender and is not part of the call, so a peer has no
  // argument with which to name someone else's wizard.
  if (!TryAuthorizeSender(sender, bound) || !hub) return DropCall();
  // 2., 3.
  if (sequence == 0 || round != hub->CurrentRound()) return DropCall();
  // Zero means no cast has been taken yet, so the first one passes whatever its number; sequence 0
  // was refused above to keep that marker free. After 7 has been taken, another 7 or a late 6 is
  // dropped and 8 passes.
  if (lastServerCastSequence_ != 0 && !NetworkCastPresentationState::IsNewer(sequence, lastServerCastSequence_)) {
    return DropCall();
  }
  // 4. Consumed before the remaining checks: a refused cast cannot be replayed.
  lastServerCastSequence_ = sequence;
  // 5., 6.
  const SpellLoadout* loadout = spellLoadout_.Get();
  // The same two checks the owner made, now against the host's own loadout. The owner's result is
  // not relied on.
  if (!Validator::IsEquippedSlot(loadout, slot)) return DropCall();
  engine::Vec3 aim;
  if (!Validator::TrySanitizeAim(aimDirection, Validator::RequiresExplicitAim(loadout, slot), aim)) return DropCall();
  // 7. The result reaches every participant through the authority's event.
  LocalGameplayAuthority* authority = serverAuthority_.Get();
  if (!authority) return DropCall();
  // Built from the checked values alone: the bound id and the cleaned aim, not the aim as
  // received.
  CastSpellCommand command;
  command.ParticipantId = bound;
  command.SpellSlot = slot;
  command.AimDirection = aim;
  command.SequenceNumber = sequence;
  authority->SubmitCast(command);
}

// ---- Host: cast relay ----

void NetworkParticipant::HandleSpellCastResolved(const SpellCastResult& result) {
  // Results of other participants are skipped, so one cast is relayed by the one participant it
  // belongs to.
  if (!IsServer() || !IsSpawned() || result.ParticipantId != ParticipantId()) return;
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  if (!hub) return;
  const std::int32_t round = hub->CurrentRound();
  if (!result.Accepted) {
    // A host-owned participant (the host's player, a bot) anticipates nothing.
    if (!IsOwner()) NotifySpellCastRejectedOwnerRpc.Invoke(result.SpellSlot, result.SequenceNumber, round);
    return;
  }
  const SpellLoadout* loadout = spellLoadout_.Get();
  // The call carries the slot and not the spell. ReceiveCastPresented looks the spell up in its
  // own loadout, so the loadouts on both sides have to agree.
  const SpellId spell = SlotSpell(loadout, result.SpellSlot);
  const RuntimeSpellState* runtime = loadout ? loadout->GetRuntimeSpellState(result.SpellSlot) : nullptr;
  const ParticipantSpellState* effects = spellState_.Get();
  // Read after the cast has resolved, so for Blink and TimeRewind this is already the arrival
  // point. That is why it serves as the teleport destination below.
  const engine::Vec3 here = GetTransform().Position();
  // 1.
  if (spell == SpellId::TimeRewind || spell == SpellId::Blink) PublishAuthoritativeTeleport(here);
  // 2.
  const float cooldown = runtime ? runtime->Cooldown() : 0.0f;
  // 3.
  engine::Vec3 origin = here;
  // The body has already moved, so the departure point has to come from the executor. For a blink
  // from x = 2 to x = 7, here is 7 and the last blink origin is 2; clients get origin 2 and
  // destination 7. With no recorded blink both ends are the same.
  if (spell == SpellId::Blink) {
    const MovementSpellExecutor* movement = movementSpellExecutor_.Get();
    if (movement && movement->HasLastBlink()) origin = movement->LastBlinkOrigin();
  } else if (spell == SpellId::TimeRewind && effects) {
    origin = effects->LastRewindOrigin();
  }
  // 4.
  engine::Vec3 destination = here;
  // Gravity well and meteor have a centre of their own, which can lie away from the caster. Other
  // spells keep the caster's position as destination.
  if (spell == SpellId::GravityWell && effects) destination = effects->GravityCenter();
  if (spell == SpellId::Meteor && effects) destination = effects->MeteorCenter();
  // The expiry travels as a networked value and not as an argument of the call below.
  if (spell == SpellId::OrvelleShield && effects) networkedShieldExpiry = effects->ShieldExpiresAt();
  // 5., 6.
  const float radius = runtime ? runtime->Radius() : 0.0f;
  const float shockRange = runtime ? runtime->ShockRange() : 0.0f;
  NotifyCastPresentedRpc.Invoke(result.SpellSlot, result.SequenceNumber, round, origin, destination, radius, cooldown,
                                result.AimDirection, shockRange);
}

// ---- Clients: confirmation and rejection ----

void NetworkParticipant::ReceiveCastPresented(std::int32_t slot, std::uint32_t sequence, std::int32_t round,
                                              const engine::Vec3& origin, const engine::Vec3& destination,
                                              float radius, float cooldown, const engine::Vec3& aim,
                                              float shockRange) {
  // The host sent this result itself, so it returns without counting a dropped call.
  if (IsServer()) return;
  // Checked before the cast state is touched, so a malformed call cannot use up the sequence of a
  // waiting anticipation.
  if (!engine::IsFinite(origin) || !engine::IsFinite(destination) || !engine::IsFinite(aim) ||
      !AllFinite({radius, cooldown, shockRange})) {
    return DropCall();
  }
  // 1.
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  // A result of another round is late or early, not malformed, so it is ignored without being
  // counted.
  if (!hub || round != hub->CurrentRound()) return;
  if (castState_.Round() != round) castState_.Reset(round);
  // 2.
  bool anticipated = false;
  // Settles the sequence and reports whether this device had anticipated it. When it returns false
  // nothing below runs, the cooldown included.
  if (!castState_.TryResolve(slot, sequence, round, anticipated)) return;
  // 3.
  if (!IsMatchPlayActive()) {
    // The sequence is already settled by now. A confirmation that arrives outside play shows
    // nothing and starts no cooldown.
    ClearCastPresentation();
    return;
  }
  // 4.
  if (IsOwner() && cooldown > 0.0f) {
    // The received cooldown serves as a yes or no: above 0 the caster is told to start the slot,
    // and it gets the slot without the value.
    if (SpellCaster* caster = spellCaster_.Get()) caster->ApplyAcceptedCooldown(slot);
  }
  PresentConfirmedCast(SlotSpell(spellLoadout_.Get(), slot), anticipated, origin, destination, radius, aim, shockRange);
}

// Works in two passes. The first switch raises cues that the anticipation leaves to the
// confirmation. After it, an anticipated cast gets just its missing part and returns, while any
// other cast gets its full cue from the last switch.
void NetworkParticipant::PresentConfirmedCast(SpellId spell, bool anticipated, const engine::Vec3& origin,
                                              const engine::Vec3& destination, float radius, const engine::Vec3& aim,
                                              float shockRange) {
  engine::Entity* self = &Owner();
  // 5. The later spells' cues, anticipated or not.
  switch (spell) {
    case SpellId::OrvelleShield:
      CombatFeedback::CompetitiveSpell(Cue::ShieldActivated, self, origin, destination);
      break;
    case SpellId::ElectricShock:
      // The end point is worked out here from aim and range: origin x = 1, aim (1, 0, 0) and range
      // 5 end the shock at x = 6.
      CombatFeedback::CompetitiveSpell(Cue::ElectricShockCast, self, origin, origin + aim * shockRange);
      break;
    case SpellId::TimeRewind:
      // Start and completion are raised together, because the host has finished the rewind by the
      // time it sends this call.
      CombatFeedback::CompetitiveSpell(Cue::TimeRewindStarted, self, origin, destination);
      CombatFeedback::CompetitiveSpell(Cue::TimeRewindCompleted, self, origin, destination);
      break;
    case SpellId::GravityWell:
      CombatFeedback::CompetitiveSpell(Cue::GravityWellPlaced, self, origin, destination);
      break;
    default:
      break;
  }
  // 6. What the anticipation did not already show.
  if (anticipated) {
    // Anticipate was given a start, an aim and a radius but no destination, so a blink's arrival
    // has to wait for the host's point. Repulse adds its push stroke.
    if (spell == SpellId::Repulse) {
      if (CombatVFXController* vfx = CombatVFXController::Instance()) {
        vfx->PlayStroke(CombatStroke::Push, origin - engine::Up * RepulsePushDepth, origin,
                        PresentationProfile::SpellColor(SpellId::Repulse), radius, RepulsePushDuration);
      }
    } else if (spell == SpellId::Blink) {
      CombatFeedback::BlinkArrival(destination, self);
    }
    // Returning here keeps the full cast cues below from playing a second time on the caster's
    // device.
    return;
  }
  // 7. Splitter and Meteor are shown by their projectile and the replicated meteor.
  switch (spell) {
    case SpellId::FireOrb:
      CombatFeedback::ForceOrbCast(origin, self);
      break;
    case SpellId::RicochetOrb:
    case SpellId::RiftSwap:
      CombatFeedback::AcceptedProjectileCast(static_cast<std::uint8_t>(spell), origin, self);
      break;
    case SpellId::Repulse:
      CombatFeedback::Repulse(origin, radius, self);
      break;
    case SpellId::Blink:
      CombatFeedback::Blink(origin, destination, self);
      break;
    default:
      break;
  }
}

void NetworkParticipant::ReceiveCastRejected(std::int32_t slot, std::uint32_t sequence, std::int32_t round) {
  if (IsServer() || !IsOwner()) return;
  // No round reset here: a rejection of another round is ignored.
  bool anticipated = false;
  // Without a matching anticipation there is nothing on screen to withdraw.
  if (!castState_.TryResolve(slot, sequence, round, anticipated) || !anticipated) return;
  if (NetworkCastPresentation* presentation = castPresentation_.Get()) presentation->Reject(slot, sequence);
}

// ---- Host: hit relay ----

void NetworkParticipant::HandleSpellHitResolved(const SpellHitResult& result) {
  if (!IsServer() || !IsSpawned() || !result.Accepted) return;
  const game::ParticipantId self = ParticipantId();
  // 1. Both swapped participants re-base their owners.
  if (result.Swapped && (result.SourceParticipantId == self || result.TargetParticipantId == self)) {
    // Runs ahead of the target test below, because the source of a swap has to publish its new
    // position too. Each of the two handles its own body.
    PublishAuthoritativeTeleport(GetTransform().Position());
  }
  // 2.
  if (result.TargetParticipantId != self) return;
  // Past the target test, so one hit gives one call, sent by the participant that was hit. The
  // text id becomes an enum value for the call; shock and repulse go as separate flags because the
  // receiver branches on them.
  const SpellId legacy = SpellIdFromLegacy(result.SpellId);
  NotifyAuthoritativeHitRpc.Invoke(result.HitPosition, result.Direction, result.FinalKnockback,
                                   result.SourceParticipantId.Value, result.Blocked, result.Reflected, result.Swapped,
                                   result.SourcePosition, result.TargetPosition, result.SpellId == "electric_shock",
                                   result.SpellId == "repulse_wave", legacy);
}

void NetworkParticipant::ReceiveAuthoritativeHit(const engine::Vec3& position, const engine::Vec3& direction,
                                                 float magnitude, std::int32_t sourceId, bool blocked, bool reflected,
                                                 bool swapped, const engine::Vec3& sourcePosition,
                                                 const engine::Vec3& targetPosition, bool shock, bool repulse,
                                                 SpellId spell) {
  if (!engine::IsFinite(position) || !engine::IsFinite(direction) || !std::isfinite(magnitude) ||
      !engine::IsFinite(sourcePosition) || !engine::IsFinite(targetPosition)) {
    return DropCall();
  }
  engine::Entity* target = &Owner();
  // The host runs this method too, but the one cue it raises here is ProjectileHit. The others,
  // and the knockback feedback, are for clients.
  const bool client = !IsServer();
  auto knockback = [&] {
    if (auto* feedback = target->Find<KnockbackFeedback>()) feedback->Play(direction, magnitude);
  };
  // The order is a priority: reflected comes before swapped, swapped before blocked, and blocked
  // before the spell's own effect. A hit that is both reflected and blocked shows just the
  // reflection, and none of the first three plays knockback.
  if (reflected) {
    if (client) CombatFeedback::CompetitiveSpell(Cue::PerfectReflection, target, position, position + direction);
  } else if (swapped) {
    if (client) CombatFeedback::CompetitiveSpell(Cue::RiftSwapCompleted, target, sourcePosition, targetPosition);
  } else if (blocked) {
    if (client) CombatFeedback::CompetitiveSpell(Cue::ShieldBlocked, target, position, position);
  } else if (shock) {
    if (client) {
      knockback();
      CombatFeedback::CompetitiveSpell(Cue::ElectricShockHit, target, position, position);
    }
  } else {
    if (client) knockback();
    if (repulse) {
      if (client) CombatFeedback::RepulseHit(target, position);
    } else {
      // The spell byte goes to the hub as sent: its tables answer unknown ids safely.
      engine::Entity* caster = nullptr;
      // The caster is looked up by id among the spawned participants. If it has left, the pointer
      // stays null and the hit is still shown.
      for (NetworkParticipant* other : GetScene().FindAll<NetworkParticipant>(true)) {
        if (other->IsSpawned() && other->ParticipantId().Value == sourceId) {
          caster = &other->Owner();
          break;
        }
      }
      CombatFeedback::ProjectileHit(static_cast<std::uint8_t>(spell), position, direction, target, caster);
    }
  }
}

// ---- Resets ----

void NetworkParticipant::PrepareCastPresentation() {
  // Creates the presentation ahead of the first cast. ForwardCastCommand makes the same lookup, in
  // case a cast comes before this has run.
  if (!IsLocalHuman() || IsServer()) return;
  if (!castPresentation_) castPresentation_ = engine::Ref<NetworkCastPresentation>(&Owner().FindOrAdd<NetworkCastPresentation>());
  castPresentation_->Prepare();
}

void NetworkParticipant::ClearCastPresentation() {
  if (NetworkCastPresentation* presentation = castPresentation_.Get()) presentation->Clear();
}

// ResetPredictionState calls this, so a movement reset also drops casts still waiting for an
// answer. The visuals and the record go together; otherwise a cue could stay up with no sequence
// left to settle it.
void NetworkParticipant::ResetCastAnticipation() {
  ClearCastPresentation();
  castState_.Reset(HubRound());
}

void NetworkParticipant::RefreshCastPresentationAfterFrame() {
  const std::int32_t round = HubRound();
  // Catches a round change even when no cast call arrives to reveal it. After the reset the rounds
  // agree, so the branch runs once per change.
  if (round != castState_.Round()) {
    castState_.Reset(round);
    ClearCastPresentation();
    return;
  }
  NetworkCastPresentation* presentation = castPresentation_.Get();
  // The idle test spares a Clear on every frame spent outside play.
  if (presentation && !presentation->IsIdle() && !IsMatchPlayActive()) presentation->Clear();
}

}  // namespace game
