// Eliminations, rounds and upgrades.
#include <cctype>

#include "engine/core/Entity.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/authority/RewindHistory.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace game {
namespace {

// An empty string counts as blank too, because the loop finds nothing to refuse. The loop variable
// is unsigned because std::isspace has undefined behaviour for negative character values.
bool IsBlank(const std::string& text) {
  for (unsigned char c : text) {
    if (!std::isspace(c)) return false;
  }
  return true;
}

}  // namespace

// Runs the checks first, then clears the participant's state, then reports. A rejection goes back
// to the caller alone: no event is raised and no component is touched.
ParticipantEliminatedResult LocalGameplayAuthority::SubmitElimination(const EliminationRequest& request) {
  const ParticipantId id = request.ParticipantId;
  auto reject = [&](GameplayRejectionReason reason) {
    return ParticipantEliminatedResult{false, reason, id, request.Position};
  };
  ParticipantRuntime* entry = FindEntry(id);
  if (!entry) return reject(GameplayRejectionReason::UnknownParticipant);
  if (!GateOpen()) return reject(GameplayRejectionReason::InvalidPhase);
  // A false return ends the call here, so a repeated request can't run the cleanup or raise the
  // events below a second time.
  if (!matchState_.TryEliminate(id)) return reject(GameplayRejectionReason::Duplicate);

  // Mode and health are passed back as they were; only the Void exposure flag changes.
  if (auto* health = entry->Health.Get()) health->SetState(health->Mode(), health->CurrentHealth(), false);
  entry->VoidTime = 0.0f;
  if (auto* state = entry->SpellState.Get()) state->Clear();
  // An empty history makes RewindHistory::TryFind refuse, so samples from before the elimination
  // can't serve a later rewind.
  if (entry->History) entry->History->Clear();
  if (auto* elimination = entry->Elimination.Get()) elimination->ApplyAuthoritativeElimination();

  const ParticipantEliminatedResult result{true, GameplayRejectionReason::None, id, request.Position};
  // Raised after the cleanup, so subscribers see the participant's final state. The match gate
  // hears of it after them.
  participantEliminated_.Invoke(result);
  if (auto* gate = matchGate_.Get()) gate->NotifyAuthoritativeParticipantEliminated(result);
  return result;
}

// Passes on the tie-break winner that TickSurvival stored, but only while the arena is fully
// collapsed and the winner belongs to the current round. A winner stored in round 2 is ignored in
// round 3.
RoundResolvedResult LocalGameplayAuthority::TryResolveRound(std::int32_t winsToResolveMatch) {
  std::optional<ParticipantId> voidWinner;
  const OrvelleCollapseController* arena = arena_.Get();
  if (arena && arena->FullyCollapsed() && finalVoidRound_ == matchState_.CurrentRound() && finalVoidWinner_.IsValid()) {
    voidWinner = finalVoidWinner_;
  }
  const RoundResolvedResult result = matchState_.TryResolveRound(winsToResolveMatch, voidWinner);
  if (result.Resolved) roundResolved_.Invoke(result);
  return result;
}

// Does what BeginNextRound does and also resets the runtime state of each loadout, which a mere
// change of round leaves alone.
void LocalGameplayAuthority::ResetMatch() {
  matchState_.ResetMatch();
  ClearTransientAuthorityState();
  for (ParticipantId id : RegisteredIds()) {
    ParticipantRuntime* entry = FindEntry(id);
    // Resetting an earlier participant can run a health handler that changes the registry, so an
    // id may have lost its entry by now.
    if (!entry) continue;
    if (auto* loadout = entry->Loadout.Get()) loadout->ResetRuntimeStates();
    ResetBodyForRound(id);
  }
}

void LocalGameplayAuthority::BeginNextRound() {
  matchState_.BeginNextRound();
  ClearTransientAuthorityState();
  for (ParticipantId id : RegisteredIds()) ResetBodyForRound(id);
}

void LocalGameplayAuthority::ResetBodyForRound(ParticipantId id) {
  // Each step looks the entry up again: a health handler may change the registry.
  if (ParticipantRuntime* entry = FindEntry(id)) {
    entry->VoidTime = 0.0f;
    // Impact and Void time are cleared before the health reset, so handlers run by that reset
    // already find them cleared.
    if (auto* impact = entry->Impact.Get()) impact->ResetAuthoritativeImpact();
  }
  if (ParticipantRuntime* entry = FindEntry(id)) {
    if (auto* health = entry->Health.Get()) health->ResetForRound(rules_->Mode());
  }
}

// Replaces the participant's earlier offer as a whole. A null list stores an empty offer, which
// SubmitUpgradeChoice answers with InvalidUpgrade.
void LocalGameplayAuthority::OfferUpgrades(ParticipantId id,
                                           const std::vector<std::shared_ptr<const SpellUpgradeDefinition>>* upgrades) {
  std::unordered_map<std::string, std::shared_ptr<const SpellUpgradeDefinition>> offer;
  if (upgrades) {
    for (const auto& upgrade : *upgrades) {
      if (!upgrade || IsBlank(upgrade->UpgradeId())) continue;
      // When two upgrades share an id, the later one in the list wins.
      offer[upgrade->UpgradeId()] = upgrade;
    }
  }
  offeredUpgrades_[id] = std::move(offer);
}

// Raises upgradeApplied_ on rejection as well as on success, unlike SubmitElimination. A rejected
// result keeps the initial -1 and 0.
UpgradeAppliedResult LocalGameplayAuthority::SubmitUpgradeChoice(const UpgradeChoiceCommand& command) {
  const ParticipantId id = command.ParticipantId;
  UpgradeAppliedResult result{false, GameplayRejectionReason::None, id, command.UpgradeId, -1, 0};
  auto reject = [&](GameplayRejectionReason reason) {
    result.RejectionReason = reason;
    upgradeApplied_.Invoke(result);
    return result;
  };
  ParticipantRuntime* entry = FindEntry(id);
  if (!entry) return reject(GameplayRejectionReason::UnknownParticipant);
  // The cast gives null both when there is no gate and when the gate lacks this interface; either
  // way the choice is refused as InvalidPhase.
  const auto* upgradeGate = dynamic_cast<const IUpgradeSelectionGate*>(matchGate_.Get());
  if (!upgradeGate || !upgradeGate->CanAcceptUpgradeChoices()) return reject(GameplayRejectionReason::InvalidPhase);
  if (IsBlank(command.UpgradeId)) return reject(GameplayRejectionReason::InvalidUpgrade);
  auto offerIt = offeredUpgrades_.find(id);
  if (offerIt == offeredUpgrades_.end()) return reject(GameplayRejectionReason::InvalidUpgrade);
  auto upgradeIt = offerIt->second.find(command.UpgradeId);
  if (upgradeIt == offerIt->second.end()) return reject(GameplayRejectionReason::InvalidUpgrade);
  SpellLoadout* loadout = entry->Loadout.Get();
  // This copy of the pointer keeps the definition alive after the offer is erased, since the slot
  // is resolved from it afterwards.
  const std::shared_ptr<const SpellUpgradeDefinition> upgrade = upgradeIt->second;
  if (!loadout || !loadout->ApplyAuthorizedUpgrade(*upgrade)) return reject(GameplayRejectionReason::InvalidUpgrade);

  // One offer pays for one upgrade: the other options go with it. A choice the loadout refuses
  // returns earlier and leaves the offer open.
  offeredUpgrades_.erase(offerIt);
  const int slot = loadout->ResolveUpgradeSlot(*upgrade);
  result.Accepted = true;
  result.SpellSlot = slot;
  result.NewLevel = loadout->SlotLevel(slot);
  upgradeApplied_.Invoke(result);
  return result;
}

}  // namespace game
