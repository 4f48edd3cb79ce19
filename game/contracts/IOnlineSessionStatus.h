#pragma once
// What the online match's screens read of the online session: whether it is quick play, the
// state's name, the room code and the services player id. The online session layer registers
// its answer for the world; until it does there is no session.
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace game {

class IOnlineSessionStatus {
 public:
  virtual ~IOnlineSessionStatus() = default;
  virtual bool IsQuickPlay() const = 0;
  virtual std::string StateName() const = 0;
  // Empty while the controller has no session.
  virtual std::optional<std::string> SessionCode() const = 0;
  virtual std::string PlayerId() const = 0;
};

struct OnlineSessionStatusLink {
  engine::Ref<IOnlineSessionStatus> session;

  static IOnlineSessionStatus* Current() {
    engine::World* world = engine::World::CurrentOrNull();
    const OnlineSessionStatusLink* link = world ? world->FindSlot<OnlineSessionStatusLink>() : nullptr;
    return link ? link->session.Get() : nullptr;
  }
  static void Set(engine::Ref<IOnlineSessionStatus> session) {
    engine::World::Current().Slot<OnlineSessionStatusLink>().session = std::move(session);
  }
};

}  // namespace game
