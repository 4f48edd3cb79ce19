#pragma once
// What the match director and the online screens read of the online session, per world: quick
// play, its closed admission and start gate, the session's player count. The online layer
// registers the session controller; without one every read answers "none" (no quick play, no
// count), which is a private room or a direct network session.
#include <cstdint>
#include <optional>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace game {

class IOnlineSessionStatusQuery {
 public:
  virtual ~IOnlineSessionStatusQuery() = default;
  virtual bool IsQuickPlay() const = 0;
  virtual bool QuickPlayAdmissionClosed() const = 0;
  virtual bool CanStartQuickPlayGameplay() const = 0;
  // The bound session's player count; none without a session or when it cannot be read.
  virtual std::optional<std::int32_t> SessionPlayerCount() const = 0;

  static void Register(engine::Ref<IOnlineSessionStatusQuery> query) { engine::PerWorld<Slot>::Get().query = query; }
  static const IOnlineSessionStatusQuery* Find() {
    engine::World* world = engine::World::CurrentOrNull();
    const Slot* slot = world ? world->FindSlot<Slot>() : nullptr;
    return slot ? slot->query.Get() : nullptr;
  }

 private:
  struct Slot {
    engine::Ref<IOnlineSessionStatusQuery> query;
  };
};

}  // namespace game
