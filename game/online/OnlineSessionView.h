#pragma once
// What the room screen and the developer panel read of the scene's online session controller,
// and the three calls they make of it. The scene's link forwards to the controller; a test puts
// a double in its place. "Present" is false while the scene has no controller: every read then
// answers "no session, nothing under way".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/online/OnlineMenuStateMachine.h"

namespace game {

class OnlineSessionView : public engine::Component {
 public:
  // The first view of the current scene (inactive ones too) whose controller is present.
  static OnlineSessionView* Find();

  virtual bool Present() const = 0;
  virtual OnlineMenuState State() const = 0;
  virtual bool IsQuickPlay() const = 0;
  virtual bool HasSession() const = 0;
  virtual std::string SessionCode() const = 0;
  virtual bool IsSessionHost() const = 0;
  // None when there is no session or the count cannot be read.
  virtual std::optional<std::int32_t> SessionPlayerCount() const = 0;
  // The text of a session property; none when the session or the key is missing.
  virtual std::optional<std::string> SessionProperty(std::string_view key) const = 0;
  virtual std::string UserMessage() const = 0;
  virtual bool QuickPlayAdmissionClosed() const = 0;
  virtual bool CanRetryRequest() const = 0;
  virtual bool IsHandlingHostLoss() const = 0;
  // The controller has taken a relay request (create, join or quick play) in this scene.
  virtual bool TookRelayIntent() const = 0;

  virtual void RetryLastRequest() = 0;
  virtual void RequestLeave() = 0;
  virtual void ReturnToMenuAfterHostLoss() = 0;
  // Raised after each visible change; null while there is no controller.
  virtual engine::Event<>* StateChanged() = 0;
};

}  // namespace game
