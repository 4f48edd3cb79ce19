/*
 * Holds the constants and the control flow of quick play. A search is run through a wrapper that
 * turns "nothing found" into false and lets other failures escape; the callers then either pause
 * and search again or create a session. The actual join, create and delay steps are passed in as
 * functions, so the flow does not depend on the session service. After an empty search or a pause,
 * the caller's isCurrent test decides whether to go on.
 */
#pragma once
// Quick play's session schema and search: the public four-seat session every search asks for and
// every create makes, the quick-join filters, the compatibility test of a found session, and
// the search that retries empty results with a pause and creates after the third.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Random.h"
#include "engine/core/Task.h"
#include "game/contracts/QuickPlayRosterRules.h"
#include "game/online/IOnlineSessionService.h"
#include "game/online/OnlineFailures.h"
#include "services/client/ServicesFailure.h"

namespace game {

class QuickPlayRules : public QuickPlayRosterRules {
 public:
  static constexpr const char* Game = "OrvelleSkorrun";
  static constexpr const char* Mode = "OrvelleSurvival";
  // Published by a created session and required by filters and IsCompatible, so builds with
  // different values do not join each other.
  static constexpr std::uint16_t ProtocolVersion = 12;
  static constexpr const char* BuildVersion = "m26-2";
  static constexpr const char* GameKey = "game";
  static constexpr const char* ModeKey = "mode";
  static constexpr const char* ProtocolKey = "protocolVersion";
  static constexpr const char* BuildKey = "buildVersion";
  static constexpr const char* StateKey = "state";
  static constexpr const char* Waiting = "Waiting";
  static constexpr const char* Playing = "Playing";
  // QuickPlayCountdown has its own constant of this value; changing this one does not alter that
  // countdown.
  static constexpr double HumanFillWaitSeconds = 15.0;
  // Counts the retries after the first search, so 2 means three searches in all.
  static constexpr std::int32_t SearchRetryCount = 2;
  static constexpr std::int32_t MinimumSearchRetryDelayMs = 250;
  static constexpr std::int32_t MaximumSearchRetryDelayMs = 1100;
  static constexpr const char* SessionName = "OrvelleSkorrun Quick Play";
  // Compared against the trimmed message without regard to case.
  static constexpr const char* NoMatchText = "failed to find any open lobbies matching the search criteria";
  static constexpr const char* IncompatibleMessage = "Incompatible Quick Play session.";
  static constexpr const char* ExhaustedMessage = "Quick Play search exhausted unexpectedly.";

  static OnlineSessionOptions PublicSessionOptions();
  static services::SessionProperty StateProperty(std::string_view value);
  static OnlineQuickJoinOptions JoinOptions();
  static bool IsCompatible(bool isPrivate, int maxPlayers, const std::map<std::string, services::SessionProperty>* properties);
  static bool IsNoMatchingSession(std::exception_ptr failure);

  // The search pause after empty search `attempt` (0, 1): 250..1099 ms, then 500..1599 ms.
  static int RetryDelayMilliseconds(int attempt, engine::Random& random);

  // The functions are taken by value so that they live in the coroutine's frame across every
  // suspension. Only retryDelayMilliseconds may be empty; the others are called without a test.
  template <class T>
  static engine::Task<T> JoinOrCreateWithRetriesAsync(std::function<engine::Task<T>()> join,
                                                      std::function<engine::Task<T>()> create,
                                                      std::function<engine::Task<void>(int)> delay,
                                                      std::function<int(int)> retryDelayMilliseconds,
                                                      std::function<bool()> isCurrent);
  template <class T>
  static engine::Task<T> JoinOrCreateAsync(std::function<engine::Task<T>()> join, std::function<engine::Task<T>()> create,
                                           std::function<bool()> isCurrent);

 private:
  // A missing key counts as a mismatch.
  static bool Matches(const std::map<std::string, services::SessionProperty>& properties, const std::string& key,
                      std::string_view expected);
  // Runs `join` and tells whether it failed with "nothing found" (the value is then empty).
  template <class T>
  static engine::Task<bool> TryJoinAsync(std::function<engine::Task<T>()>& join, T& out);
};

// T must be default-constructible and assignable, as callers make an empty value for the result to
// be written into. The references stay valid because callers await this at once, keeping both
// objects in their own frames.
template <class T>
engine::Task<bool> QuickPlayRules::TryJoinAsync(std::function<engine::Task<T>()>& join, T& out) {
  try {
    out = co_await join();
    co_return true;
  } catch (const services::SessionFailure&) {
    // A bare throw passes the original failure on unchanged, so real errors end the whole search
    // without a retry.
    if (!IsNoMatchingSession(std::current_exception())) throw;
  }
  co_return false;
}

template <class T>
engine::Task<T> QuickPlayRules::JoinOrCreateWithRetriesAsync(std::function<engine::Task<T>()> join,
                                                             std::function<engine::Task<T>()> create,
                                                             std::function<engine::Task<void>(int)> delay,
                                                             std::function<int(int)> retryDelayMilliseconds,
                                                             std::function<bool()> isCurrent) {
  // With a count of 2 and nothing found, the order is search, pause, search, pause, search,
  // create.
  for (int attempt = 0; attempt <= SearchRetryCount; ++attempt) {
    T found{};
    // A found session is returned without asking isCurrent, so a caller that has moved on
    // meanwhile still receives it.
    if (co_await TryJoinAsync<T>(join, found)) co_return found;
    // Checked before creating or pausing, so that an abandoned request does not open a session
    // nobody wants.
    if (!isCurrent()) throw CancellationFailure();
    // The last empty search goes straight to creating, with no pause before it.
    if (attempt == SearchRetryCount) co_return co_await create();
    int pause = retryDelayMilliseconds ? retryDelayMilliseconds(attempt) : MinimumSearchRetryDelayMs;
    if (pause < 0) pause = 0;
    co_await delay(pause);
    // The request may have been dropped during the pause, so it is tested again before another
    // search.
    if (!isCurrent()) throw CancellationFailure();
  }
  // Reached only if the retry count were negative, as the last attempt otherwise returns or
  // throws.
  throw InvalidOperationFailure(ExhaustedMessage);
}

// The variant with a single search: an empty result leads to create at once, with no pause.
template <class T>
engine::Task<T> QuickPlayRules::JoinOrCreateAsync(std::function<engine::Task<T>()> join,
                                                  std::function<engine::Task<T>()> create,
                                                  std::function<bool()> isCurrent) {
  T found{};
  if (co_await TryJoinAsync<T>(join, found)) co_return found;
  if (!isCurrent()) throw CancellationFailure();
  co_return co_await create();
}

}  // namespace game
