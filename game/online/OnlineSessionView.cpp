/*
 * Searches the current scene anew on each call and returns null when no view has a controller.
 */
#include "game/online/OnlineSessionView.h"

#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace game {

OnlineSessionView* OnlineSessionView::Find() {
  for (OnlineSessionView* view : engine::World::Current().GetScene().FindAll<OnlineSessionView>(true)) {
    if (view->Present()) return view;
  }
  return nullptr;
}

}  // namespace game
