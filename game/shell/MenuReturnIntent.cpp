/*
 * Keeps one pending menu action per world in a slot that reading empties, so a second read with no
 * write in between yields None.
 */
#include "game/shell/MenuReturnIntent.h"

#include "engine/core/World.h"

namespace game {
namespace {

struct MenuReturnState {
  MenuReturnAction next = MenuReturnAction::None;
};

MenuReturnState& State() { return engine::PerWorld<MenuReturnState>::Get(); }

}  // namespace

void MenuReturnIntent::Set(MenuReturnAction action) { State().next = action; }

MenuReturnAction MenuReturnIntent::Consume() {
  MenuReturnState& state = State();
  const MenuReturnAction action = state.next;
  state.next = MenuReturnAction::None;
  return action;
}

}  // namespace game
