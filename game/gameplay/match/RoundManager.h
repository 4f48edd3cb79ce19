#pragma once
// Drives an offline match in the offline arena scene: one human (or none) against the bots, all
// participant objects of the scene. It owns the RoundState, runs the round intro, asks the
// authority to resolve the round one physics step after an accepted elimination (so that every
// elimination of that step counts), runs the upgrade phase between rounds, shows the match
// result and restarts the match on request. For the authority it is the match command gate and
// the upgrade selection gate.
//
//   any            --RestartMatch-->                      Resetting, then at once Waiting
//   Waiting        --intro finished-->                    Playing
//   Playing        --elimination, a step later, resolved--> RoundOver
//   RoundOver      --same step, match won-->              MatchOver
//   RoundOver      --upgradeSelectionDelay later-->       UpgradeSelection
//   UpgradeSelection --human's accepted choice / random fallback--> Resetting, then Waiting
//   MatchOver      --HUD rematch-->                       Resetting, then Waiting
//
// Pausing keeps the state: it closes the command gate and switches every participant's actions
// off. Freezing time is the pause menu's part (time scale 0: no physics step runs and every
// timer of the intro, upgrade delay, cooldowns, timed spell effects and meteors holds).
//
// The views (HUD, upgrade panel, touch HUD root) and the arena are optional: without them the
// driver runs headless, and a human without an upgrade panel gets a random upgrade.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/contracts/GameMode.h"
#include "game/contracts/IMatchCommandGate.h"

namespace game {

class IMatchHud;
class IUpgradeSelectionPanel;
class LocalGameplayAuthority;
class SpellLoadout;
class SpellUpgradeDefinition;

class RoundManager : public engine::Component,
                     public IRoundManagerLink,
                     public IMatchCommandGate,
                     public IUpgradeSelectionGate {
 public:
  using Upgrade = std::shared_ptr<const SpellUpgradeDefinition>;
  // An integer in [min, max).
  using RandomRange = std::function<int(int min, int max)>;

  static constexpr const char* InitialRoundResult = "ROUND COMPLETE";
  static constexpr const char* MainMenuScene = "MainMenu";

  // ---- Configured (scene build, ConfigureParticipants, ConfigureMatchFlow) ------------------
  float upgradeSelectionDelay = 2.0f;
  float initialCountdownStepDuration = 0.72f;
  float roundIntroDuration = 0.75f;
  float fightMessageDuration = 0.55f;
  int roundWinsToWinMatch = 5;  // read as at least 1
  // Every participant in a fixed order; scores and spawn points follow it.
  std::vector<engine::Ref<PlayerElimination>> participants;
  engine::Ref<PlayerElimination> humanParticipant;
  // Found on this object, or added, when unset.
  engine::Ref<LocalGameplayAuthority> gameplayAuthority;
  std::vector<Upgrade> upgradePool;
  engine::Ref<IUpgradeSelectionPanel> upgradeSelectionController;
  engine::Ref<IMatchHud> matchHudController;
  // The touch HUD root, shown only while a round is on.
  engine::Ref<engine::Entity> mobileGameplayHud;
  // The random source of the driver's upgrade picks and offers; empty uses the world's.
  RandomRange random;

  void OnWake() override;
  void OnStart() override;
  void OnDestroyed() override;

  // ---- Read access ---------------------------------------------------------------------------
  RoundState State() const { return state_; }
  int RoundWinsToWinMatch() const { return roundWinsToWinMatch < 1 ? 1 : roundWinsToWinMatch; }
  bool IsPaused() const { return isPaused_; }
  LocalGameplayAuthority* GameplayAuthority() const { return gameplayAuthority.Get(); }
  PlayerElimination* HumanParticipant() const { return humanParticipant.Get(); }
  // The authority's round, 1 without an authority.
  std::int32_t CurrentRound() const;
  // The upgrade panel's title: the last round's result.
  const std::string& LastRoundResult() const { return lastRoundResult_; }
  // The scores as last read from the authority, in list order.
  const std::vector<int>& RoundWins() const { return roundWins_; }
  // Raised after every change of State (after the change).
  engine::Event<RoundState>& StateChanged() { return stateChanged_; }

  // ---- Gates ----------------------------------------------------------------------------------
  // Playing and not paused.
  bool CanAcceptGameplayCommands() const override;
  void NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult& result) override;
  bool CanAcceptUpgradeChoices() const override { return state_ == RoundState::UpgradeSelection; }

  // ---- Set-up ---------------------------------------------------------------------------------
  // Replaces the list (non-null participants, each once, in order), binds every participant to
  // this driver, sizes the scores and configures the authority again.
  void ConfigureParticipants(const std::vector<engine::Ref<PlayerElimination>>& newParticipants);
  void ConfigureMatchFlow(engine::Ref<PlayerElimination> human, std::vector<Upgrade> pool,
                          engine::Ref<IUpgradeSelectionPanel> upgradePanel, engine::Ref<IMatchHud> matchHud,
                          engine::Ref<engine::Entity> touchHudRoot, int winsToWinMatch);
  // A participant that wakes with this driver set joins the list when not yet in it (the
  // authority learns of it at the next set-up: start or restart).
  void RegisterParticipant(PlayerElimination& participant) override;

  // ---- Queries ----------------------------------------------------------------------------------
  // The authority's score for the participant, 0 without an authority.
  int GetRoundWins(const PlayerElimination* participant) const;
  // The nearest listed participant other than the requester that is still in the round (3-D
  // distance; the earlier in the list on a tie); none without a requester or when nobody is.
  PlayerElimination* GetNearestActiveOpponent(const PlayerElimination* requester) const;

  // ---- Commands -------------------------------------------------------------------------------
  // Submits an elimination of the participant at its position; the result is not used.
  void RequestElimination(PlayerElimination& participant) override;
  void RestartMatch();
  // Stores the flag; pausing switches every participant's actions off, unpausing in Playing
  // switches them on for those still in the round. The time scale is the pause menu's.
  void SetPaused(bool paused);
  // Loads the main menu (time scale back to 1 first, the way every scene change leaves it).
  static void ReturnToMainMenu();

  // The driver's random pick for a loadout: uniform among the pool's upgrades whose target slot
  // holds a spell; none without a loadout or pool.
  Upgrade PickRandomUpgrade(const SpellLoadout* loadout) const;

 private:
  struct SpawnState {
    engine::Ref<PlayerElimination> participant;
    engine::Vec3 position{0.0f};
    engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };

  void SetState(RoundState state);
  void EnsureAuthority();
  void AssignLoadouts();
  void CaptureSpawnStates();
  void SizeScores();
  void RefreshScores();
  void ResetRound(bool isInitialMatch);
  void RespawnParticipants();
  void SetAllActions(bool enabled, bool onlyActive);
  void SetTouchHudVisible(bool visible);
  void StopSequences();
  void HookHud();
  void UnhookHud();
  void EnterUpgradePhase();
  void OfferHumanUpgrade();
  void ApplyChosenUpgrade(PlayerElimination& participant, const Upgrade& upgrade);
  void HandleHumanUpgradeSelected(const UpgradeAppliedResult& result);
  void BeginNextRound();
  void EndRound(const RoundResolvedResult& result);
  void PlayVictory(PlayerElimination& winner);
  PlayerElimination* FindParticipant(ParticipantId id) const;
  int IndexOf(const PlayerElimination* participant) const;
  RandomRange Random() const;

  engine::Sequence RoundIntro(bool isInitialMatch);
  engine::Sequence RoundResolution();
  engine::Sequence UpgradeTransition();

  std::vector<SpawnState> spawnStates_;
  std::array<Upgrade, 3> humanChoices_{};
  std::vector<int> roundWins_;
  engine::SequenceId resolutionSequence_ = 0;
  engine::SequenceId upgradeTransitionSequence_ = 0;
  engine::SequenceId introSequence_ = 0;
  std::string lastRoundResult_ = InitialRoundResult;
  bool isPaused_ = false;
  bool authorityInitialized_ = false;
  RoundState state_ = RoundState::Waiting;
  engine::Event<RoundState> stateChanged_;
  engine::Ref<IMatchHud> hookedHud_;
  engine::EventToken rematchToken_ = 0;
  engine::EventToken mainMenuToken_ = 0;
};

}  // namespace game
