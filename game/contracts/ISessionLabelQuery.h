#pragma once
// The online session's display label of a participant id ("P1".."P4" in a session). The online
// layer registers the answerer for its world; until it does every question is answered with
// none and callers fall back to their own text.
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/contracts/ParticipantId.h"

namespace game {

class ISessionLabelQuery {
 public:
  virtual ~ISessionLabelQuery() = default;
  virtual std::optional<std::string> DisplayLabel(ParticipantId id) const = 0;

  static void Register(engine::Ref<ISessionLabelQuery> query) { engine::PerWorld<Slot>::Get().query = query; }
  static std::optional<std::string> Ask(ParticipantId id) {
    engine::World* world = engine::World::CurrentOrNull();
    const Slot* slot = world ? world->FindSlot<Slot>() : nullptr;
    const ISessionLabelQuery* query = slot ? slot->query.Get() : nullptr;
    return query ? query->DisplayLabel(id) : std::nullopt;
  }

 private:
  struct Slot {
    engine::Ref<ISessionLabelQuery> query;
  };
};

}  // namespace game
