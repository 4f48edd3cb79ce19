/*
 * Drives online play for one arena scene: it creates, joins or matchmakes a session, waits for the
 * network peer to connect, follows the match and tears it all down again. A request moves the
 * state machine, takes a number from operations_ and runs as a static coroutine with a Self
 * handle, so after a wait it can look the controller up again and stop if it is gone or the number
 * is stale. Session events, engine log lines and frame polling lead to HostLossSteps, the player
 * to LeaveSteps; both clean up through LeaveSessionInternalAsync.
 */
#include "game/online/OnlineSessionController.h"

#include <algorithm>
#include <utility>

#include "engine/core/AudioListener.h"
#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/input/MobileInputController.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkMatchSessionRules.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/online/OnlineFailures.h"
#include "game/online/OnlineRelayPeerStarter.h"
#include "game/online/OnlineServiceErrorMapper.h"
#include "game/online/OnlineServiceRequests.h"
#include "game/online/OnlineServicesGate.h"
#include "game/online/OnlineSessionTimeouts.h"
#include "game/online/OnlineTaskTimeout.h"
#include "game/online/QuickPlayRules.h"
#include "game/online/RelayRecoveryRules.h"
#include "game/online/RoomCodeNormalizer.h"
#include "game/shell/SceneNavigator.h"
#include "netcode/NetworkManager.h"

namespace game {
namespace {

using Status = NetworkGameBootstrap::ConnectionStatus;
namespace Mapper = OnlineServiceErrorMapper;

engine::Task<void> NextFrame() { return engine::Delay(0.0); }

// A peer still listening or saying goodbye would refuse a new start.
bool IsPeerRunning() {
  const netcode::NetworkManager* peer = netcode::NetworkManager::Current();
  return peer && (peer->IsListening() || peer->IsShuttingDown());
}

}  // namespace

// ---- Reads ------------------------------------------------------------------------------------

OnlineSessionController* OnlineSessionController::Instance() {
  // Null is a normal answer here: there may be no world, no slot in it, or no live controller.
  // Callers must check for it.
  engine::World* world = engine::World::CurrentOrNull();
  OnlineServiceRequests* requests = world ? world->FindSlot<OnlineServiceRequests>() : nullptr;
  return requests ? requests->instance.Get() : nullptr;
}

bool OnlineSessionController::HasPendingServiceRequest() { return OnlineServiceRequests::HasPendingServiceRequest(); }

// Unscaled time keeps the deadlines and the quick play countdown running at normal pace while the
// game's time scale is changed, for example to 0 by a pause.
double OnlineSessionController::Now() { return engine::World::Current().GetTime().UnscaledTimeAsDouble(); }

bool OnlineSessionController::IsRelaySessionActive() const {
  const NetworkGameBootstrap* b = bootstrap.Get();
  return b && b->TransportMode() == NetworkGameBootstrap::NetworkTransportMode::RelaySession;
}

bool OnlineSessionController::CanRetryRequest() const {
  // Besides a request to repeat and the Error state, everything from the last try must have wound
  // down. A retry made while a teardown is counted or the peer is still shutting down would be
  // turned away by PrepareRelayTransport and show a new failure.
  return lastAction_ != OnlineSessionAction::None && stateMachine_.State() == OnlineMenuState::Error &&
         !HasPendingServiceRequest() && !IsLeaveOrLossUnderWay() && !IsPeerRunning();
}

std::optional<std::int32_t> OnlineSessionController::SessionPlayerCount() const {
  if (!session_) return std::nullopt;
  try {
    return session_->PlayerCount();
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> OnlineSessionController::DisplayLabel(ParticipantId id) const {
  if (!session_) return std::nullopt;
  return NetworkMatchSessionRules::DisplayLabel(id);
}

// ---- Lifecycle --------------------------------------------------------------------------------

void OnlineSessionController::OnWake() {
  // The newest controller takes the slot. OnDestroyed empties it only if it still points to that
  // controller, so an old scene going away late does not remove its successor.
  OnlineServiceRequests::Current().instance = this;
  if (!bootstrap) bootstrap = GetScene().FindFirstRef<NetworkGameBootstrap>(true);
  OnlineMatchLinks::Current().sessionController = engine::MakeRef<IOnlineSessionLeave>(this);
  ISessionLabelQuery::Register(engine::MakeRef<ISessionLabelQuery>(this));
  IOnlineSessionStatusQuery::Register(engine::MakeRef<IOnlineSessionStatusQuery>(this));
  OnlineSessionStatusLink::Set(engine::MakeRef<IOnlineSessionStatus>(this));
}

std::string OnlineSessionController::StateName() const {
  switch (State()) {
    case OnlineMenuState::Idle: return "Idle";
    case OnlineMenuState::Initializing: return "Initializing";
    case OnlineMenuState::Authenticating: return "Authenticating";
    case OnlineMenuState::Ready: return "Ready";
    case OnlineMenuState::CreatingRoom: return "CreatingRoom";
    case OnlineMenuState::JoiningRoom: return "JoiningRoom";
    case OnlineMenuState::InRoom: return "InRoom";
    case OnlineMenuState::StartingNetwork: return "StartingNetwork";
    case OnlineMenuState::WaitingForPlayers: return "WaitingForPlayers";
    case OnlineMenuState::Playing: return "Playing";
    case OnlineMenuState::Leaving: return "Leaving";
    case OnlineMenuState::Disconnected: return "Disconnected";
    case OnlineMenuState::Error: return "Error";
    case OnlineMenuState::SearchingQuickPlay: return "SearchingQuickPlay";
    case OnlineMenuState::JoiningQuickPlay: return "JoiningQuickPlay";
    case OnlineMenuState::CreatingQuickPlaySession: return "CreatingQuickPlaySession";
    case OnlineMenuState::WaitingForQuickPlayPlayers: return "WaitingForQuickPlayPlayers";
    case OnlineMenuState::StartingQuickPlayMatch: return "StartingQuickPlayMatch";
  }
  return "Unknown";
}

std::optional<std::string> OnlineSessionController::SessionCode() const {
  if (!localState_.HasSession() || localState_.SessionCode().empty()) return std::nullopt;
  return localState_.SessionCode();
}

void OnlineSessionController::OnEnabled() {
  // The flag pairs each Subscribe with one Unsubscribe. A second enable would otherwise overwrite
  // logToken_ and leave the first handler attached for good; OnDisabled also runs again from
  // OnDestroyed, where the flag makes it do nothing.
  if (logSubscribed_) return;
  Self self = Me();
  logToken_ = engine::World::Current().GetLog().MessageReceived.Subscribe(
      [self](const std::string& condition, const std::string& stackTrace, engine::LogType type) {
        if (OnlineSessionController* c = self.Get()) c->HandleEngineLog(condition, stackTrace, type);
      });
  logSubscribed_ = true;
}

void OnlineSessionController::OnDisabled() {
  if (!logSubscribed_) return;
  engine::World::Current().GetLog().MessageReceived.Unsubscribe(logToken_);
  logSubscribed_ = false;
}

void OnlineSessionController::OnStart() { Detach(StartFromIntentAsync(Me())); }

void OnlineSessionController::OnDestroyed() {
  // Set before anything else so that steps resuming while the object is still reachable stop. A
  // session that arrives after this point is not bound: it goes to AbandonCompletedSessionAsync
  // instead.
  isDestroyed_ = true;
  operations_.Cancel();
  OnlineServiceRequests& requests = OnlineServiceRequests::Current();
  if (requests.instance.Get() == this) requests.instance = nullptr;
  UnsubscribeSession(session_.get());
  OnDisabled();
}

void OnlineSessionController::OnAppPause(bool paused) {
  if (paused) CancelLocalGameplayInput();
}

void OnlineSessionController::OnAppQuit() {
  // No leave or delete request is sent on quit. The flag makes LeaveSessionInternalAsync skip the
  // service call too, and keeps HostLossSteps from queueing again and LeaveSteps from loading the
  // menu.
  quitting_ = true;
  operations_.Cancel();
  UnsubscribeSession(session_.get());
  session_.reset();
  localState_.Clear();
  if (NetworkGameBootstrap* b = bootstrap.Get()) b->Stop();
}

engine::Task<void> OnlineSessionController::StartFromIntentAsync(Self self) {
  if (!OnlineSessionIntent::IsRelayIntent()) co_return;
  const OnlineSessionAction action = OnlineSessionIntent::Action();
  const std::string code = OnlineSessionIntent::JoinCode();
  OnlineSessionIntent::ConsumeRelayIntent();
  OnlineSessionController* c = self.Get();
  if (!c) co_return;
  switch (action) {
    case OnlineSessionAction::CreatePrivateRoom: co_await c->CreatePrivateRoomAsync(); break;
    case OnlineSessionAction::JoinPrivateRoom: co_await c->JoinPrivateRoomAsync(code); break;
    case OnlineSessionAction::QuickPlay: co_await c->QuickPlayAsync(); break;
    default: break;
  }
}

void OnlineSessionController::OnFrame() {
  // A leave or loss cleanup owns the state machine while it runs, and the peer it stops must not
  // be read here as a fresh loss.
  if (IsLeaveOrLossUnderWay() || !bootstrap) return;
  const Status status = bootstrap->Status();
  if (status == Status::ConnectionFailed || status == Status::HostDisconnected) {
    if (stateMachine_.IsInSession()) {
      OnlineServiceError error = OnlineServiceError::HostDisconnected;
      if (status == Status::ConnectionFailed) {
        // The relay may end the binding of an ended session before its end event arrives.
        error = OnlineRelayPeerStarter::RelayEndedTheSession(bootstrap->NetworkPeer()) ? OnlineServiceError::SessionEnded
                                                                                       : OnlineServiceError::RelayConnectionFailed;
      }
      Detach(CleanupAfterHostLossAsync(error));
    }
    return;
  }
  RefreshLifecycleFromNetwork();
  UpdateQuickPlay();
}

void OnlineSessionController::RefreshLifecycleFromNetwork() {
  if (!IsNetworkListening()) return;
  NetworkMatchHub* hub = NetworkMatchHub::Instance();
  // A playing round settles the state, so the waiting and connecting cases below are looked at
  // only in other phases.
  if (hub && hub->Phase() == RoundState::Playing) {
    if (stateMachine_.TryBecomePlaying()) RaiseStateChanged();
    return;
  }
  if (stateMachine_.IsQuickPlay() && hub && hub->Phase() == RoundState::Waiting &&
      stateMachine_.State() == OnlineMenuState::Playing) {
    stateMachine_.TryResumeQuickPlayWaiting();
    // Clients read 0 seconds as the sign that the match is starting (see UpdateQuickPlay). Once
    // the round is back to Waiting the server replaces that 0 with -1, which lets them return to
    // waiting as well.
    if (hub->IsServer()) hub->ServerSetQuickPlaySeconds(-1);
  }
  const OnlineMenuState state = stateMachine_.State();
  if (state == OnlineMenuState::InRoom || state == OnlineMenuState::StartingNetwork) {
    if (stateMachine_.TryBecomeConnected()) RaiseStateChanged();
  }
}

bool OnlineSessionController::IsNetworkListening() {
  const netcode::NetworkManager* peer = netcode::NetworkManager::Current();
  // A client that listens but is not yet connected does not count, so the waits go on until it has
  // really reached the host.
  return peer && peer->IsListening() && (peer->IsHost() || peer->IsConnectedClient());
}

void OnlineSessionController::RaiseStateChanged() {
  if (StateChanged.Count() > 0) StateChanged.Invoke();
}

void OnlineSessionController::Fail(OnlineServiceError error, std::int32_t operation, std::exception_ptr failure) {
  // A request whose number is stale changes nothing, so a late failure cannot overwrite the state
  // of a newer request. -1 skips the test and is for failures found before a number was taken,
  // such as a malformed room code. The error and message are set before StateChanged is raised, so
  // listeners can read them.
  if (operation >= 0 && !operations_.IsCurrent(operation)) return;
  lastError_ = error == OnlineServiceError::None ? OnlineServiceError::UnknownNetworkError : error;
  userMessage_ = Mapper::GetUserMessage(lastError_);
  stateMachine_.TryFail();
  if (failure) LogTechnical(failure);
  RaiseStateChanged();
}

void OnlineSessionController::LogTechnical(std::exception_ptr failure) {
  engine::Log::Warning(std::string(LogPrefix) + Mapper::SanitizeForLog(failure));
}

// For tasks that nobody awaits: a failure would otherwise vanish, so it is logged on completion.
// Cancellation is an ordinary end and stays silent.
void OnlineSessionController::Detach(engine::Task<void> step) {
  if (!step.IsValid()) return;
  // Weakly: the continuation lives in the step's own state, so a strong capture would keep a
  // step that never ends (its world torn down mid-wait) alive for ever.
  std::weak_ptr<engine::detail::TaskState<void>> weak = step.State();
  auto report = [weak] {
    const auto state = weak.lock();
    const std::exception_ptr failure = state ? state->failure : nullptr;
    if (!failure) return;
    try {
      std::rethrow_exception(failure);
    } catch (const CancellationFailure&) {
      return;
    } catch (...) {
    }
    LogTechnical(failure);
  };
  step.OnComplete(std::move(report));
}

// ---- Requests ---------------------------------------------------------------------------------

engine::Task<bool> OnlineSessionController::CreatePrivateRoomAsync() { return CreateSteps(Me()); }
engine::Task<bool> OnlineSessionController::JoinPrivateRoomAsync(std::string rawCode) { return JoinSteps(Me(), std::move(rawCode)); }
engine::Task<bool> OnlineSessionController::QuickPlayAsync() { return QuickPlaySteps(Me()); }

void OnlineSessionController::RetryLastRequest() {
  if (!CanRetryRequest()) return;
  auto quiet = [](engine::Task<bool> t) {
    // Detach takes a Task<void>, so a small coroutine wraps the Task<bool> and drops its result.
    // The task is passed as a parameter, which is kept in the coroutine's frame; a lambda capture
    // would die with the lambda object while the coroutine still waits.
    Detach([](engine::Task<bool> inner) -> engine::Task<void> { co_await inner; }(std::move(t)));
  };
  switch (lastAction_) {
    case OnlineSessionAction::CreatePrivateRoom: quiet(CreatePrivateRoomAsync()); break;
    case OnlineSessionAction::JoinPrivateRoom: quiet(JoinPrivateRoomAsync(lastJoinCode_)); break;
    case OnlineSessionAction::QuickPlay: quiet(QuickPlayAsync()); break;
    default: break;
  }
}

namespace {

// The mode of the scene's authority, OrvelleSurvival without one.
std::string SceneModeName(engine::Scene& scene) {
  const LocalGameplayAuthority* authority = scene.FindFirst<LocalGameplayAuthority>(true);
  return ToString(authority ? authority->Rules().Mode() : GameMode::OrvelleSurvival);
}

OnlineSessionOptions PrivateRoomOptions(engine::Scene& scene) {
  OnlineSessionOptions o;
  o.session.name = OnlineSessionController::PrivateRoomName;
  o.session.maxPlayers = 4;
  o.session.isPrivate = true;
  o.session.properties = {services::SessionProperty{"mode", SceneModeName(scene), true, 0},
                          services::SessionProperty{"map", std::to_string(OnlineSessionIntent::MapForDisplay()), true, 0}};
  o.useRelay = true;
  return o;
}

// The pointer must not be null, as std::rethrow_exception requires; callers come here only after a
// catch has filled it. The same holds for IsCancellation.
bool IsTimeout(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const TimeoutFailure&) {
    return true;
  } catch (...) {
  }
  return false;
}

bool IsCancellation(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CancellationFailure&) {
    return true;
  } catch (...) {
  }
  return false;
}

}  // namespace

engine::Task<bool> OnlineSessionController::CreateSteps(Self self) {
  OnlineSessionController* c = self.Get();
  if (!c || !c->stateMachine_.TryBeginCreate()) co_return false;
  c->lastAction_ = OnlineSessionAction::CreatePrivateRoom;
  c->userMessage_.clear();  // the last request's failure no longer applies
  const std::int32_t operation = c->operations_.Begin();
  // Arms the cleanup again. With the flag still true from the last session,
  // LeaveSessionInternalAsync would return at once and the new session would never be left.
  c->cleanupCompleted_ = false;
  c->userRequestedLeave_ = false;
  c->RaiseStateChanged();
  // Built now, while the controller and its scene are known to exist, and captured by value,
  // because start runs only after the wait for the services.
  OnlineSessionOptions options = PrivateRoomOptions(c->GetScene());
  // Named, never a temporary inside the co_await expression.
  std::function<engine::Task<OnlineSessionPtr>()> start = [options] {
    return OnlineSessionServices::Current().CreateSessionAsync(options);
  };
  engine::Task<bool> steps =
      RoomRequestSteps(self, operation, std::move(start), OnlineSessionTimeouts::CreateSessionSeconds);
  co_return co_await steps;
}

engine::Task<bool> OnlineSessionController::JoinSteps(Self self, std::string rawCode) {
  OnlineSessionController* c = self.Get();
  if (!c || !c->stateMachine_.CanCreateOrJoin()) co_return false;
  std::string code;
  if (!RoomCodeNormalizer::TryNormalize(rawCode, code)) {
    // A code that cannot be normalised is shown as a missing room without asking the service.
    // CanCreateOrJoin was tested first so that bad input during a running request does not fail
    // that request.
    c->Fail(OnlineServiceError::RoomNotFound, -1, nullptr);
    co_return false;
  }
  if (!c->stateMachine_.TryBeginJoin()) co_return false;
  c->lastAction_ = OnlineSessionAction::JoinPrivateRoom;
  c->userMessage_.clear();
  c->lastJoinCode_ = code;
  const std::int32_t operation = c->operations_.Begin();
  c->cleanupCompleted_ = false;
  c->userRequestedLeave_ = false;
  c->RaiseStateChanged();
  std::function<engine::Task<OnlineSessionPtr>()> start = [code] {
    return OnlineSessionServices::Current().JoinSessionByCodeAsync(code);
  };
  engine::Task<bool> steps =
      RoomRequestSteps(self, operation, std::move(start), OnlineSessionTimeouts::JoinSessionSeconds);
  co_return co_await steps;
}

// The common part of creating and joining a room: services ready, relay transport prepared,
// session requested through the fence, session accepted, network awaited. A false result needs no
// further handling by the caller, because the failure has been shown already or the request is no
// longer wanted.
engine::Task<bool> OnlineSessionController::RoomRequestSteps(Self self, std::int32_t operation,
                                                             std::function<engine::Task<OnlineSessionPtr>()> start,
                                                             double seconds) {
  if (!co_await EnsureServicesReadyAsync(self, operation)) co_return false;
  OnlineSessionController* c = self.Get();
  if (!c) co_return false;
  if (!c->PrepareRelayTransport()) {
    c->Fail(OnlineServiceError::NetworkStartFailed, operation, nullptr);
    co_return false;
  }
  // C++ does not allow co_await inside a catch handler, so the failure is carried out of the try
  // block and the awaited cleanup follows it. QuickPlaySteps and CloseQuickPlaySteps do the same.
  std::exception_ptr failure;
  try {
    c->stateMachine_.TryBeginStartingNetwork();
    c->RaiseStateChanged();
    // Copied before the wait: if the controller is gone when the session arrives, this handle
    // still lets the session be abandoned and its peer stopped.
    engine::Ref<NetworkGameBootstrap> b = c->bootstrap;
    engine::Task<OnlineSessionPtr> request = RunSessionRequestAsync(self, start, seconds, operation);
    OnlineSessionPtr completed = co_await request;
    if (!(c = self.Get())) {
      Detach(AbandonCompletedSessionAsync(b, completed));
      co_return false;
    }
    if (!c->TryAcceptCompletedSession(std::move(completed), operation)) co_return false;
    co_return co_await WaitForNetworkListeningAsync(self, operation);
  } catch (...) {
    failure = std::current_exception();
  }
  // The teardown comes before Fail, so the Error state, and with it the offer to retry, appears
  // only after the session was left and the peer told to stop.
  co_await AbortFailedNetworkAsync(self, operation);
  if ((c = self.Get())) {
    c->Fail(IsTimeout(failure) ? OnlineServiceError::ConnectionTimedOut : Mapper::Map(failure), operation, failure);
  }
  co_return false;
}

engine::Task<bool> OnlineSessionController::QuickPlaySteps(Self self, bool requeue) {
  OnlineSessionController* c = self.Get();
  if (!c || c->session_ || !c->stateMachine_.TryBeginQuickPlay()) co_return false;
  c->lastAction_ = OnlineSessionAction::QuickPlay;
  // A re-queue keeps its "finding a new match" text up through the search.
  if (!requeue) c->userMessage_.clear();
  // Tested after the state has moved to quick play but before a number is taken, hence the -1.
  if (HasPendingServiceRequest()) {
    c->Fail(OnlineServiceError::ServiceUnavailable, -1, nullptr);
    co_return false;
  }
  const std::int32_t operation = c->operations_.Begin();
  c->cleanupCompleted_ = false;
  c->userRequestedLeave_ = false;
  c->handlingHostLoss_ = false;
  c->ClearQuickPlay();
  c->RaiseStateChanged();

  if (!co_await EnsureServicesReadyAsync(self, operation)) co_return false;
  if (!(c = self.Get())) co_return false;
  if (!c->PrepareRelayTransport()) {
    c->Fail(OnlineServiceError::NetworkStartFailed, operation, nullptr);
    co_return false;
  }
  std::exception_ptr failure;
  try {
    c->stateMachine_.TryJoinQuickPlay();
    c->RaiseStateChanged();
    engine::Ref<NetworkGameBootstrap> b = c->bootstrap;
    // The retry helper decides when to search, create or wait; these callbacks supply the work.
    // They hold the handle and the number rather than the controller, since they may run after
    // several waits. Moving to the creating state belongs to create, so the menu shows it only
    // when a search has given way to a new session.
    std::function<engine::Task<OnlineSessionPtr>()> join = [self, operation] {
      return SearchQuickPlayOnceAsync(self, operation);
    };
    std::function<engine::Task<OnlineSessionPtr>()> create = [self, operation] {
      if (OnlineSessionController* me = self.Get()) {
        me->stateMachine_.TryCreateQuickPlay();
        me->RaiseStateChanged();
      }
      return RunSessionRequestAsync(
          self, [] { return OnlineSessionServices::Current().CreateSessionAsync(QuickPlayRules::PublicSessionOptions()); },
          OnlineSessionTimeouts::CreateSessionSeconds, operation);
    };
    // The rules count in milliseconds and Delay in seconds: 1500 becomes 1.5.
    std::function<engine::Task<void>(int)> delay = [](int milliseconds) { return engine::Delay(milliseconds / 1000.0); };
    std::function<int(int)> retryDelay = [](int attempt) { return QuickPlayRules::RetryDelayMilliseconds(attempt, engine::World::Current().GetRandom()); };
    std::function<bool()> isCurrent = [self, operation] {
      const OnlineSessionController* me = self.Get();
      return me && !me->isDestroyed_ && me->IsCurrent(operation);
    };
    engine::Task<OnlineSessionPtr> search =
        QuickPlayRules::JoinOrCreateWithRetriesAsync<OnlineSessionPtr>(join, create, delay, retryDelay, isCurrent);
    OnlineSessionPtr found = co_await search;
    if (!(c = self.Get())) {
      Detach(AbandonCompletedSessionAsync(b, found));
      co_return false;
    }
    // Accepted before the compatibility test on purpose: only a bound session can be left by
    // AbortFailedNetworkAsync when the test below throws. A null result has already thrown inside
    // the call, so found can be read afterwards.
    if (!c->TryAcceptCompletedSession(found, operation)) co_return false;
    if (!QuickPlayRules::IsCompatible(found->IsPrivate(), found->MaxPlayers(), &found->Properties())) {
      throw services::SessionFailure(services::SessionFailureCode::InvalidOperation, QuickPlayRules::IncompatibleMessage);
    }
    co_return co_await WaitForNetworkListeningAsync(self, operation);
  } catch (...) {
    failure = std::current_exception();
  }
  // A cancelled search ends without an error message or cleanup, which are left to whatever
  // cancelled it.
  if (IsCancellation(failure)) co_return false;
  co_await AbortFailedNetworkAsync(self, operation);
  if ((c = self.Get())) c->Fail(Mapper::Map(failure), operation, failure);
  co_return false;
}

engine::Task<OnlineSessionPtr> OnlineSessionController::SearchQuickPlayOnceAsync(Self self, std::int32_t operation) {
  std::function<engine::Task<OnlineSessionPtr>()> start = [] {
    return OnlineSessionServices::Current().MatchmakeSessionAsync(QuickPlayRules::JoinOptions(),
                                                                  QuickPlayRules::PublicSessionOptions());
  };
  engine::Task<OnlineSessionPtr> request = RunSessionRequestAsync(self, start, OnlineSessionTimeouts::JoinSessionSeconds, operation);
  OnlineSessionPtr found = co_await request;
  const OnlineSessionController* c = self.Get();
  // lostSessionId_ is set when a quick play host is lost and emptied when the next session is
  // accepted, so other searches return their result here, null included.
  if (!found || !c || c->lostSessionId_.empty() || found->Id() != c->lostSessionId_) co_return found;
  // The lost host's session is still offered until its heartbeats lapse: leave it, stop the
  // peer its relay option started, and search on with the relay hand-over intact.
  engine::Ref<NetworkGameBootstrap> b = c->bootstrap;
  co_await TryLeaveOrDeleteAsync(found, false);
  if (netcode::NetworkManager* peer = netcode::NetworkManager::Current(); peer && peer->IsListening()) peer->Shutdown();
  co_await WaitForNetworkStoppedAsync();
  if (NetworkGameBootstrap* bootstrap = b.Get()) bootstrap->BeginRelaySession();
  throw services::SessionFailure(services::SessionFailureCode::SessionNotFound, "Only the lost Quick Play session was found.");
}

// ---- Common steps -----------------------------------------------------------------------------

engine::Task<bool> OnlineSessionController::EnsureServicesReadyAsync(Self self, std::int32_t operation) {
  // Being ready is not enough: the request may have been cancelled meanwhile, so the number is
  // checked on this path too. On the slow path a service failure is shown here, and callers only
  // have to stop.
  if (OnlineServicesGate::IsReady()) {
    const OnlineSessionController* c = self.Get();
    co_return c && c->IsCurrent(operation);
  }
  const OnlineServicesReadyResult result = co_await OnlineServicesGate::EnsureReadyAsync();
  OnlineSessionController* c = self.Get();
  if (!c || c->isDestroyed_ || !c->IsCurrent(operation)) co_return false;
  if (!result.Succeeded) {
    c->Fail(result.Error, operation, nullptr);
    co_return false;
  }
  co_return true;
}

bool OnlineSessionController::PrepareRelayTransport() {
  // All refusals come before BeginRelaySession, so a refused call leaves the bootstrap as it was.
  // Both the world's current peer and the bootstrap's own are tested, as they need not be the same
  // object, and a bootstrap set to direct LAN play is not switched to relay.
  NetworkGameBootstrap* b = bootstrap.Get();
  if (!b || HasPendingServiceRequest() || session_) return false;
  if (b->TransportMode() == NetworkGameBootstrap::NetworkTransportMode::LanDirectIp) return false;
  if (IsPeerRunning()) return false;
  if (const netcode::NetworkManager* peer = b->NetworkPeer(); peer && (peer->IsListening() || peer->IsShuttingDown())) {
    return false;
  }
  b->BeginRelaySession();
  return true;
}

engine::Task<OnlineSessionPtr> OnlineSessionController::RunSessionRequestAsync(
    Self self, std::function<engine::Task<OnlineSessionPtr>()> start, double seconds, std::int32_t operation) {
  const OnlineSessionController* c = self.Get();
  engine::Ref<NetworkGameBootstrap> b = c ? c->bootstrap : engine::Ref<NetworkGameBootstrap>();
  // Tells the fence whether the session is still wanted; a leave request counts as a no even
  // before the number is compared. The abandon callback below captures the bootstrap, not the
  // controller, so a session arriving after the controller is gone can still be left.
  auto isCurrent = [self, operation] {
    const OnlineSessionController* me = self.Get();
    return me && !me->isDestroyed_ && me->IsCurrent(operation) && !me->userRequestedLeave_;
  };
  auto abandon = [b](OnlineSessionPtr created) { return AbandonCompletedSessionAsync(b, std::move(created)); };
  return OnlineServiceRequests::Current().requestFence.RunAsync<OnlineSessionPtr>(std::move(start), seconds, isCurrent,
                                                                                  abandon);
}

engine::Task<void> OnlineSessionController::AbandonCompletedSessionAsync(engine::Ref<NetworkGameBootstrap> b,
                                                                         OnlineSessionPtr created) {
  if (!created) co_return;
  co_await TryLeaveOrDeleteAsync(created, true);
  // Without the scene's bootstrap the world's peer is stopped directly: a late session never
  // leaves a peer running.
  StopNetwork(b.Get());
}

bool OnlineSessionController::TryAcceptCompletedSession(OnlineSessionPtr created, std::int32_t operation) {
  // A session nobody wants any more is given back in the background and the caller just gets
  // false. Only for a wanted request is a null session an error, thrown for the caller's catch to
  // report.
  if (isDestroyed_ || !IsCurrent(operation) || userRequestedLeave_) {
    Detach(AbandonCompletedSessionAsync(bootstrap, std::move(created)));
    return false;
  }
  if (!created) throw services::SessionFailure(services::SessionFailureCode::Unknown, "The session service sent no session.");
  BindSession(created);
  lostSessionId_.clear();
  // Records whether this player hosted when the session was accepted; HandleSessionHostChanged
  // ignores host changes if so.
  subscribedToOriginalHost_ = created->IsHost();
  localState_.Assign(created->Id(), created->Code(), OnlineServicesGate::PlayerId(), created->IsHost());
  stateMachine_.TryEnterRoom();
  if (IsNetworkListening()) stateMachine_.TryBecomeConnected();
  RaiseStateChanged();
  return true;
}

void OnlineSessionController::BindSession(OnlineSessionPtr bound) {
  // There is one set of tokens, so the old session must be unsubscribed before the subscriptions
  // below overwrite them.
  if (session_ && session_ != bound) UnsubscribeSession(session_.get());
  session_ = std::move(bound);
  if (!session_) return;
  Self self = Me();
  deletedToken_ = session_->Deleted().Subscribe([self] {
    if (OnlineSessionController* c = self.Get()) c->HandleSessionEnded();
  });
  removedToken_ = session_->RemovedFromSession().Subscribe([self] {
    if (OnlineSessionController* c = self.Get()) c->HandleSessionEnded();
  });
  hostChangedToken_ = session_->HostChanged().Subscribe([self] {
    if (OnlineSessionController* c = self.Get()) c->HandleSessionHostChanged();
  });
  joinedToken_ = session_->PlayerJoined().Subscribe([self](const std::string&) {
    if (OnlineSessionController* c = self.Get()) c->HandleSessionPlayersChanged();
  });
  leftToken_ = session_->PlayerHasLeft().Subscribe([self](const std::string&) {
    if (OnlineSessionController* c = self.Get()) c->HandleSessionPlayersChanged();
  });
}

void OnlineSessionController::UnsubscribeSession(IOnlineSession* bound) {
  if (!bound) return;
  bound->Deleted().Unsubscribe(deletedToken_);
  bound->RemovedFromSession().Unsubscribe(removedToken_);
  bound->HostChanged().Unsubscribe(hostChangedToken_);
  bound->PlayerJoined().Unsubscribe(joinedToken_);
  bound->PlayerHasLeft().Unsubscribe(leftToken_);
}

engine::Task<bool> OnlineSessionController::WaitForNetworkListeningAsync(Self self, std::int32_t operation) {
  const double deadline = Now() + OnlineSessionTimeouts::NetworkConnectSeconds;
  while (!IsNetworkListening()) {
    const OnlineSessionController* c = self.Get();
    // The loop ends for several reasons, told apart below. A cancelled or left request returns
    // false and touches nothing, since its canceller cleans up. The network is then read once
    // more, so a connection made right at the deadline still counts as success; only a real
    // timeout is torn down and shown.
    if (!c || c->isDestroyed_ || !c->IsCurrent(operation) || Now() >= deadline) break;
    co_await NextFrame();
  }
  OnlineSessionController* c = self.Get();
  if (!c || c->isDestroyed_ || !c->IsCurrent(operation) || c->userRequestedLeave_) co_return false;
  if (IsNetworkListening()) {
    c->stateMachine_.TryBecomeConnected();
    c->RaiseStateChanged();
    co_return true;
  }
  co_await AbortFailedNetworkAsync(self, operation);
  if ((c = self.Get())) c->Fail(OnlineServiceError::ConnectionTimedOut, operation, nullptr);
  co_return false;
}

void OnlineSessionController::HandleSessionPlayersChanged() {
  RefreshLifecycleFromNetwork();
  RaiseStateChanged();
}

// ---- Session events, engine log, host loss ----------------------------------------------------

void OnlineSessionController::HandleSessionEnded() {
  // Deleting or leaving a session on the player's request can raise these same events, which must
  // not be shown as a lost session.
  if (userRequestedLeave_) return;
  Detach(CleanupAfterHostLossAsync(OnlineServiceError::SessionEnded));
}

void OnlineSessionController::HandleSessionHostChanged() {
  // For a player who joined, a change of host is the loss of the host: the match is not carried
  // over to the new one.
  if (userRequestedLeave_ || !session_ || subscribedToOriginalHost_) return;
  Detach(CleanupAfterHostLossAsync(OnlineServiceError::HostDisconnected));
}

void OnlineSessionController::HandleEngineLog(const std::string& condition, const std::string&, engine::LogType type) {
  // The text test comes first because the handler sees the engine's messages of every kind. A
  // match the text does not concern, such as one over a direct connection, is left alone by the
  // relay test.
  if (!RelayRecoveryRules::RequiresFreshAllocation(condition, type)) return;
  if (IsLeaveOrLossUnderWay() || !stateMachine_.IsInSession() || !IsRelaySessionActive()) return;
  Detach(CleanupAfterHostLossAsync(OnlineServiceError::RelayConnectionFailed));
}

engine::Task<void> OnlineSessionController::CleanupAfterHostLossAsync(OnlineServiceError error) {
  return HostLossSteps(Me(), error);
}

engine::Task<void> OnlineSessionController::HostLossSteps(Self self, OnlineServiceError error) {
  OnlineSessionController* c = self.Get();
  // One loss can be noticed by a session event, the frame's status check and the engine log. The
  // first to get here does the cleanup and the rest return.
  if (!c || c->IsLeaveOrLossUnderWay()) co_return;
  const bool wasQuickPlay = c->stateMachine_.IsQuickPlay();
  // Read now because the cleanup clears localState_ and the lines below change the state.
  // SearchQuickPlayOnceAsync uses the id to refuse the dead session if matchmaking offers it
  // again.
  if (wasQuickPlay) c->lostSessionId_ = c->localState_.SessionId();
  c->handlingHostLoss_ = true;
  c->operations_.Cancel();
  c->lastError_ = error;
  c->userMessage_ = Mapper::GetUserMessage(error);
  c->CancelLocalGameplayInput();
  c->stateMachine_.TryBecomeDisconnected();
  c->stateMachine_.TryFail();
  c->RaiseStateChanged();

  co_await LeaveSessionInternalAsync(self, false);
  RestoreLocalRuntime();
  c = self.Get();
  // A private room stops here with its error on screen; only quick play looks for another match.
  // The flags are tested again after each wait, since the player may have left or the app begun to
  // quit meanwhile.
  if (!wasQuickPlay || !c || c->userRequestedLeave_ || c->quitting_ || c->isDestroyed_) co_return;
  co_await WaitForNetworkStoppedAsync();
  c = self.Get();
  if (!c || c->userRequestedLeave_ || c->quitting_ || c->isDestroyed_) co_return;
  // Kept set until the old peer has stopped or the wait has run out, so late signs of the same
  // loss are ignored. It must be clear, and the state Idle, before the new search begins.
  c->handlingHostLoss_ = false;
  c->stateMachine_.TryReturnToIdle();
  c->userMessage_ = error == OnlineServiceError::RelayConnectionFailed ? NetworkChangedRequeueText : HostLeftRequeueText;
  c->RaiseStateChanged();
  co_await QuickPlaySteps(self, true);
}

void OnlineSessionController::ReturnToMenuAfterHostLoss() {
  RestoreLocalRuntime();
  OnlineSessionIntent::SetReturnToOnlineMenu(true);
  SceneNavigator::LoadMainMenu();
}

void OnlineSessionController::HandleAndroidBack() {
  if (userRequestedLeave_ || stateMachine_.State() == OnlineMenuState::Leaving) return;
  // With no session recorded there is nothing to leave, so the menu is loaded directly. An Error
  // state that still has a session goes through RequestLeave.
  if (stateMachine_.State() == OnlineMenuState::Disconnected ||
      (stateMachine_.State() == OnlineMenuState::Error && !localState_.HasSession())) {
    ReturnToMenuAfterHostLoss();
    return;
  }
  RequestLeave();
}

// ---- Leave and teardown -----------------------------------------------------------------------

void OnlineSessionController::RequestLeave() { Detach(LeaveSteps(Me())); }

engine::Task<void> OnlineSessionController::RequestLeaveAsync() { return LeaveSteps(Me()); }

engine::Task<void> OnlineSessionController::LeaveSteps(Self self) {
  OnlineSessionController* c = self.Get();
  // A second leave request returns at once, so its task may complete before the first one has
  // finished leaving. The operations are cancelled before the first wait, which makes running
  // requests stale.
  if (!c || c->userRequestedLeave_) co_return;
  c->operations_.Cancel();
  c->userRequestedLeave_ = true;
  c->stateMachine_.TryBeginLeave();
  c->RaiseStateChanged();
  c->CancelLocalGameplayInput();

  co_await LeaveSessionInternalAsync(self, true);
  // The menu is loaded only after this wait, because a peer still shutting down would block the
  // next online request.
  co_await WaitForNetworkStoppedAsync();
  RestoreLocalRuntime();
  c = self.Get();
  if (!c || c->quitting_ || c->isDestroyed_) co_return;
  OnlineSessionIntent::SetReturnToOnlineMenu(true);
  SceneNavigator::LoadMainMenu();
}

engine::Task<void> OnlineSessionController::LeaveSessionInternalAsync(Self self, bool deleteIfHost) {
  OnlineSessionController* c = self.Get();
  // The cleanup runs once per request. The session is moved out, the flag set and the local state
  // cleared before the first wait, so a second caller arriving during it finds nothing to do and
  // returns without waiting. What is needed afterwards is copied, as the controller may be gone by
  // then.
  if (!c || c->cleanupCompleted_) co_return;
  OnlineSessionPtr taken = std::move(c->session_);
  c->session_.reset();
  c->cleanupCompleted_ = true;
  c->UnsubscribeSession(taken.get());
  c->localState_.Clear();
  c->ClearQuickPlay();
  const bool quitting = c->quitting_;
  engine::Ref<NetworkGameBootstrap> b = c->bootstrap;
  if (!quitting) co_await TryLeaveOrDeleteAsync(std::move(taken), deleteIfHost);
  StopNetwork(b.Get());
}

engine::Task<void> OnlineSessionController::TryLeaveOrDeleteAsync(OnlineSessionPtr current, bool deleteIfHost) {
  if (!current) co_return;
  std::exception_ptr failure;
  try {
    engine::Task<void> operation =
        deleteIfHost && current->IsHost() ? current->AsHost().DeleteAsync() : current->LeaveAsync();
    // Counted until the service call itself ends, not until the wait below gives up. If the call
    // needs longer than LeaveSessionSeconds, this function logs the timeout and returns, but
    // HasPendingServiceRequest stays true until ObserveTeardownAsync sees the call finish, and new
    // requests are held back until then.
    ++OnlineServiceRequests::Current().pendingTeardowns;
    Detach(ObserveTeardownAsync(operation));
    co_await OnlineTaskTimeout::Run(operation, OnlineSessionTimeouts::LeaveSessionSeconds);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) LogTechnical(failure);
}

engine::Task<void> OnlineSessionController::ObserveTeardownAsync(engine::Task<void> operation) {
  try {
    if (operation.IsValid()) co_await operation;
  } catch (...) {
    // The leave's own waiter has logged it; the count falls either way.
  }
  --OnlineServiceRequests::Current().pendingTeardowns;
}

engine::Task<void> OnlineSessionController::AbortFailedNetworkAsync(Self self, std::int32_t operation) {
  const OnlineSessionController* c = self.Get();
  // A stale number means that another cleanup or request has taken over, and the session held now
  // may not be this request's to close.
  if (!c || c->isDestroyed_ || !c->IsCurrent(operation)) co_return;
  co_await LeaveSessionInternalAsync(self, true);
}

void OnlineSessionController::StopNetwork(NetworkGameBootstrap* b) {
  if (b) {
    b->Stop();
    return;
  }
  if (netcode::NetworkManager* peer = netcode::NetworkManager::Current(); peer && peer->IsListening()) peer->Shutdown();
}

engine::Task<void> OnlineSessionController::WaitForNetworkStoppedAsync() {
  // Running out of time is not reported; PrepareRelayTransport tests the peer again and refuses to
  // start on one still running.
  const double deadline = Now() + StopWaitSeconds;
  while (Now() < deadline) {
    const netcode::NetworkManager* peer = netcode::NetworkManager::Current();
    if (!peer || (!peer->IsListening() && !peer->IsShuttingDown())) break;
    co_await NextFrame();
  }
}

void OnlineSessionController::RestoreLocalRuntime() {
  // Time scale and audio pause are set outside this scene's objects, so a pause active when the
  // match ends would carry over into the menu.
  engine::World::Current().GetTime().SetTimeScale(1.0f);
  engine::AudioListener::Current().SetPaused(false);
}

void OnlineSessionController::CancelLocalGameplayInput() {
  for (NetworkParticipant* p : GetScene().FindAll<NetworkParticipant>()) {
    if (!p->IsLocalHuman()) continue;
    if (MobileInputController* input = p->Owner().Find<MobileInputController>()) input->CancelInput();
  }
}

// ---- Quick play -------------------------------------------------------------------------------

void OnlineSessionController::ClearQuickPlay() {
  // closingQuickPlay_ is left alone, as CloseQuickPlaySteps clears it itself when it ends.
  quickPlayCountdown_.Reset();
  quickPlayAdmissionClosed_ = false;
  canStartQuickPlayGameplay_ = false;
}

void OnlineSessionController::UpdateQuickPlay() {
  if (!stateMachine_.IsQuickPlay() || !session_) return;
  NetworkMatchHub* hub = NetworkMatchHub::Instance();
  if (!hub || !hub->IsSpawned()) return;
  if (hub->IsServer()) {
    // Either flag stops the countdown, so the match is not closed and started a second time while
    // the first attempt is saving or after it has succeeded.
    if (closingQuickPlay_ || quickPlayAdmissionClosed_ || hub->Phase() != RoundState::Waiting) return;
    std::int32_t players = 1;
    try {
      players = session_->PlayerCount();
    } catch (...) {
      players = 1;
    }
    // Keeps the count within 1 to 4: a reading of 0 becomes 1 and 6 becomes 4. If the session
    // cannot tell, the host alone is counted.
    players = std::clamp(players, 1, 4);
    const bool ended = quickPlayCountdown_.Tick(session_->IsHost(), players, Now());
    hub->ServerSetQuickPlaySeconds(quickPlayCountdown_.SecondsRemaining());
    if (ended) Detach(CloseAndStartQuickPlayAsync());
    return;
  }
  // Clients run no countdown of their own. They follow the seconds the server publishes: 0 moves
  // them to the starting state, and another value while the round is still waiting takes them
  // back.
  if (hub->QuickPlaySeconds() == 0) {
    if (stateMachine_.TryStartQuickPlay()) RaiseStateChanged();
    return;
  }
  if (hub->Phase() == RoundState::Waiting && stateMachine_.State() == OnlineMenuState::StartingQuickPlayMatch) {
    if (stateMachine_.TryResumeQuickPlayWaiting()) RaiseStateChanged();
  }
}

engine::Task<void> OnlineSessionController::CloseAndStartQuickPlayAsync() { return CloseQuickPlaySteps(Me()); }

engine::Task<void> OnlineSessionController::CloseQuickPlaySteps(Self self) {
  OnlineSessionController* c = self.Get();
  if (!c || c->closingQuickPlay_ || !c->session_ || !c->session_->IsHost()) co_return;
  c->closingQuickPlay_ = true;
  c->quickPlayAdmissionClosed_ = true;
  c->stateMachine_.TryStartQuickPlay();
  c->RaiseStateChanged();
  // Session and number are noted before the wait so that the result is used only if both still
  // hold. The lambda may capture by reference because it lives in the same coroutine frame as what
  // it refers to.
  const OnlineSessionPtr remembered = c->session_;
  const std::int32_t operation = c->operations_.Generation();
  auto stillOurs = [&self, &remembered] {
    const OnlineSessionController* me = self.Get();
    return me && !me->isDestroyed_ && !me->userRequestedLeave_ && me->session_ == remembered;
  };

  std::exception_ptr failure;
  try {
    IOnlineSessionHostView& host = remembered->AsHost();
    // The session is locked and marked as playing, and that is saved, before bots fill the roster,
    // so a late player is not matched into a seat a bot is about to take.
    host.SetLocked(true);
    host.SetProperty(QuickPlayRules::StateProperty(QuickPlayRules::Playing));
    co_await OnlineTaskTimeout::Run(host.SavePropertiesAsync(), PropertySaveSeconds);
    c = self.Get();
    if (stillOurs() && c->IsCurrent(operation)) {
      NetworkMatchDirector* director = c->GetScene().FindFirst<NetworkMatchDirector>(true);
      if (!director || !director->ServerFillQuickPlayRosterWithBots()) {
        throw services::SessionFailure(services::SessionFailureCode::InvalidOperation, RosterFillFailedMessage);
      }
      // Set before the start call, so code that reads it during the call already sees true.
      c->canStartQuickPlayGameplay_ = true;
      if (!director->ServerTryStartMatch()) {
        throw services::SessionFailure(services::SessionFailureCode::InvalidOperation, RosterChangedMessage);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // If the session is no longer ours, a leave or host loss is already cleaning up and this failure
  // is dropped.
  if (failure && stillOurs()) {
    co_await AbortFailedNetworkAsync(self, operation);
    if ((c = self.Get())) {
      c->Fail(IsTimeout(failure) ? OnlineServiceError::ConnectionTimedOut : Mapper::Map(failure), operation, failure);
    }
  }
  // Reached on success and failure alike. After a successful start quickPlayAdmissionClosed_
  // remains set, so the countdown does not run again until ClearQuickPlay.
  if ((c = self.Get())) c->closingQuickPlay_ = false;
}

}  // namespace game
