#pragma once
// Placeholder of the online session controller (private rooms, joining by code, quick play,
// leaving and host loss), which is not built yet: only the reads and calls the room screen,
// the developer panel and the online menu make of it. Every read answers "nothing under way".
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/online/OnlineMenuStateMachine.h"
#include "game/online/OnlineSessionLocalState.h"

namespace services {
class SessionHandle;
}

namespace game {

class OnlineSessionController : public engine::Component {
 public:
  // The controller of the loaded online arena scene, or null.
  static OnlineSessionController* Instance();
  static bool HasPendingServiceRequest();

  OnlineMenuState State() const { return stateMachine_.State(); }
  const OnlineMenuStateMachine& StateMachine() const { return stateMachine_; }
  const OnlineSessionLocalState& LocalState() const { return localState_; }
  const std::shared_ptr<services::SessionHandle>& Session() const { return session_; }
  const std::string& UserMessage() const { return userMessage_; }
  bool IsQuickPlay() const { return stateMachine_.IsQuickPlay(); }
  bool QuickPlayAdmissionClosed() const { return false; }
  bool IsHandlingHostLoss() const { return false; }
  bool IsRelaySessionActive() const { return false; }
  bool CanRetryRequest() const { return false; }

  void RetryLastRequest();
  void RequestLeave();
  void ReturnToMenuAfterHostLoss();

  engine::Event<> StateChanged;

 private:
  OnlineMenuStateMachine stateMachine_;
  OnlineSessionLocalState localState_;
  std::shared_ptr<services::SessionHandle> session_;
  std::string userMessage_;
};

}  // namespace game
