#pragma once
// The phase of the online match hub, for readers that sit below the network match (the music
// player). The network layer registers its query for the world while a hub exists; until then,
// and once the query's object is gone, the answer is "no hub" (an empty optional).
#include <optional>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/contracts/GameMode.h"

namespace game {

class IMatchHubPhaseQuery {
 public:
  virtual ~IMatchHubPhaseQuery() = default;
  // The spawned hub's phase; empty while no hub is spawned.
  virtual std::optional<RoundState> HubPhase() const = 0;
};

// The current world's registered query.
struct MatchHubPhase {
  static void SetQuery(engine::Ref<IMatchHubPhaseQuery> query) { Slot().query = std::move(query); }
  static std::optional<RoundState> Current() {
    const IMatchHubPhaseQuery* query = Slot().query.Get();
    return query ? query->HubPhase() : std::nullopt;
  }

 private:
  struct State {
    engine::Ref<IMatchHubPhaseQuery> query;
  };
  static State& Slot() { return engine::World::Current().Slot<State>(); }
};

}  // namespace game
