#pragma once
// Who plays a participant object online: whether this device owns it and whether a bot plays
// it. The network layer registers the answerer for its world; until it does (offline, or before
// a peer starts) every question is answered with none.
#include <optional>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {
class Entity;
}

namespace game {

struct ParticipantOwnership {
  bool isLocalOwner = false;
  bool isBot = false;
};

class INetworkOwnershipQuery {
 public:
  virtual ~INetworkOwnershipQuery() = default;
  // None when the object is no networked participant.
  virtual std::optional<ParticipantOwnership> OwnershipOf(const engine::Entity& participant) const = 0;

  // The answerer of the current world (empty once its object is gone).
  static void Register(engine::Ref<INetworkOwnershipQuery> query) { engine::PerWorld<Slot>::Get().query = query; }
  static std::optional<ParticipantOwnership> Ask(const engine::Entity& participant) {
    engine::World* world = engine::World::CurrentOrNull();
    const Slot* slot = world ? world->FindSlot<Slot>() : nullptr;
    const INetworkOwnershipQuery* query = slot ? slot->query.Get() : nullptr;
    return query ? query->OwnershipOf(participant) : std::nullopt;
  }

 private:
  struct Slot {
    engine::Ref<INetworkOwnershipQuery> query;
  };
};

}  // namespace game
