/*
 * Answers the question by calling the installed function afresh each time; no result is cached.
 */
#include "game/shell/PendingOnlineRequest.h"

#include <utility>

#include "engine/core/World.h"

namespace game {
namespace {

struct PendingSource {
  std::function<bool()> source;
};

PendingSource& State() { return engine::PerWorld<PendingSource>::Get(); }

}  // namespace

bool PendingOnlineRequest::IsPending() {
  const PendingSource& state = State();
  // The emptiness test must come first, because calling an empty std::function throws.
  return state.source && state.source();
}

void PendingOnlineRequest::SetSource(std::function<bool()> source) { State().source = std::move(source); }

void PendingOnlineRequest::ClearSource() { State().source = nullptr; }

}  // namespace game
