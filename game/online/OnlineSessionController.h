#pragma once
// The one component of the online arena scene that talks to the online services. When the scene
// starts it runs the request the main menu recorded (create a private room, join one by code, or
// quick play): services ready, the bootstrap switched to the relay, the session asked for
// through the world's request fence, bound with its five events, then a frame-by-frame wait for
// the netcode peer that the services' relay option starts. Every frame it follows the network and
// the match hub and keeps its state machine in step; every failure ends in Fail (state Error, one
// player message, one "[OnlineSession] " warning).
//
// Host or relay loss (the session's deleted/removed events, a host change seen by a client, the
// bootstrap's failure status, the relay's refusal line in the log) is handled once: the session
// is left, the network stopped, and a quick-play player searches again. The player's own leave
// deletes a hosted session (else leaves), stops the network and returns to the Play screen.
// Every leave and delete is counted in the world until the platform has really finished it.
//
// Every asynchronous step is a task that reaches the controller through a Ref and goes quiet once
// the component is gone; steps nobody waits for run as world tasks, and a failure inside one
// ends that step with a warning, never the frame.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "game/contracts/IOnlineSessionStatusQuery.h"
#include "game/contracts/ISessionLabelQuery.h"
#include "game/contracts/OnlineMatchLinks.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/online/IOnlineSessionService.h"
#include "game/online/OnlineMenuStateMachine.h"
#include "game/online/OnlineOperationToken.h"
#include "game/online/OnlineServiceError.h"
#include "game/contracts/IOnlineSessionStatus.h"
#include "game/online/OnlineSessionLocalState.h"
#include "game/online/QuickPlayCountdown.h"
#include "game/shell/OnlineSessionIntent.h"

namespace game {

class OnlineSessionController final : public engine::Component,
                                      public IOnlineSessionLeave,
                                      public ISessionLabelQuery,
                                      public IOnlineSessionStatusQuery,
                                      public IOnlineSessionStatus {
 public:
  using Self = engine::Ref<OnlineSessionController>;
  static constexpr const char* LogPrefix = "[OnlineSession] ";
  static constexpr const char* HostLeftRequeueText = "HOST LEFT \u2014 FINDING A NEW MATCH";
  static constexpr const char* NetworkChangedRequeueText = "NETWORK CHANGED \u2014 FINDING A NEW MATCH";
  static constexpr const char* PrivateRoomName = "OrvelleSkorrun Private Room";
  static constexpr const char* RosterFillFailedMessage = "Unable to fill the Quick Play roster.";
  static constexpr const char* RosterChangedMessage = "Roster changed during match start. Please find another match.";
  static constexpr double StopWaitSeconds = 2.0;
  static constexpr float PropertySaveSeconds = 20.0f;

  // The world's controller of the loaded online arena scene, or null.
  static OnlineSessionController* Instance();

  // Set in the scene, or the first bootstrap of the scene when the component wakes.
  engine::Ref<NetworkGameBootstrap> bootstrap;
  void Configure(NetworkGameBootstrap* configured) { bootstrap = configured; }

  OnlineMenuState State() const { return stateMachine_.State(); }
  const OnlineMenuStateMachine& StateMachine() const { return stateMachine_; }
  const OnlineSessionLocalState& LocalState() const { return localState_; }
  IOnlineSession* Session() const { return session_.get(); }
  OnlineServiceError LastError() const { return lastError_; }
  const std::string& UserMessage() const { return userMessage_; }
  bool IsQuickPlay() const override { return stateMachine_.IsQuickPlay(); }
  // What the online HUD and the debug overlay read.
  std::string StateName() const override;
  std::optional<std::string> SessionCode() const override;
  std::string PlayerId() const override { return localState_.VantorPlayerId(); }
  bool QuickPlayAdmissionClosed() const override { return quickPlayAdmissionClosed_; }
  bool CanStartQuickPlayGameplay() const override { return canStartQuickPlayGameplay_; }
  std::optional<std::int32_t> SessionPlayerCount() const override;
  bool IsRelaySessionActive() const;
  bool IsHandlingHostLoss() const { return handlingHostLoss_; }
  bool CanRetryRequest() const;
  static bool HasPendingServiceRequest();
  const QuickPlayCountdown& Countdown() const { return quickPlayCountdown_; }

  engine::Event<> StateChanged;

  engine::Task<bool> CreatePrivateRoomAsync();
  engine::Task<bool> JoinPrivateRoomAsync(std::string rawCode);
  engine::Task<bool> QuickPlayAsync();
  void RetryLastRequest();

  // Leaving and host loss.
  void RequestLeave() override;
  void LeaveAndReturnToMenu() { RequestLeave(); }
  engine::Task<void> RequestLeaveAsync();
  void ReturnToMenuAfterHostLoss();
  void HandleAndroidBack();
  engine::Task<void> CleanupAfterHostLossAsync(OnlineServiceError error);

  // The host's quick-play close: locked, "Playing", bots, start.
  engine::Task<void> CloseAndStartQuickPlayAsync();
  void ClearQuickPlay();

  // "P1".."P4" while a session is bound.
  std::optional<std::string> DisplayLabel(ParticipantId id) const override;

  // Engine-log and session-event reactions (public for the world's log stream and tests).
  void HandleEngineLog(const std::string& condition, const std::string& stackTrace, engine::LogType type);

  void OnWake() override;
  void OnEnabled() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDisabled() override;
  void OnDestroyed() override;
  void OnAppPause(bool paused) override;
  void OnAppQuit() override;

 private:
  Self Me() { return Self(this); }
  static engine::Task<void> StartFromIntentAsync(Self self);
  static engine::Task<bool> CreateSteps(Self self);
  static engine::Task<bool> JoinSteps(Self self, std::string rawCode);
  static engine::Task<bool> QuickPlaySteps(Self self, bool requeue = false);
  static engine::Task<void> HostLossSteps(Self self, OnlineServiceError error);
  static engine::Task<void> LeaveSteps(Self self);
  static engine::Task<void> CloseQuickPlaySteps(Self self);
  // One quick-play search; the session just lost to a host loss counts as none found.
  static engine::Task<OnlineSessionPtr> SearchQuickPlayOnceAsync(Self self, std::int32_t operation);

  // Common steps.
  static engine::Task<bool> EnsureServicesReadyAsync(Self self, std::int32_t operation);
  bool PrepareRelayTransport();
  static engine::Task<OnlineSessionPtr> RunSessionRequestAsync(Self self, std::function<engine::Task<OnlineSessionPtr>()> start,
                                                               double seconds, std::int32_t operation);
  bool TryAcceptCompletedSession(OnlineSessionPtr created, std::int32_t operation);
  // What a create and a join share once begun: services, relay, the fenced session request
  // (`start`), accepting its session and the network wait; a failure ends in Fail.
  static engine::Task<bool> RoomRequestSteps(Self self, std::int32_t operation,
                                             std::function<engine::Task<OnlineSessionPtr>()> start, double seconds);
  static engine::Task<void> AbandonCompletedSessionAsync(engine::Ref<NetworkGameBootstrap> bootstrap, OnlineSessionPtr created);
  void BindSession(OnlineSessionPtr bound);
  void UnsubscribeSession(IOnlineSession* bound);
  static engine::Task<bool> WaitForNetworkListeningAsync(Self self, std::int32_t operation);
  static bool IsNetworkListening();
  void RefreshLifecycleFromNetwork();
  void HandleSessionPlayersChanged();
  void HandleSessionEnded();
  void HandleSessionHostChanged();
  void RaiseStateChanged();
  void Fail(OnlineServiceError error, std::int32_t operation, std::exception_ptr failure);
  static void LogTechnical(std::exception_ptr failure);

  // Teardown.
  static engine::Task<void> LeaveSessionInternalAsync(Self self, bool deleteIfHost);
  static engine::Task<void> TryLeaveOrDeleteAsync(OnlineSessionPtr current, bool deleteIfHost);
  static engine::Task<void> ObserveTeardownAsync(engine::Task<void> operation);
  static engine::Task<void> AbortFailedNetworkAsync(Self self, std::int32_t operation);
  static void StopNetwork(NetworkGameBootstrap* bootstrap);
  static engine::Task<void> WaitForNetworkStoppedAsync();
  static void RestoreLocalRuntime();
  void CancelLocalGameplayInput();

  void UpdateQuickPlay();
  bool IsLeaveOrLossUnderWay() const { return userRequestedLeave_ || handlingHostLoss_; }
  bool IsCurrent(std::int32_t operation) const { return operations_.IsCurrent(operation); }
  // Runs a step nobody waits for; its failure becomes one warning.
  static void Detach(engine::Task<void> step);
  static double Now();

  OnlineMenuStateMachine stateMachine_;
  OnlineSessionLocalState localState_;
  OnlineOperationToken operations_;
  OnlineSessionPtr session_;
  bool userRequestedLeave_ = false;
  bool handlingHostLoss_ = false;
  bool subscribedToOriginalHost_ = true;
  bool cleanupCompleted_ = false;
  bool isDestroyed_ = false;
  bool quitting_ = false;
  OnlineSessionAction lastAction_ = OnlineSessionAction::None;
  std::string lastJoinCode_;
  // The quick-play session a host loss took, until the next session is accepted: its host may
  // still be offered for a few seconds though it is gone.
  std::string lostSessionId_;
  QuickPlayCountdown quickPlayCountdown_;
  bool closingQuickPlay_ = false;
  bool quickPlayAdmissionClosed_ = false;
  bool canStartQuickPlayGameplay_ = false;
  OnlineServiceError lastError_ = OnlineServiceError::None;
  std::string userMessage_;

  engine::EventToken deletedToken_{}, removedToken_{}, hostChangedToken_{}, joinedToken_{}, leftToken_{};
  engine::EventToken logToken_{};
  bool logSubscribed_ = false;
};

}  // namespace game
