/*
 * Races an operation against a delay and throws a failure when it is missing or late.
 */
#include "game/online/OnlineTaskTimeout.h"

namespace game::OnlineTaskTimeout {

engine::Task<void> Run(engine::Task<void> operation, float timeoutSeconds) {
  if (!operation.IsValid()) throw TimeoutFailure(TimeoutFailure::Missing);
  engine::Task<void> limit = engine::Delay(timeoutSeconds > 0.1f ? timeoutSeconds : 0.1);
  const std::size_t first = co_await engine::WhenAny(operation, limit);
  if (first == 1) throw TimeoutFailure(TimeoutFailure::TimedOut);
  // The index tells only which task ended first; this await passes the operation's own exception
  // to the caller.
  co_await operation;
}

}  // namespace game::OnlineTaskTimeout
