#pragma once
// What presentation reads of the online match hub: its phase and its match winner. The hub
// links itself into its world when it spawns (MatchHubLink); offline, and online before the
// hub exists, there is none and readers fall back to their offline behaviour.
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/contracts/GameMode.h"
#include "game/contracts/ParticipantId.h"

namespace game {

class IMatchHubQuery {
 public:
  virtual ~IMatchHubQuery() = default;
  virtual RoundState Phase() const = 0;
  virtual ParticipantId MatchWinner() const = 0;
};

// The per-world link to the spawned hub (World::Slot<MatchHubLink>()); empty once it is gone.
struct MatchHubLink {
  engine::Ref<IMatchHubQuery> hub;
};

// The current world's hub, or null.
inline IMatchHubQuery* CurrentMatchHub() {
  engine::World* world = engine::World::CurrentOrNull();
  if (!world) return nullptr;
  MatchHubLink* link = world->FindSlot<MatchHubLink>();
  return link ? link->hub.Get() : nullptr;
}

}  // namespace game
