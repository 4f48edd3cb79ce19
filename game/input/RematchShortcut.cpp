/*
 * Watches the round manager's state each frame, logs the hint when the match becomes over and
 * restarts the match on a key press while it stays over.
 */
#include "game/input/RematchShortcut.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/gameplay/match/RoundManager.h"

namespace game {

void RematchShortcut::OnWake() {
  if (!roundManager) roundManager = Find<RoundManager>();
}

void RematchShortcut::OnFrame() {
  RoundManager* round = roundManager.Get();
  if (!round) return;
  const RoundState state = round->State();
  if (state == RoundState::MatchOver && lastState_ != RoundState::MatchOver) engine::Log::Info(Hint, this);
  // Stored before the early return, so leaving MatchOver is noticed and the next match end logs
  // the hint again.
  lastState_ = state;
  if (state != RoundState::MatchOver) return;
  const engine::Input& input = GetScene().GetWorld().Slot<engine::Input>();
  if (input.WasPressedThisFrame(engine::Key::R) || input.WasPressedThisFrame(engine::Key::Enter)) round->RestartMatch();
}

}  // namespace game
