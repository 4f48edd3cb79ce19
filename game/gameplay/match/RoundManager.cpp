// Set-up, gates, queries and the round flow (intro, resolution, reset).
#include "game/gameplay/match/RoundManager.h"

#include <algorithm>
#include <limits>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/match/IDuelistVictory.h"
#include "game/gameplay/match/IInputModeSwitch.h"
#include "game/gameplay/match/IMatchHud.h"
#include "game/gameplay/match/IUpgradeSelectionPanel.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/shell/SceneNavigator.h"
#include "game/spells/LoadoutPreference.h"
#include "game/spells/Projectile.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"

namespace game {
namespace {

// Switched on by RestartMatch and handed back to the system setting by EndRound once the match is
// won.
void SetScreenNeverSleeps(bool neverSleep) {
  engine::Screen::Current().SetSleepTimeout(neverSleep ? engine::SleepTimeout::NeverSleep
                                                       : engine::SleepTimeout::SystemSetting);
}

}  // namespace

void RoundManager::OnWake() {
  if (roundWinsToWinMatch < 1) roundWinsToWinMatch = 1;
  for (auto& participant : participants) {
    if (auto* p = participant.Get()) p->Configure(engine::MakeRef<IRoundManagerLink>(this));
  }
  EnsureAuthority();
}

// Loadouts and spawn states have to be in place before RestartMatch, because its ResetRound
// respawns everyone from spawnStates_ and starts the intro at once.
void RoundManager::OnStart() {
  EnsureAuthority();
  AssignLoadouts();
  CaptureSpawnStates();
  SizeScores();
  HookHud();
  if (auto* panel = upgradeSelectionController.Get()) panel->Hide();
  RestartMatch();
}

void RoundManager::OnDestroyed() { UnhookHud(); }

// Stores the value first, so a listener that reads State() sees the new one. The event is raised
// on each call, without a check for an unchanged state.
void RoundManager::SetState(RoundState state) {
  state_ = state;
  stateChanged_.Invoke(state);
}

// ---- Authority set-up and loadouts --------------------------------------------------------------

void RoundManager::EnsureAuthority() {
  // ConfigureParticipants and RegisterParticipant clear this flag, which makes the next call hand
  // the changed list to the authority. Otherwise repeated calls cost nothing.
  if (authorityInitialized_) return;
  if (!gameplayAuthority) gameplayAuthority = Find<LocalGameplayAuthority>();
  if (!gameplayAuthority) gameplayAuthority = &Owner().Add<LocalGameplayAuthority>();
  gameplayAuthority->Configure(engine::MakeRef<IMatchCommandGate>(this), participants);
  authorityInitialized_ = true;
}

// Needs the authority first, since the game mode that selects the loadouts comes from its rules.
// Without a catalog or an authority the loadouts stay as they are.
void RoundManager::AssignLoadouts() {
  const std::shared_ptr<const SpellCatalog> catalog = SpellCatalog::Load();
  LocalGameplayAuthority* authority = gameplayAuthority.Get();
  if (!catalog || !authority) return;
  const GameMode mode = authority->Rules().Mode();
  for (const auto& ref : participants) {
    PlayerElimination* participant = ref.Get();
    SpellLoadout* loadout = participant ? participant->Find<SpellLoadout>() : nullptr;
    if (!loadout) continue;
    // The human plays the stored preference; everyone else the mode's default loadout.
    const PlayerLoadout choice = participant == humanParticipant.Get() ? LoadoutPreference::Load(*catalog, mode)
                                                                       : catalog->DefaultLoadout(mode);
    // The result of TryAssign is not read: the selection is locked either way.
    loadout->TryAssign(choice, catalog.get(), mode);
    loadout->LockSelection();
  }
}

// Each entry keeps its own reference because empty ones are left out and the indices can differ
// from the list. With participants {A, null, B}, B is entry 1 here but IndexOf(B) is 2.
void RoundManager::CaptureSpawnStates() {
  spawnStates_.clear();
  for (const auto& ref : participants) {
    if (PlayerElimination* p = ref.Get()) {
      spawnStates_.push_back({ref, p->GetTransform().Position(), p->GetTransform().Rotation()});
    }
  }
}

void RoundManager::ConfigureParticipants(const std::vector<engine::Ref<PlayerElimination>>& newParticipants) {
  participants.clear();
  for (const auto& ref : newParticipants) {
    PlayerElimination* p = ref.Get();
    // IndexOf searches the list being built, so the first occurrence wins: {A, null, B, A} becomes
    // {A, B}.
    if (!p || IndexOf(p) >= 0) continue;
    participants.push_back(ref);
    p->Configure(engine::MakeRef<IRoundManagerLink>(this));
  }
  roundWins_.assign(participants.size(), 0);
  // Without clearing the flag EnsureAuthority would return early and the authority would keep the
  // former list.
  authorityInitialized_ = false;
  EnsureAuthority();
}

// Only stores the values. Call it before OnStart, which reads the human for the loadouts and
// subscribes to the HUD's buttons.
void RoundManager::ConfigureMatchFlow(engine::Ref<PlayerElimination> human, std::vector<Upgrade> pool,
                                      engine::Ref<IUpgradeSelectionPanel> upgradePanel,
                                      engine::Ref<IMatchHud> matchHud, engine::Ref<engine::Entity> touchHudRoot,
                                      int winsToWinMatch) {
  humanParticipant = human;
  upgradePool = std::move(pool);
  upgradeSelectionController = upgradePanel;
  matchHudController = matchHud;
  mobileGameplayHud = touchHudRoot;
  roundWinsToWinMatch = std::max(1, winsToWinMatch);
}

void RoundManager::RegisterParticipant(PlayerElimination& participant) {
  if (IndexOf(&participant) >= 0) return;
  participants.emplace_back(&participant);
  // The authority's roster is rebuilt at the next set-up.
  authorityInitialized_ = false;
}

// ---- Gates and queries ----------------------------------------------------------------------------

bool RoundManager::CanAcceptGameplayCommands() const { return state_ == RoundState::Playing && !isPaused_; }

std::int32_t RoundManager::CurrentRound() const {
  const LocalGameplayAuthority* authority = gameplayAuthority.Get();
  return authority ? authority->CurrentRound() : 1;
}

// A null participant gives 0 as well, so RefreshScores can pass emptied references straight
// through.
int RoundManager::GetRoundWins(const PlayerElimination* participant) const {
  const LocalGameplayAuthority* authority = gameplayAuthority.Get();
  if (!authority || !participant) return 0;
  return authority->GetScore(LocalGameplayAuthority::GetParticipantId(participant));
}

PlayerElimination* RoundManager::GetNearestActiveOpponent(const PlayerElimination* requester) const {
  if (!requester) return nullptr;
  const engine::Vec3 here = requester->GetTransform().Position();
  PlayerElimination* best = nullptr;
  // Starting at infinity lets the first opponent still in the round become the best so far.
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const auto& ref : participants) {
    PlayerElimination* p = ref.Get();
    if (!p || p == requester || p->IsEliminated()) continue;
    // Squared distances keep the order without a square root: opponents 3 and 4 units away compare
    // as 9 and 16.
    const float distance = engine::SqrMagnitude(p->GetTransform().Position() - here);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = p;
    }
  }
  return best;
}

PlayerElimination* RoundManager::FindParticipant(ParticipantId id) const {
  // Keeps an invalid id from matching a participant whose own id is invalid too.
  if (!id.IsValid()) return nullptr;
  for (const auto& ref : participants) {
    PlayerElimination* p = ref.Get();
    if (p && LocalGameplayAuthority::GetParticipantId(p) == id) return p;
  }
  return nullptr;
}

// Gives -1 when the participant is not listed. A null argument would match the first emptied
// reference, so callers rule out null beforehand.
int RoundManager::IndexOf(const PlayerElimination* participant) const {
  for (std::size_t i = 0; i < participants.size(); ++i) {
    if (participants[i].Get() == participant) return static_cast<int>(i);
  }
  return -1;
}

// ---- Commands ---------------------------------------------------------------------------------------

void RoundManager::RequestElimination(PlayerElimination& participant) {
  // Changes nothing in the round itself. The flow goes on only when
  // NotifyAuthoritativeParticipantEliminated is called with an accepted result.
  if (auto* authority = gameplayAuthority.Get()) {
    authority->SubmitElimination(
        EliminationRequest{LocalGameplayAuthority::GetParticipantId(&participant), participant.GetTransform().Position()});
  }
}

void RoundManager::SetPaused(bool paused) {
  isPaused_ = paused;
  if (paused) {
    // Reaches eliminated participants too, while unpausing below passes over them.
    SetAllActions(false, false);
  } else if (state_ == RoundState::Playing) {
    // Outside Playing the actions stay off after unpausing. During the countdown, for example,
    // RoundIntro switches them on when it ends.
    SetAllActions(true, true);
  }
}

void RoundManager::ReturnToMainMenu() { SceneNavigator::LoadMainMenu(); }

void RoundManager::RestartMatch() {
  // Comes first so that a resolution, upgrade delay or intro left from the old match cannot run on
  // into the new one.
  StopSequences();
  SetScreenNeverSleeps(true);
  Projectile::DestroyAllActive();
  EnsureAuthority();
  // The displayed scores are read back from the authority, so it is reset before RefreshScores.
  if (auto* authority = gameplayAuthority.Get()) authority->ResetMatch();
  SizeScores();
  // If the old state is still Playing, this switches actions on for a moment; ResetRound below
  // switches them off again before the countdown.
  if (isPaused_) SetPaused(false);
  if (auto* panel = upgradeSelectionController.Get()) panel->Hide();
  if (auto* hud = matchHudController.Get()) hud->HideMatchResult();
  RefreshScores();
  ResetRound(true);
  CombatFeedback::RestartSelected();
}

// ---- HUD ------------------------------------------------------------------------------------------

void RoundManager::HookHud() {
  IMatchHud* hud = matchHudController.Get();
  // A HUD that is already hooked is left alone, since a second subscription would restart the
  // match twice for one button press.
  if (!hud || hookedHud_ == hud) return;
  // There is one pair of tokens, so the former HUD must be released before they are overwritten.
  UnhookHud();
  // The callback holds a reference instead of a bare pointer and does nothing once that reference
  // is empty.
  engine::Ref<RoundManager> self(this);
  rematchToken_ = hud->RematchRequested().Subscribe([self] {
    if (RoundManager* manager = self.Get()) manager->RestartMatch();
  });
  mainMenuToken_ = hud->MainMenuRequested().Subscribe([] { ReturnToMainMenu(); });
  hookedHud_ = matchHudController;
  hud->HideMatchResult();
}

void RoundManager::UnhookHud() {
  // Goes through hookedHud_ because matchHudController may have been replaced since, and the
  // tokens belong to the HUD they came from.
  if (IMatchHud* hud = hookedHud_.Get()) {
    hud->RematchRequested().Unsubscribe(rematchToken_);
    hud->MainMenuRequested().Unsubscribe(mainMenuToken_);
  }
  hookedHud_.Reset();
}

// Keeps the existing entries and fills new ones with 0.
void RoundManager::SizeScores() { roundWins_.resize(participants.size(), 0); }

// roundWins_ is a copy for display, rebuilt here from the authority. Sizing it first keeps index i
// valid after a participant has joined the list.
void RoundManager::RefreshScores() {
  SizeScores();
  for (std::size_t i = 0; i < participants.size(); ++i) roundWins_[i] = GetRoundWins(participants[i].Get());
  if (auto* hud = matchHudController.Get()) hud->SetScores(participants, roundWins_, CurrentRound());
}

void RoundManager::SetTouchHudVisible(bool visible) {
  engine::Entity* root = mobileGameplayHud.Get();
  if (!root) return;
  root->SetActive(visible);
  // Shown for the round only where the human plays by touch: the input switch decides that.
  if (!visible) return;
  if (PlayerElimination* human = humanParticipant.Get()) {
    if (auto* input = human->Owner().Find<IInputModeSwitch>()) input->ApplyInputMode();
  }
}

// ---- Round flow ------------------------------------------------------------------------------------

void RoundManager::StopSequences() {
  // An id of 0 means that no sequence is running, so each is cleared as well as stopped. A stale
  // resolutionSequence_ would keep the next elimination from starting a resolution.
  for (engine::SequenceId* id : {&resolutionSequence_, &upgradeTransitionSequence_, &introSequence_}) {
    if (*id != 0) StopSequence(*id);
    *id = 0;
  }
}

void RoundManager::SetAllActions(bool enabled, bool onlyActive) {
  for (const auto& ref : participants) {
    PlayerElimination* p = ref.Get();
    if (!p || (onlyActive && p->IsEliminated())) continue;
    p->SetActionsEnabled(enabled);
  }
}

// Shared by a restart and by each following round. The authority's round must already be set,
// since the arena and the scores are prepared from it.
void RoundManager::ResetRound(bool isInitialMatch) {
  SetState(RoundState::Resetting);
  LocalGameplayAuthority* authority = gameplayAuthority.Get();
  if (OrvelleCollapseController* arena = authority ? authority->Arena() : nullptr) {
    // Runs before RespawnParticipants, which asks the same arena for its spawn points.
    arena->PrepareRound(authority->Rules().Mode(), isInitialMatch, authority->CurrentRound());
  }
  if (auto* panel = upgradeSelectionController.Get()) panel->Hide();
  if (auto* hud = matchHudController.Get()) hud->HideTransientMessage();
  RespawnParticipants();
  // The respawn has just moved the participants; this brings the physics side up to their new
  // places before play goes on.
  engine::Physics::SyncTransforms();
  if (PlayerElimination* human = humanParticipant.Get()) {
    if (auto* input = human->Owner().Find<IInputModeSwitch>()) input->ApplyInputMode();
  }
  // Nobody can act during the intro; RoundIntro switches the actions on when it enters Playing.
  SetAllActions(false, false);
  RefreshScores();
  if (introSequence_ != 0) StopSequence(introSequence_);
  introSequence_ = 0;
  introSequence_ = StartSequence(RoundIntro(isInitialMatch));
}

void RoundManager::RespawnParticipants() {
  const LocalGameplayAuthority* authority = gameplayAuthority.Get();
  const OrvelleCollapseController* arena = authority ? authority->Arena() : nullptr;
  const bool collapsing = arena && arena->IsDynamic();
  const int count = static_cast<int>(participants.size());
  for (const SpawnState& spawn : spawnStates_) {
    PlayerElimination* p = spawn.participant.Get();
    if (!p) continue;
    engine::Vec3 position = spawn.position;
    if (collapsing) {
      // The arena may return no point, in which case the captured position stands. The rotation is
      // the captured one in both cases.
      if (const auto point = arena->Spawn(count, IndexOf(p))) position = *point;
    }
    p->RespawnAt(position, spawn.rotation);
  }
}

// With the default durations the first round opens after 3 x 0.72 + 0.55 = 2.71 seconds, each
// later one after 0.75 + 0.55 = 1.30 seconds. The HUD is fetched again after each wait because it
// may have gone in the meantime.
engine::Sequence RoundManager::RoundIntro(bool isInitialMatch) {
  SetState(RoundState::Waiting);
  SetTouchHudVisible(true);
  if (isInitialMatch) {
    for (const char* step : {"3", "2", "1"}) {
      if (auto* hud = matchHudController.Get()) hud->ShowCountdown(step);
      co_await engine::Seconds{initialCountdownStepDuration};
    }
  } else {
    if (auto* hud = matchHudController.Get()) hud->ShowCountdown("ROUND " + std::to_string(CurrentRound()));
    co_await engine::Seconds{roundIntroDuration};
  }
  if (auto* hud = matchHudController.Get()) hud->ShowCountdown("FIGHT!");
  co_await engine::Seconds{fightMessageDuration};
  if (auto* hud = matchHudController.Get()) hud->HideCountdown();
  // The sequence clears its own id as it ends, so that a later StopSequences does not stop one
  // that is already over.
  introSequence_ = 0;
  SetState(RoundState::Playing);
  // A pause begun during the intro still holds here. SetPaused(false) then switches the actions
  // on, as the state is already Playing.
  if (!isPaused_) SetAllActions(true, true);
  engine::Log::Info("Starting round " + std::to_string(CurrentRound()), this);
}

void RoundManager::NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult& result) {
  if (!result.Accepted) return;
  PlayerElimination* participant = FindParticipant(result.ParticipantId);
  if (!participant) return;
  // The first elimination starts the wait. A second one in the same step finds the id set and
  // shares that resolution, though its knock-out message is still shown.
  if (resolutionSequence_ == 0) resolutionSequence_ = StartSequence(RoundResolution());
  if (auto* hud = matchHudController.Get()) hud->ShowSkorrun(participant->Owner().Name());
}

engine::Sequence RoundManager::RoundResolution() {
  // Every elimination of the current step is counted before the round is resolved.
  co_await engine::NextPhysicsStep{};
  // Cleared before the early exits, so that a round left unresolved lets the next elimination
  // start a new resolution.
  resolutionSequence_ = 0;
  // An elimination reported outside Playing, such as during the intro, ends here without asking
  // the authority.
  if (state_ != RoundState::Playing) co_return;
  LocalGameplayAuthority* authority = gameplayAuthority.Get();
  if (!authority) co_return;
  const RoundResolvedResult result = authority->TryResolveRound(RoundWinsToWinMatch());
  if (!result.Resolved) co_return;
  EndRound(result);
}

void RoundManager::EndRound(const RoundResolvedResult& result) {
  SetState(RoundState::RoundOver);
  SetAllActions(false, false);
  Projectile::DestroyAllActive();
  // The winner stays null for an invalid id, and a null winner is treated as a draw below.
  PlayerElimination* winner = result.WinnerParticipantId.IsValid() ? FindParticipant(result.WinnerParticipantId) : nullptr;
  if (winner) {
    lastRoundResult_ = "ROUND WINNER: " + winner->Owner().Name();
    // The name is escaped for the log only; the panel title above takes it unchanged.
    engine::Log::Info("Round Winner: " + engine::EscapeLogText(winner->Owner().Name()), this);
  } else {
    lastRoundResult_ = "ROUND DRAW";
    engine::Log::Info("Round ended in a draw", this);
  }
  // Reads the wins after the authority has resolved the round, because ShowMatchResult below is
  // given roundWins_.
  RefreshScores();
  if (result.MatchResolved && winner) {
    // Listeners get RoundOver and then MatchOver within the same call.
    SetState(RoundState::MatchOver);
    PlayVictory(*winner);
    SetScreenNeverSleeps(false);
    SetTouchHudVisible(false);
    if (auto* hud = matchHudController.Get()) hud->ShowMatchResult(winner, humanParticipant.Get(), participants, roundWins_);
    CombatFeedback::MatchWin();
    engine::Log::Info("Match Winner: " + engine::EscapeLogText(winner->Owner().Name()), this);
    // No sequence is started, so the match rests in MatchOver until RestartMatch is called.
    return;
  }
  // A draw leads to the upgrade phase as well, only without the winner message and feedback.
  if (upgradeTransitionSequence_ == 0) upgradeTransitionSequence_ = StartSequence(UpgradeTransition());
  if (winner) {
    if (auto* hud = matchHudController.Get()) hud->ShowRoundWinner(winner->Owner().Name());
    CombatFeedback::RoundWin();
  }
}

void RoundManager::PlayVictory(PlayerElimination& winner) {
  if (auto* victory = winner.Owner().FindInChildren<IDuelistVictory>(true)) victory->PlayVictory();
}

// The fallback captures the world's generator by reference, so the returned function must not be
// kept longer than the world.
RoundManager::RandomRange RoundManager::Random() const {
  if (random) return random;
  engine::Random& source = GetScene().GetWorld().GetRandom();
  return [&source](int min, int max) { return source.Int(min, max); };
}

}  // namespace game
