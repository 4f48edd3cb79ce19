#pragma once
// The match HUD of the arena scenes: the score and round lines at the top, a transient message
// panel (knock-outs and round winners), the countdown panel of the round intro, and the match
// result panel with its rematch, main-menu and change-loadout buttons. It holds no game state:
// the round driver tells it what to show and listens to its two button events; the online HUD
// configures it in code. Every reference is optional; a missing one is skipped.
//
// Message timers run on real time, so a paused match still clears its messages; the intro that
// drives the countdown runs on game time (the driver's).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Sequence.h"
#include "game/gameplay/match/IMatchHud.h"

namespace engine {
class Button;
class Entity;
class Label;
}  // namespace engine

namespace game {

class MatchHUDController : public engine::Component, public IMatchHud {
 public:
  static constexpr const char* ChangeLoadoutName = "ChangeLoadout";
  static constexpr const char* ChangeLoadoutLabel = "CHANGE LOADOUT";
  static constexpr const char* ChangeLoadoutConfirmLabel = "START NEW MATCH";
  static constexpr const char* HumanObjectName = "Player";

  engine::Ref<engine::Label> scoreText;
  engine::Ref<engine::Label> roundText;
  engine::Ref<engine::Entity> matchResultPanel;
  engine::Ref<engine::Label> resultTitleText;
  engine::Ref<engine::Label> matchWinnerText;
  engine::Ref<engine::Label> finalScoresText;
  engine::Ref<engine::Button> rematchButton;
  engine::Ref<engine::Button> mainMenuButton;
  engine::Ref<engine::Entity> skorrunPanel;
  engine::Ref<engine::Label> skorrunText;
  engine::Ref<engine::Entity> countdownPanel;
  engine::Ref<engine::Label> countdownText;

  // Real seconds a knock-out message shows, and a round-winner message.
  float skorrunDuration = 0.9f;
  float roundWinnerDuration = 1.1f;

  void Configure(engine::Label* score, engine::Label* round, engine::Entity* resultPanel, engine::Label* resultTitle,
                 engine::Label* matchWinner, engine::Label* finalScores, engine::Button* rematch,
                 engine::Button* mainMenu, engine::Entity* messagePanel, engine::Label* messageText,
                 engine::Entity* countdown, engine::Label* countdownLabel);

  void OnWake() override;
  void OnStart() override;
  void OnDestroyed() override;

  bool IsMatchResultVisible() const;
  bool IsTransientMessageVisible() const;
  // The change-loadout button made when the HUD starts (none without a result panel).
  engine::Button* ChangeLoadoutButton() const { return changeLoadoutButton_.Get(); }

  // ---- IMatchHud -------------------------------------------------------------------------------
  engine::Event<>& RematchRequested() override { return rematchRequested_; }
  engine::Event<>& MainMenuRequested() override { return mainMenuRequested_; }
  void HideMatchResult() override;
  void HideCountdown() override;
  void HideTransientMessage() override;
  void ShowCountdown(const std::string& message) override;
  void ShowSkorrun(const std::string& participantName) override;
  void ShowRoundWinner(const std::string& participantName) override;
  // "ROUND {n}  •  FIRST TO 5" with n at least 1, and the coloured compact score line.
  void SetScores(const std::vector<engine::Ref<PlayerElimination>>& participants, const std::vector<int>& scores,
                 int currentRound) override;
  void ShowMatchResult(PlayerElimination* winner, PlayerElimination* humanParticipant,
                       const std::vector<engine::Ref<PlayerElimination>>& participants,
                       const std::vector<int>& scores) override;

  // The online form: the given score text and the round line, each set only when it differs.
  void SetScorePresentation(const std::string& scores, int currentRound);

  // Opens the loadout picker for the scene's mode; confirming saves the loadout and reloads the
  // arena scene with the same mode and arena.
  void OpenChangeLoadout();

  // The score line in the compact (top line) or full (final scores) form; empty without
  // participants or scores. Written into `out`, whose capacity is kept.
  static void BuildScoreLine(const std::vector<engine::Ref<PlayerElimination>>& participants,
                             const std::vector<int>& scores, bool compact, std::string& out);
  static std::string RoundLine(int currentRound);
  static std::string Upper(const std::string& text);

 private:
  // The arena's banner hides while the result panel is up.
  void CoverArenaBanner(bool covered);
  void WireButtons();
  void UnwireButtons();
  void Layout();
  void StartMessage(engine::Sequence sequence);
  void SetRoundLine(int currentRound);
  engine::Sequence HideMessageAfter(float seconds);
  engine::Sequence RoundWinnerMessage(std::string text);

  engine::Event<> rematchRequested_;
  engine::Event<> mainMenuRequested_;
  engine::Ref<engine::Button> wiredRematch_;
  engine::Ref<engine::Button> wiredMainMenu_;
  engine::EventToken rematchToken_ = 0;
  engine::EventToken mainMenuToken_ = 0;
  engine::Ref<engine::Button> changeLoadoutButton_;
  std::string scoreBuilder_;
  std::string roundBuilder_;
  int shownRound_ = -1;
  engine::SequenceId messageSequence_ = 0;
  float skorrunVisibleUntil_ = 0.0f;
};

}  // namespace game
