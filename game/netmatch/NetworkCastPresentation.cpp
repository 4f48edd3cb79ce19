/*
 * Shows a cast at once on the owning client and takes it back if the host refuses it. Anticipate
 * plays the slot's ring, records the cast's sequence for the slot and as the held pose, then
 * raises the feedback cue. Reject uses those records to withdraw just the matching cast, while
 * Clear stops the rings and drops the pose whatever their sequence.
 */
#include "game/netmatch/NetworkCastPresentation.h"

#include <algorithm>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/render/LineRenderer.h"
#include "game/contracts/CombatFeedback.h"
#include "game/presentation/CombatFeedbackController.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/presentation/PooledRingEffect.h"
#include "game/presentation/PresentationProfile.h"
#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellLoadout.h"

namespace game {

namespace {
bool RingsFromTheHand(SpellId spell) {
  switch (spell) {
    case SpellId::GravityWell:
    case SpellId::RicochetOrb:
    case SpellId::RiftSwap:
    case SpellId::Splitter:
    case SpellId::Meteor:
      return true;
    default:
      return false;
  }
}
}  // namespace

PooledRingEffect* NetworkCastPresentation::Flash(int slot) const { return InRange(slot) ? flashes_[slot].Get() : nullptr; }

// Idle needs both no held pose and no playing ring, so a cast whose ring has run out still counts
// as busy until its pose is rejected or cleared.
bool NetworkCastPresentation::IsIdle() const {
  if (poseSlot_ >= 0) return false;
  return std::none_of(flashes_.begin(), flashes_.end(), [](const auto& f) { return f && f->IsPlaying(); });
}

void NetworkCastPresentation::Prepare() {
  for (int slot = 0; slot < SlotCount; ++slot) EnsureFlash(slot);
}

PooledRingEffect& NetworkCastPresentation::EnsureFlash(int slot) {
  if (PooledRingEffect* existing = flashes_[slot].Get()) return *existing;
  engine::Entity& flash = GetScene().CreateEntity(FlashPrefix + std::to_string(slot), &GetTransform());
  flash.GetTransform().SetLocalPosition(engine::Vec3(0.0f));
  flash.FindOrAdd<engine::LineRenderer>();
  auto& ring = flash.Add<PooledRingEffect>();
  const CombatVFXController* effects = CombatVFXController::Instance();
  // Without an effects controller the ring is still made, with a null material, and a later call
  // returns that same ring without initialising it again.
  ring.Initialize(effects ? effects->RingMaterial() : nullptr);
  flashes_[slot] = &ring;
  return ring;
}

SpellId NetworkCastPresentation::SlotSpell(int slot) const {
  const auto* loadout = Find<SpellLoadout>();
  const SpellDefinition* spell = loadout ? loadout->GetSpell(slot) : nullptr;
  return spell ? spell->StableId() : SpellId::None;
}

void NetworkCastPresentation::Anticipate(int slot, std::uint32_t sequence, const engine::Vec3& position,
                                         const engine::Vec3& aim, float radius) {
  if (!InRange(slot)) return;
  PooledRingEffect& ring = EnsureFlash(slot);
  sequences_[slot] = sequence;
  // One pose is shared by the four slots, so the newest cast takes it over and a later rejection
  // of an earlier slot's cast stops that slot's ring alone.
  poseSlot_ = slot;
  poseSequence_ = sequence;
  const SpellId spell = SlotSpell(slot);

  // Spells that match neither branch below keep this flat ring, 0.6 under the presentation
  // position and facing up.
  engine::Vec3 point = position - engine::Up * RingHeight;
  engine::Vec3 normal = engine::Up;
  if (spell == SpellId::FireOrb) {
    point = CombatFeedbackController::ResolveAimedCastOrigin(
        &Owner(), position + engine::Up * RingHeight + aim * FireOrbAimOffset);
    normal = aim;
  } else if (RingsFromTheHand(spell)) {
    point = CombatFeedbackController::ResolveAimedCastOrigin(&Owner(), position - engine::Up * RingHeight);
    normal = aim;
  }
  const bool blink = spell == SpellId::Blink;
  const bool repulse = spell == SpellId::Repulse;
  const float start = blink ? BlinkStartRadius : StartRadius;
  // Blink shrinks from 0.6 to 0.08 and other spells grow from 0.12 to 0.4, except Repulse, which
  // grows to its runtime radius but at least 0.5: a radius of 0.3 ends at 0.5, a radius of 4 at 4.
  const float end = repulse ? std::max(radius, RepulseMinimumEndRadius) : blink ? BlinkEndRadius : EndRadius;
  ring.Play(point, normal, start, end, repulse ? RepulseDuration : Duration, Width,
            PresentationProfile::SpellColor(spell));
  CombatFeedback::AnticipatedCast(static_cast<std::uint8_t>(spell), position, &Owner());
}

void NetworkCastPresentation::Reject(int slot, std::uint32_t sequence) {
  // A late rejection of an older cast must not stop the ring of a newer one in the same slot,
  // hence the exact sequence match.
  if (!InRange(slot) || sequences_[slot] != sequence) return;
  if (PooledRingEffect* ring = flashes_[slot].Get()) ring->Stop();
  if (slot == poseSlot_ && sequence == poseSequence_) {
    poseSlot_ = -1;
    poseSequence_ = 0;
    CancelCastPose();
  }
}

void NetworkCastPresentation::Clear() {
  for (const auto& flash : flashes_) {
    if (PooledRingEffect* ring = flash.Get()) ring->Stop();
  }
  // The slot sequences stay as they were; with no pose slot held, a rejection that arrives after
  // this cannot cancel a later pose from elsewhere.
  poseSlot_ = -1;
  poseSequence_ = 0;
  CancelCastPose();
}

void NetworkCastPresentation::CancelCastPose() {
  if (auto* animation = Owner().FindInChildren<DuelistAnimation>(true)) animation->CancelCast();
}

}  // namespace game
