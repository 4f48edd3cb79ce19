#pragma once
// Spectating after a knock-out, on the arena camera's object. When the local player's wizard is
// knocked out while the round is being played, a card offers to keep watching or to leave; the
// camera turns to the nearest wizard still fighting and stays on it (re-checked every 0.15 s of
// real time, at once when the watched one falls), and choosing to watch shows a bar with the
// watched wizard's name and a LEAVE button. With nobody left to watch the camera holds still
// over the arena. While the round is not being played card and bar stay hidden; when the local
// participant is back in play (a new round) everything is put away and the camera returns to it.
//
// The local participant is the offline round driver's human, or online the networked
// participant that is this device's human. Leaving restores time scale, sound and screen sleep,
// then leaves through the online session, the network bootstrap, or straight to the main menu.
// The screen is built by the scene's IEliminationSpectatorScreen the first time the card's or
// the bar's visibility is set.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace engine {
class Label;
}

namespace game {

class ArenaCameraController;
class INetworkedParticipantQuery;
class PlayerElimination;
class RoundManager;

class EliminationSpectatorController : public engine::Component {
 public:
  static constexpr float TargetRefreshSeconds = 0.15f;
  static constexpr std::string_view LabelPrefix = "SPECTATING  ";
  static constexpr std::string_view NobodyWatchedLabel = "SPECTATING  ARENA";
  static constexpr std::string_view PresentationTargetName = "VisualRoot";

  // The object's camera controller when not set.
  engine::Ref<ArenaCameraController> arenaCamera;
  // Looked up while unset.
  engine::Ref<PlayerElimination> localParticipant;
  // Set by the screen's build.
  engine::Ref<engine::Entity> choicePanel;
  engine::Ref<engine::Entity> spectatorBar;
  engine::Ref<engine::Label> spectatorLabel;

  void OnWake() override;
  void OnFrame() override;

  // The card's SPECTATE MATCH (only while the local participant is knocked out).
  void BeginSpectating();
  // The card's and the bar's LEAVE.
  void LeaveMatch();

  PlayerElimination* ViewedParticipant() const { return viewedParticipant_.Get(); }
  bool ChoiceVisible() const { return choiceVisible_; }
  bool SpectatorControlsVisible() const { return barVisible_; }
  bool ChoseSpectate() const { return choseSpectate_; }
  // What the bar's label reads (kept also without a screen).
  const std::string& SpectatorText() const { return labelText_; }

  // "BOT {n}" for a networked bot ("BOT" without a valid identity); "PLAYER {n}" for everyone
  // else, or the object's name in upper case without a valid identity (n is the id + 1).
  static std::string DisplayName(const PlayerElimination& participant);
  // The participant's child "VisualRoot", or its own object.
  static engine::Entity& PresentationTarget(PlayerElimination& participant);

 private:
  PlayerElimination* FindLocalParticipant();
  bool IsRoundPlaying(const PlayerElimination& local) const;
  bool CanBeWatched(const PlayerElimination& participant) const;
  void SelectLivingTarget(bool force);
  void PointCameraAt(engine::Entity* presentationTarget);
  void SetLabel(std::string text);
  void SetChoiceVisible(bool visible);
  void SetSpectatorBarVisible(bool visible);
  void EnsureScreen();

  engine::Ref<PlayerElimination> viewedParticipant_;
  engine::Ref<RoundManager> roundManager_;
  std::vector<INetworkedParticipantQuery*> networkedScratch_;  // reused: the search runs every frame until found
  std::string labelText_ = "SPECTATING";
  bool wasEliminated_ = false;
  bool choseSpectate_ = false;
  bool choiceVisible_ = false;
  bool barVisible_ = false;
  bool screenBuilt_ = false;
  float nextTargetRefresh_ = 0.0f;
};

}  // namespace game
