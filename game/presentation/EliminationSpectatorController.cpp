/*
 * Runs the view of an eliminated local player: it offers a choice card, follows a living wizard
 * with the arena camera and can leave the match. Each frame first finds the local participant,
 * then reacts to the change between alive and eliminated, which wasEliminated_ remembers. While
 * the round is playing, the watched target is checked again at intervals or as soon as it is lost.
 * Coming back to life undoes everything and returns the camera to the local player. The screen is
 * built on first use, so label text set earlier is kept and applied then.
 */
#include "game/presentation/EliminationSpectatorController.h"

#include <limits>

#include "engine/core/AudioListener.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/Label.h"
#include "game/contracts/INetworkedParticipantQuery.h"
#include "game/contracts/OnlineMatchLinks.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/IEliminationSpectatorScreen.h"
#include "game/shell/SceneNavigator.h"
#include "game/shell/ScreenSleepPolicy.h"

namespace game {
namespace {

// Upper case the way every locale agrees on: ASCII letters only, other bytes kept.
std::string InvariantUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

void EliminationSpectatorController::OnWake() {
  if (!arenaCamera) arenaCamera = Find<ArenaCameraController>();
}

// Ids count from 0 and names from 1, so id 2 reads "PLAYER 3", or "BOT 3" for a bot. Without a
// valid id a bot is plain "BOT", and any other participant shows its object's name in capitals.
std::string EliminationSpectatorController::DisplayName(const PlayerElimination& participant) {
  const auto* identity = participant.Find<ParticipantIdentity>();
  const bool valid = identity && identity->Id().IsValid();
  const std::string number = valid ? std::to_string(identity->participantId + 1) : std::string();
  const auto* networked = participant.Find<INetworkedParticipantQuery>();
  if (networked && networked->IsBot()) return valid ? "BOT " + number : "BOT";
  if (valid) return "PLAYER " + number;
  return InvariantUpper(participant.Owner().Name());
}

// Prefers the named child as the camera's target and falls back to the participant's own object.
engine::Entity& EliminationSpectatorController::PresentationTarget(PlayerElimination& participant) {
  if (engine::Entity* root = participant.Owner().FindChild(PresentationTargetName)) return *root;
  return participant.Owner();
}

// Offline the round driver names the human; otherwise it is the networked participant this
// device's player owns. A scene with a round driver but no human has nobody to look for.
PlayerElimination* EliminationSpectatorController::FindLocalParticipant() {
  if (!roundManager_) roundManager_ = GetScene().FindFirst<RoundManager>();
  if (const RoundManager* round = roundManager_.Get()) return round->HumanParticipant();
  GetScene().FindAll(networkedScratch_);
  for (INetworkedParticipantQuery* networked : networkedScratch_) {
    if (!networked->IsLocalHuman()) continue;
    // The query is an interface, so the cast to a component is needed to reach the elimination
    // beside it.
    auto* component = dynamic_cast<engine::Component*>(networked);
    if (!component) continue;
    if (auto* elimination = component->Find<PlayerElimination>()) return elimination;
  }
  return nullptr;
}

// The online match hub decides whenever there is one; otherwise the participant's own round
// manager does. With neither, the round counts as playing, so the spectator view still works.
bool EliminationSpectatorController::IsRoundPlaying(const PlayerElimination& local) const {
  if (const INetworkMatchPhaseQuery* hub = OnlineMatchLinks::Current().matchHub.Get()) {
    return hub->Phase() == RoundState::Playing;
  }
  const auto* round = dynamic_cast<const RoundManager*>(local.Manager());
  return !round || round->State() == RoundState::Playing;
}

bool EliminationSpectatorController::CanBeWatched(const PlayerElimination& participant) const {
  // The local player is never a target.
  if (&participant == localParticipant.Get() || participant.IsEliminated()) return false;
  const auto* networked = participant.Find<INetworkedParticipantQuery>();
  // A participant without a networked query has no activity to ask about and passes.
  return !networked || networked->IsActiveInRound();
}

void EliminationSpectatorController::OnFrame() {
  if (!localParticipant) {
    localParticipant = FindLocalParticipant();
    if (!localParticipant) return;
  }
  PlayerElimination& local = *localParticipant;

  if (!local.IsEliminated()) {
    // Living frames stop here, so the cleanup below runs once, on the first frame after a revival.
    if (!wasEliminated_) return;
    wasEliminated_ = false;
    choseSpectate_ = false;
    viewedParticipant_.Reset();
    SetChoiceVisible(false);
    SetSpectatorBarVisible(false);
    PointCameraAt(&PresentationTarget(local));
    return;
  }

  const bool playing = IsRoundPlaying(local);
  if (!wasEliminated_) {
    wasEliminated_ = true;
    choseSpectate_ = false;
    // Chosen before the card shows, so the camera already follows someone while the player
    // decides. The watched reference is empty at this point, so the search starts from the local
    // player.
    SelectLivingTarget(true);
    SetChoiceVisible(playing);
  }
  // Once the round stops playing, both panels are hidden and the target is left as it is.
  if (!playing) {
    SetChoiceVisible(false);
    SetSpectatorBarVisible(false);
    return;
  }
  // Unscaled time keeps the refresh going when the game's time scale is slowed or zero.
  const float now = GetScene().GetWorld().GetTime().UnscaledTime();
  const PlayerElimination* viewed = viewedParticipant_.Get();
  // A lost or eliminated target is replaced at once instead of at the next refresh. While nobody
  // can be watched, the search therefore runs every frame.
  if (now >= nextTargetRefresh_ || !viewed || viewed->IsEliminated()) {
    SelectLivingTarget(false);
    nextTargetRefresh_ = now + TargetRefreshSeconds;
  }
  if (choseSpectate_) SetSpectatorBarVisible(true);
}

// Without force the watched wizard stays while it can be watched. Otherwise the nearest one that
// can, from the watched one (or the local player), the first found winning a tie.
void EliminationSpectatorController::SelectLivingTarget(bool force) {
  PlayerElimination* viewed = viewedParticipant_.Get();
  if (!force && viewed && CanBeWatched(*viewed)) {
    // Written again because the name can change while the target stays; SetLabel ignores equal
    // text.
    SetLabel(std::string(LabelPrefix) + DisplayName(*viewed));
    return;
  }
  const PlayerElimination* from = viewed ? viewed : localParticipant.Get();
  // Measuring from the watched wizard, even one just eliminated, moves the camera to a neighbour
  // and not back towards the local player.
  const engine::Vec3 origin = from ? from->GetTransform().Position() : GetTransform().Position();
  PlayerElimination* nearest = nullptr;
  float nearestDistance = std::numeric_limits<float>::infinity();
  for (PlayerElimination* candidate : GetScene().FindAll<PlayerElimination>()) {
    if (!CanBeWatched(*candidate)) continue;
    const float distance = engine::SqrMagnitude(candidate->GetTransform().Position() - origin);
    // Squared distances order the same as real ones: wizards 3 and 5 units away compare as 9 and
    // 25. The null test accepts the first candidate whatever its distance.
    if (!nearest || distance < nearestDistance) {
      nearest = candidate;
      nearestDistance = distance;
    }
  }
  viewedParticipant_ = nearest;
  if (nearest) {
    PointCameraAt(&PresentationTarget(*nearest));
    SetLabel(std::string(LabelPrefix) + DisplayName(*nearest));
  } else {
    // With nobody left the camera gets a null target and the label says so, while the watched
    // reference is already empty.
    PointCameraAt(nullptr);
    SetLabel(std::string(NobodyWatchedLabel));
  }
}

void EliminationSpectatorController::PointCameraAt(engine::Entity* presentationTarget) {
  if (ArenaCameraController* camera = arenaCamera.Get()) camera->SetTarget(presentationTarget);
}

void EliminationSpectatorController::SetLabel(std::string text) {
  // Skips the widget update when nothing changed, as the refresh repeats the same name.
  if (text == labelText_) return;
  labelText_ = std::move(text);
  if (engine::Label* label = spectatorLabel.Get()) label->SetText(labelText_);
}

void EliminationSpectatorController::EnsureScreen() {
  if (screenBuilt_) return;
  // Set before building, so a builder that shows or hides a panel does not start a second build.
  screenBuilt_ = true;
  if (auto* screen = Find<IEliminationSpectatorScreen>()) screen->BuildSpectatorScreen(*this);
  // The first target is picked before any panel is shown, so its text is waiting here for the new
  // label.
  if (engine::Label* label = spectatorLabel.Get()) label->SetText(labelText_);
}

// Showing the card always puts the bar away.
void EliminationSpectatorController::SetChoiceVisible(bool visible) {
  EnsureScreen();
  choiceVisible_ = visible;
  if (engine::Entity* panel = choicePanel.Get()) panel->SetActive(visible);
  if (visible) SetSpectatorBarVisible(false);
}

void EliminationSpectatorController::SetSpectatorBarVisible(bool visible) {
  EnsureScreen();
  barVisible_ = visible;
  if (engine::Entity* bar = spectatorBar.Get()) bar->SetActive(visible);
}

void EliminationSpectatorController::BeginSpectating() {
  const PlayerElimination* local = localParticipant.Get();
  // A press that arrives after a revival, or before a local participant is known, does nothing.
  if (!local || !local->IsEliminated()) return;
  choseSpectate_ = true;
  SetChoiceVisible(false);
  SetSpectatorBarVisible(true);
  // Keeps the wizard already in view if it can still be watched, so choosing to spectate does not
  // make the camera jump.
  SelectLivingTarget(false);
}

// Online, a running peer is left through the session (which returns to the menu on its own) or,
// without one, by stopping the bootstrap; offline the menu loads at once.
void EliminationSpectatorController::LeaveMatch() {
  engine::World& world = GetScene().GetWorld();
  // Time scale, audio pause and screen sleep outlive the match scene, so they are restored before
  // either way out.
  world.GetTime().SetTimeScale(1.0f);
  engine::AudioListener::Current().SetPaused(false);
  ScreenSleepPolicy::UseSystemDefault();
  if (OnlineMatchLinks::NetworkRunning()) {
    if (IOnlineSessionLeave* session = OnlineMatchLinks::Current().sessionController.Get()) {
      session->RequestLeave();
      // Returning here leaves the menu load to the session; the bootstrap path continues to the
      // load below.
      return;
    }
    if (INetworkBootstrapStop* bootstrap = GetScene().FindFirst<INetworkBootstrapStop>()) bootstrap->Stop();
  }
  SceneNavigator::LoadMainMenu();
}

}  // namespace game
