#pragma once
// Builds the spectator flow's screen (the knock-out card and the spectator bar) for the
// controller, with the interface kit, which sits beside presentation. Implemented by the kit's
// spectator screen component on the controller's object; without one the flow still runs, with
// nothing to show.
//
// A build sets the controller's `choicePanel`, `spectatorBar` and `spectatorLabel` and wires the
// card's and bar's buttons to BeginSpectating and LeaveMatch.
namespace game {

class EliminationSpectatorController;

class IEliminationSpectatorScreen {
 public:
  virtual ~IEliminationSpectatorScreen() = default;
  virtual void BuildSpectatorScreen(EliminationSpectatorController& controller) = 0;
};

}  // namespace game
