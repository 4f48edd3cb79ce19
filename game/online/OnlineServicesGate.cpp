/*
 * Brings the online services to a signed-in state and hands callers the outcome as a value.
 * EnsureReadyAsync answers at once when all is ready; otherwise it returns the running attempt
 * kept in the world's GateState, or starts one. The attempt initialises, checks for the sign-in
 * service and signs in, going round again on failure. Service access goes through the platform
 * object held in the same state.
 */
#include "game/online/OnlineServicesGate.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/online/OnlineFailures.h"
#include "game/online/OnlineServiceErrorMapper.h"
#include "game/online/OnlineSessionTimeouts.h"
#include "game/online/OnlineTaskTimeout.h"
#include "services/client/ServicesClient.h"

namespace game {
namespace {

struct GateState {
  std::shared_ptr<IOnlineServicesPlatform> platform;
  engine::Task<OnlineServicesReadyResult> inFlight;
};

GateState& State() { return engine::World::Current().Slot<GateState>(); }

class ServicesClientPlatform final : public IOnlineServicesPlatform {
 public:
  bool IsInitialized() const override { return Client().IsInitialized(); }
  engine::Task<void> InitializeAsync() override { return Client().InitializeAsync(); }
  // Sign-in counts as available as soon as the client is initialised.
  bool HasSignInService() const override { return Client().IsInitialized(); }
  bool IsSignedIn() const override { return Client().IsSignedIn(); }
  std::string PlayerId() const override { return Client().PlayerId(); }
  engine::Task<void> SignInAnonymouslyAsync() override { return Client().SignInAnonymouslyAsync(); }

 private:
  static services::ServicesClient& Client() { return services::ServicesClient::Current(); }
};

}  // namespace

std::shared_ptr<IOnlineServicesPlatform> MakeServicesClientPlatform() { return std::make_shared<ServicesClientPlatform>(); }

IOnlineServicesPlatform& OnlineServicesGate::Platform() {
  GateState& s = State();
  // Made on first use, and again after SetPlatform is given null. SetPlatform can replace the
  // object during a wait, so the steps of an attempt fetch it again instead of keeping the
  // reference.
  if (!s.platform) s.platform = MakeServicesClientPlatform();
  return *s.platform;
}

void OnlineServicesGate::SetPlatform(std::shared_ptr<IOnlineServicesPlatform> platform) { State().platform = std::move(platform); }

bool OnlineServicesGate::IsReady() {
  IOnlineServicesPlatform& p = Platform();
  return p.IsInitialized() && p.HasSignInService() && p.IsSignedIn();
}

std::string OnlineServicesGate::PlayerId() { return IsReady() ? Platform().PlayerId() : std::string(); }

engine::Task<OnlineServicesReadyResult> OnlineServicesGate::EnsureReadyAsync() {
  if (IsReady()) {
    engine::TaskSource<OnlineServicesReadyResult> done;
    done.TrySetValue(OnlineServicesReadyResult::Success(PlayerId()));
    return done.GetTask();
  }
  GateState& s = State();
  // A finished attempt is not reused, whatever its result, so a call after a failure tries again.
  if (!s.inFlight.IsValid() || s.inFlight.IsDone()) s.inFlight = EnsureReadyInternalAsync();
  return s.inFlight;
}

engine::Task<OnlineServicesReadyResult> OnlineServicesGate::EnsureReadyInternalAsync() {
  OnlineServicesReadyResult last = OnlineServicesReadyResult::Failure(OnlineServiceError::ServiceUnavailable);
  // The first try comes on top of the retries: a count of 1 gives attempts 0 and 1. A later try
  // skips what an earlier one achieved, because initialisation and sign-in are each tested before
  // they are started.
  for (int attempt = 0; attempt <= OnlineSessionTimeouts::ServicesInitRetryCount; ++attempt) {
    std::exception_ptr failure;
    bool timedOut = false;
    try {
      IOnlineServicesPlatform& p = Platform();
      if (!p.IsInitialized()) {
        co_await OnlineTaskTimeout::Run(p.InitializeAsync(), OnlineSessionTimeouts::ServicesInitializeSeconds);
      }
      if (!Platform().HasSignInService()) {
        last = OnlineServicesReadyResult::Failure(OnlineServiceError::AuthenticationFailed);
        // Goes straight to the next attempt with no exception to log; last keeps the reason in
        // case this was the final one.
        continue;
      }
      if (!Platform().IsSignedIn()) {
        co_await OnlineTaskTimeout::Run(Platform().SignInAnonymouslyAsync(), OnlineSessionTimeouts::AuthenticationSeconds);
      }
      co_return OnlineServicesReadyResult::Success(Platform().PlayerId());
    } catch (const TimeoutFailure&) {
      failure = std::current_exception();
      timedOut = true;
    } catch (...) {
      failure = std::current_exception();
    }
    LogTechnical(failure);
    last = timedOut ? OnlineServicesReadyResult::Failure(OnlineServiceError::ConnectionTimedOut)
                    : OnlineServicesReadyResult::Failure(OnlineServiceErrorMapper::Map(failure));
  }
  co_return last;
}

void OnlineServicesGate::LogTechnical(std::exception_ptr failure) {
  engine::Log::Warning("[OnlineServices] " + OnlineServiceErrorMapper::SanitizeForLog(failure));
}

}  // namespace game
