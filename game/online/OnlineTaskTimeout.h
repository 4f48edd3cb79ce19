#pragma once
// Bounds how long a step waits for one operation. The operation is neither cancelled nor
// awaited further when the limit passes first: it runs on and its outcome is ignored. A limit
// of 0 or less waits 0.1 s; a missing operation fails at once.
#include "engine/core/Task.h"
#include "game/online/OnlineFailures.h"

namespace game::OnlineTaskTimeout {

engine::Task<void> Run(engine::Task<void> operation, float timeoutSeconds);

template <class T>
engine::Task<T> Run(engine::Task<T> operation, float timeoutSeconds) {
  if (!operation.IsValid()) throw TimeoutFailure(TimeoutFailure::Missing);
  engine::Task<void> limit = engine::Delay(timeoutSeconds > 0.1f ? timeoutSeconds : 0.1);
  const std::size_t first = co_await engine::WhenAny(operation, limit);
  if (first == 1) throw TimeoutFailure(TimeoutFailure::TimedOut);
  co_return co_await operation;
}

}  // namespace game::OnlineTaskTimeout
