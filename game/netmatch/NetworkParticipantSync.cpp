// The host's per-step publication and round-state writes, and the loadout and upgrade sync.
#include <algorithm>
#include <cctype>

#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkUpgradeOffer.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"
#include "netcode/NetworkTransform.h"

namespace game {

namespace {
// Empty text counts as blank, since all_of holds for an empty range. The cast matters because
// isspace is undefined for negative char values.
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// A missing choice is published as a default Text64 instead of being dereferenced.
netcode::Text64 UpgradeText(const NetworkUpgradeOffer::Upgrade& upgrade) {
  return upgrade ? netcode::Text64::From(upgrade->UpgradeId()) : netcode::Text64{};
}
}  // namespace

// ---- Host physics step ----

void NetworkParticipant::OnPhysicsStep() {
  if (!IsServer() || !IsSpawned()) return;
  // Publishing comes first, so the values sent are those held before this step's movement runs.
  PublishHostStep();
  ServerMovementStep();
}

void NetworkParticipant::PublishHostStep() {
  // Unchanged writes send nothing, so publishing every step costs only the compares.
  if (const ParticipantSpellState* state = spellState_.Get()) {
    networkedShieldExpiry = state->ShieldExpiresAt();
    networkedReflectionExpiry = state->ReflectionExpiresAt();
    const engine::Vec3 g = state->GravityCenter();
    // Centre and radius travel as one value and cannot arrive apart. The expiry is separate, so
    // the client handler for either one reads both again.
    networkedGravity = glm::vec4(g.x, g.y, g.z, state->GravityRadius());
    networkedGravityExpiry = state->GravityExpiresAt();
    const engine::Vec3 m = state->MeteorCenter();
    networkedMeteor = glm::vec4(m.x, m.y, m.z, state->MeteorRadius());
    networkedMeteorImpactAt = state->MeteorImpactsAt();
  }
  if (const ParticipantHealth* health = health_.Get()) {
    // The second component is a flag that HandleSurvivalChanged reads as exposed when above zero:
    // 40 health in the void is sent as (40, 1).
    networkedSurvival = engine::Vec2(health->CurrentHealth(), health->VoidExposed() ? 1.0f : 0.0f);
  }
}

void NetworkParticipant::ServerSyncImpact(float currentImpact) {
  if (!IsServer()) return;
  networkedImpact = currentImpact;
}

void NetworkParticipant::ServerSyncElimination(bool eliminated) {
  if (!IsServer()) return;
  networkedEliminated = eliminated;
  // The rest applies to elimination only. Clearing the flag does not restore movement or input
  // here; the round reset and the input gate deal with those.
  if (!eliminated) return;
  move_.serverRemoteInputActive = false;
  // The new epoch makes movement inputs sent before the elimination stale, so none of them can
  // undo the stop submitted next.
  ++serverMovementEpoch_;
  SubmitServerStop(GetTransform().Forward());
  if (IsOwner() && !IsBot()) SetLocalInputEnabled(false);
}

// Brings the host's components back to their round start first, then writes the replicated values
// directly, so that clients need not wait for the next PublishHostStep. The pose goes out last,
// once the epoch and the sequences have been renewed.
void NetworkParticipant::ServerResetRoundState(const engine::Vec3& position, const engine::Quat& rotation) {
  if (!IsServer()) return;
  if (PlayerElimination* elimination = elimination_.Get()) elimination->RespawnAt(position, rotation);
  if (PlayerImpact* impact = impact_.Get()) impact->ResetAuthoritativeImpact();
  if (ParticipantHealth* health = health_.Get()) health->ResetForRound(AuthorityMode());
  networkedShieldExpiry = 0.0;
  if (ParticipantSpellState* state = spellState_.Get()) state->Clear();
  networkedSurvival = engine::Vec2(100.0f, 0.0f);
  networkedImpact = 0.0f;
  networkedEliminated = false;
  // Restarted together with the command source's sequences below, so both sides of the numbering
  // begin the round afresh.
  lastServerCastSequence_ = 0;
  ResetServerMovementIntake();
  // This has to precede the RPC at the end, which carries the new epoch to a remote owner along
  // with the pose.
  ++serverMovementEpoch_;
  if (ParticipantCommandSource* source = commandSource_.Get()) source->ResetNetworkCommandSequences();
  if (SpellCaster* caster = spellCaster_.Get()) caster->ResetCooldowns();
  // The stored flag is applied again after the respawn, so a participant sitting out the round
  // stays without solid colliders and with a kinematic body.
  ApplyRoundPresence(networkedActiveInRound.Value());
  if (netcode::NetworkTransform* sync = networkTransform_.Get()) sync->Teleport(position, rotation, engine::Vec3(1.0f));
  if (!IsOwner()) ResetPredictionOwnerRpc.Invoke(position, rotation, serverMovementEpoch_);
}

// ---- Loadout ----

bool NetworkParticipant::CanSelectLoadout() const {
  return IsSpawned() && IsOwner() && !IsBot() && HubPhaseIs(RoundState::Waiting) && !loadoutLocked.Value();
}

// Changes nothing locally. On a client the accepted choice takes effect when networkedLoadout
// changes and HandleLoadoutChanged runs.
bool NetworkParticipant::RequestLoadout(const PlayerLoadout& choices) {
  if (!CanSelectLoadout()) return false;
  const auto ids = choices.ToBytes();
  return SubmitLoadoutServerRpc.Invoke(ParticipantId().Value, std::vector<std::uint8_t>(ids.begin(), ids.end()));
}

void NetworkParticipant::ServerLockLoadout() {
  if (!IsServer()) return;
  // The component's lock covers the host's own copy, while the replicated flag closes
  // CanSelectLoadout on the owner's device.
  if (SpellLoadout* loadout = spellLoadout_.Get()) loadout->LockSelection();
  loadoutLocked = true;
}

void NetworkParticipant::HandleLoadoutChanged(const PlayerLoadout&, const PlayerLoadout& current) {
  if (IsServer()) return;
  const auto catalog = SpellCatalog::Load();
  SpellLoadout* loadout = spellLoadout_.Get();
  if (!catalog || !loadout) return;
  PlayerLoadout valid;
  const auto secondaries = current.CopySecondaries();
  // Choices that do not validate for the hub's mode leave the present loadout and its upgrades
  // untouched.
  if (!catalog->TryValidate(secondaries, HubMode(), valid)) return;
  loadout->ApplyReplicatedChoices(valid, *catalog);
  // The upgrades belong to the runtime spell states, so they are replayed onto the newly applied
  // choices.
  RebuildReplicatedRuntimeSpellState();
  ClearCastPresentation();
}

// ---- Upgrades ----

NetworkParticipant::Upgrade NetworkParticipant::FindUpgrade(std::string_view upgradeId) const {
  // A blank id is rejected before the search, so it cannot match a catalogue entry whose own id is
  // blank.
  if (upgradeId.empty() || IsBlank(upgradeId)) return nullptr;
  for (const Upgrade& upgrade : upgradeCatalog_) {
    if (upgrade && upgrade->UpgradeId() == upgradeId) return upgrade;
  }
  return nullptr;
}

// Starts from fresh states and replays the whole replicated list in order, so repeated calls do
// not stack levels. When a third upgrade joins two earlier ones, three are applied, not five. Ids
// the local catalogue does not know are skipped, and cooldowns restart as well.
void NetworkParticipant::RebuildReplicatedRuntimeSpellState() {
  if (!spellLoadout_) spellLoadout_ = Owner().FindRef<SpellLoadout>();
  SpellLoadout* loadout = spellLoadout_.Get();
  if (!loadout) return;
  loadout->ResetRuntimeStates();
  for (const netcode::Text64& id : appliedUpgradeIds.Items()) {
    if (const Upgrade upgrade = FindUpgrade(id.View())) loadout->ApplyAuthorizedUpgrade(upgrade.get());
  }
  if (SpellCaster* caster = spellCaster_.Get()) caster->ResetCooldowns();
}

void NetworkParticipant::HandleAppliedUpgradeListChanged() {
  if (IsServer()) return;
  RebuildReplicatedRuntimeSpellState();
}

void NetworkParticipant::ServerPublishUpgradeOffer(const NetworkUpgradeOffer* offer) {
  if (!IsServer() || !offer || offer->ParticipantId() != ParticipantId()) return;
  // The id goes last: an owner that sees a positive id sees its choices too.
  networkedUpgradeOfferId = 0;
  networkedUpgradeChoice0 = UpgradeText(offer->GetChoice(0));
  networkedUpgradeChoice1 = UpgradeText(offer->GetChoice(1));
  networkedUpgradeChoice2 = UpgradeText(offer->GetChoice(2));
  networkedUpgradeOfferRound = offer->Round();
  // A new offer needs a new answer: ForwardUpgradeChoice refuses to send while this flag is still
  // set.
  networkedHasChosenUpgrade = false;
  networkedUpgradeOfferId = offer->OfferId();
}

void NetworkParticipant::ServerClearUpgradeOffer(bool clearReadiness) {
  if (!IsServer()) return;
  // Zero withdraws the offer at once, because readers require a positive id; the fields after it
  // can then be emptied in any order.
  networkedUpgradeOfferId = 0;
  networkedUpgradeOfferRound = 0;
  networkedUpgradeChoice0 = netcode::Text64{};
  networkedUpgradeChoice1 = netcode::Text64{};
  networkedUpgradeChoice2 = netcode::Text64{};
  // Passing false removes the offer but keeps the record that this participant has already chosen.
  if (clearReadiness) networkedHasChosenUpgrade = false;
}

// Records and announces an upgrade; it does not apply it to the host's loadout. An id that Text64
// refuses is neither listed nor marked as chosen.
void NetworkParticipant::ServerRecordAppliedUpgrade(const SpellUpgradeDefinition* upgrade) {
  if (!IsServer() || !upgrade || IsBlank(upgrade->UpgradeId())) return;
  netcode::Text64 id;
  if (!id.TryAssign(upgrade->UpgradeId())) return;
  // The list change is what makes clients rebuild their spell states, through
  // HandleAppliedUpgradeListChanged.
  appliedUpgradeIds.Add(id);
  networkedHasChosenUpgrade = true;
  if (IsBot()) return;
  if (!IsOwner()) {
    const SpellLoadout* loadout = spellLoadout_.Get();
    // A remote owner is told the slot, or -1 when the host has no loadout component to resolve it.
    NotifyUpgradeAppliedOwnerRpc.Invoke(loadout ? loadout->ResolveUpgradeSlot(upgrade) : -1);
  } else {
    CombatFeedback::UpgradeSelected();
  }
}

void NetworkParticipant::ServerResetMatchProgression() {
  if (!IsServer()) return;
  appliedUpgradeIds.Clear();
  ServerClearUpgradeOffer(true);
  localUpgradeSequence_ = 0;
}

// Both numbers are written even when the result is false, so callers must go by the result. The
// destination needs room for three entries, and one id unknown to the local catalogue fails the
// whole offer although the other entries may already be filled.
bool NetworkParticipant::TryGetCurrentUpgradeOffer(std::span<Upgrade> destination, std::int32_t& offerId,
                                                   std::int32_t& round) const {
  offerId = networkedUpgradeOfferId.Value();
  round = networkedUpgradeOfferRound.Value();
  if (destination.size() < 3 || !IsOwner() || offerId <= 0) return false;
  destination[0] = FindUpgrade(networkedUpgradeChoice0.Value().View());
  destination[1] = FindUpgrade(networkedUpgradeChoice1.Value().View());
  destination[2] = FindUpgrade(networkedUpgradeChoice2.Value().View());
  return destination[0] && destination[1] && destination[2];
}

bool NetworkParticipant::ForwardUpgradeChoice(std::int32_t offerId, std::int32_t choiceIndex) {
  if (!IsSpawned() || !IsOwner() || !HubPhaseIs(RoundState::UpgradeSelection)) return false;
  if (choiceIndex < 0 || choiceIndex > 2 || offerId <= 0 || networkedHasChosenUpgrade.Value()) return false;
  // Only requests that pass the checks above use up a sequence number. The true result means the
  // choice was sent, not that the host accepted it.
  ++localUpgradeSequence_;
  SubmitUpgradeChoiceServerRpc.Invoke(ParticipantId().Value, offerId, choiceIndex, localUpgradeSequence_);
  return true;
}

bool NetworkParticipant::RequestRematch() {
  if (!IsSpawned() || !IsOwner() || !HubPhaseIs(RoundState::MatchOver)) return false;
  return RequestRematchServerRpc.Invoke();
}

std::int32_t NetworkParticipant::GetSpellLevel(int slotIndex) const {
  const SpellLoadout* loadout = spellLoadout_.Get();
  const RuntimeSpellState* state = loadout ? loadout->GetRuntimeSpellState(slotIndex) : nullptr;
  // A missing loadout or an unknown slot reads as level 1, so callers cannot tell it from a spell
  // without upgrades.
  return state ? state->Level() : 1;
}

}  // namespace game
