// The upgrade phase between rounds: bots get one upgrade each at once, the human picks from
// three on the upgrade panel (or gets a random one without the means to choose).
#include "engine/core/Entity.h"
#include "game/gameplay/bots/BotUpgradeSelector.h"
#include "game/gameplay/match/IUpgradeSelectionPanel.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/contracts/CombatFeedback.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"
#include "game/spells/UpgradeOfferGenerator.h"

namespace game {

engine::Sequence RoundManager::UpgradeTransition() {
  co_await engine::Seconds{upgradeSelectionDelay};
  // Cleared first, because EnterUpgradePhase can run straight on into the next round, and EndRound
  // starts a new transition only when the id is 0.
  upgradeTransitionSequence_ = 0;
  EnterUpgradePhase();
}

void RoundManager::EnterUpgradePhase() {
  // Must come before any choice is submitted: CanAcceptUpgradeChoices is true only in this state.
  SetState(RoundState::UpgradeSelection);
  SetTouchHudVisible(false);
  PlayerElimination* human = humanParticipant.Get();
  for (const auto& ref : participants) {
    PlayerElimination* p = ref.Get();
    if (!p || p == human) continue;
    const SpellLoadout* loadout = p->Find<SpellLoadout>();
    auto* selector = p->Find<BotUpgradeSelector>();
    ApplyChosenUpgrade(*p, selector ? selector->ChooseUpgrade(upgradePool, loadout) : PickRandomUpgrade(loadout));
  }
  // Comes after the bots, since it may begin the next round before it returns.
  OfferHumanUpgrade();
}

void RoundManager::OfferHumanUpgrade() {
  PlayerElimination* human = humanParticipant.Get();
  SpellLoadout* loadout = human ? human->Find<SpellLoadout>() : nullptr;
  ParticipantCommandSource* source = human ? human->Find<ParticipantCommandSource>() : nullptr;
  IUpgradeSelectionPanel* panel = upgradeSelectionController.Get();
  // The checks run left to right, so the choices are built only when the human has a loadout, a
  // command source and a panel.
  const bool canChoose = loadout && source && panel &&
                         UpgradeOfferGenerator::TryBuildThreeChoices(upgradePool, loadout, humanChoices_, Random());
  // Without a real choice the phase ends within this call. With no human at all, the next round
  // simply begins.
  if (!canChoose) {
    if (human) ApplyChosenUpgrade(*human, PickRandomUpgrade(loadout));
    BeginNextRound();
    return;
  }
  // The offer is made before the panel opens, because the panel submits the choice itself.
  if (auto* authority = gameplayAuthority.Get()) {
    const std::vector<Upgrade> offer(humanChoices_.begin(), humanChoices_.end());
    authority->OfferUpgrades(source->GetParticipantId(), &offer);
  }
  engine::Ref<RoundManager> self(this);
  panel->ShowChoices(*source, *loadout, humanChoices_, lastRoundResult_, [self](const UpgradeAppliedResult& result) {
    if (RoundManager* manager = self.Get()) manager->HandleHumanUpgradeSelected(result);
  });
}

void RoundManager::HandleHumanUpgradeSelected(const UpgradeAppliedResult& result) {
  // Drops a callback that arrives after a restart, and a second accepted one, since the first has
  // already left UpgradeSelection.
  if (state_ != RoundState::UpgradeSelection || !result.Accepted) return;
  BeginNextRound();
  CombatFeedback::UpgradeSelected();
}

void RoundManager::BeginNextRound() {
  // ResetRound reads the current round for the arena and the intro text, so the authority has to
  // move on first.
  if (auto* authority = gameplayAuthority.Get()) authority->BeginNextRound();
  ResetRound(false);
}

void RoundManager::ApplyChosenUpgrade(PlayerElimination& participant, const Upgrade& upgrade) {
  auto* source = participant.Find<ParticipantCommandSource>();
  if (!source || !upgrade) return;
  if (auto* authority = gameplayAuthority.Get()) {
    // The picked upgrade is offered as the only choice and then submitted through the
    // participant's command source, the way a choice from the panel is.
    const std::vector<Upgrade> offer{upgrade};
    authority->OfferUpgrades(source->GetParticipantId(), &offer);
  }
  source->SubmitUpgradeChoice(upgrade->UpgradeId());
}

RoundManager::Upgrade RoundManager::PickRandomUpgrade(const SpellLoadout* loadout) const {
  return BotUpgradeSelector::PickUniform(upgradePool, loadout, Random());
}

}  // namespace game
