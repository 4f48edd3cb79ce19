#pragma once
// Makes the services ready before any session request: initialise, then sign in anonymously,
// two tries with a time limit on each step. Every caller during one attempt shares it; the
// attempt never fails as an operation, each failure is a result (logged once as a warning with
// the "[OnlineServices] " prefix, credentials removed).
#include <memory>
#include <string>

#include "engine/core/Task.h"
#include "game/online/IOnlineServicesPlatform.h"
#include "game/online/OnlineServiceError.h"

namespace game {

struct OnlineServicesReadyResult {
  bool Succeeded = false;
  std::string PlayerId;
  OnlineServiceError Error = OnlineServiceError::None;

  static OnlineServicesReadyResult Success(std::string playerId) { return {true, std::move(playerId), OnlineServiceError::None}; }
  static OnlineServicesReadyResult Failure(OnlineServiceError error) {
    return {false, "", error == OnlineServiceError::None ? OnlineServiceError::ServiceUnavailable : error};
  }
};

class OnlineServicesGate {
 public:
  static bool IsReady();
  static std::string PlayerId();
  static engine::Task<OnlineServicesReadyResult> EnsureReadyAsync();

  // The platform of the current world (the services client unless a test set another).
  static IOnlineServicesPlatform& Platform();
  static void SetPlatform(std::shared_ptr<IOnlineServicesPlatform> platform);

 private:
  static engine::Task<OnlineServicesReadyResult> EnsureReadyInternalAsync();
  static void LogTechnical(std::exception_ptr failure);
};

}  // namespace game
