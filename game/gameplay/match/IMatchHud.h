#pragma once
// What the offline round driver needs of the match HUD (implemented by the HUD view). The
// driver runs without one: every call is skipped while no HUD is set.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace game {

class PlayerElimination;

class IMatchHud {
 public:
  virtual ~IMatchHud() = default;
  // Raised by the result panel's buttons.
  virtual engine::Event<>& RematchRequested() = 0;
  virtual engine::Event<>& MainMenuRequested() = 0;

  virtual void HideMatchResult() = 0;
  virtual void HideCountdown() = 0;
  virtual void HideTransientMessage() = 0;
  virtual void ShowCountdown(const std::string& message) = 0;
  // The knock-out message for the named participant.
  virtual void ShowSkorrun(const std::string& participantName) = 0;
  virtual void ShowRoundWinner(const std::string& participantName) = 0;
  // Scores follow the participant order.
  virtual void SetScores(const std::vector<engine::Ref<PlayerElimination>>& participants,
                         const std::vector<int>& scores, int currentRound) = 0;
  virtual void ShowMatchResult(PlayerElimination* winner, PlayerElimination* humanParticipant,
                               const std::vector<engine::Ref<PlayerElimination>>& participants,
                               const std::vector<int>& scores) = 0;
};

}  // namespace game
