/*
 * Answers the session view's questions by asking a session controller and sends its requests on to
 * that controller. Each call resolves the controller afresh and keeps no pointer between calls, so
 * a controller that appears, is swapped or goes away is noticed at the next call. Without one,
 * reads give Idle, false, an empty string or no value, and requests do nothing. Code and host flag
 * come from the controller's local record, while player count and properties need its live session
 * object, so the two groups can differ in what they have to tell.
 */
#include "game/online/OnlineSessionControllerLink.h"

#include "game/online/OnlineSessionController.h"
#include "services/client/SessionHandle.h"

namespace game {

OnlineSessionController* OnlineSessionControllerLink::Resolve() const {
  // A controller set on the link wins over the scene-wide instance; the result can still be null,
  // so callers test it before use.
  if (OnlineSessionController* set = controller.Get()) return set;
  return OnlineSessionController::Instance();
}

bool OnlineSessionControllerLink::Present() const { return Resolve() != nullptr; }

OnlineMenuState OnlineSessionControllerLink::State() const {
  const OnlineSessionController* c = Resolve();
  return c ? c->State() : OnlineMenuState::Idle;
}

bool OnlineSessionControllerLink::IsQuickPlay() const {
  const OnlineSessionController* c = Resolve();
  return c && c->IsQuickPlay();
}

bool OnlineSessionControllerLink::HasSession() const {
  const OnlineSessionController* c = Resolve();
  // Either source is enough: with a record but no live session this is true while
  // SessionPlayerCount and SessionProperty still answer none.
  return c && (c->Session() != nullptr || c->LocalState().HasSession());
}

std::string OnlineSessionControllerLink::SessionCode() const {
  const OnlineSessionController* c = Resolve();
  return c ? c->LocalState().SessionCode() : std::string();
}

bool OnlineSessionControllerLink::IsSessionHost() const {
  const OnlineSessionController* c = Resolve();
  return c && c->LocalState().IsSessionHost();
}

std::optional<std::int32_t> OnlineSessionControllerLink::SessionPlayerCount() const {
  const OnlineSessionController* c = Resolve();
  if (!c || !c->Session()) return std::nullopt;
  return c->Session()->PlayerCount();
}

std::optional<std::string> OnlineSessionControllerLink::SessionProperty(std::string_view key) const {
  const OnlineSessionController* c = Resolve();
  if (!c || !c->Session()) return std::nullopt;
  const auto& properties = c->Session()->Properties();
  // The map is keyed by std::string, so the view is copied into one for the lookup.
  const auto found = properties.find(std::string(key));
  if (found == properties.end()) return std::nullopt;
  return found->second.value;
}

std::string OnlineSessionControllerLink::UserMessage() const {
  const OnlineSessionController* c = Resolve();
  return c ? c->UserMessage() : std::string();
}

bool OnlineSessionControllerLink::QuickPlayAdmissionClosed() const {
  const OnlineSessionController* c = Resolve();
  return c && c->QuickPlayAdmissionClosed();
}

bool OnlineSessionControllerLink::CanRetryRequest() const {
  const OnlineSessionController* c = Resolve();
  return c && c->CanRetryRequest();
}

bool OnlineSessionControllerLink::IsHandlingHostLoss() const {
  const OnlineSessionController* c = Resolve();
  return c && c->IsHandlingHostLoss();
}

// The controller leaves Idle only for a request it took from the relay intent.
bool OnlineSessionControllerLink::TookRelayIntent() const {
  const OnlineSessionController* c = Resolve();
  // Any one sign counts, so a controller that is Idle again but still holds a session record is
  // reported as having taken the request.
  return c && (c->State() != OnlineMenuState::Idle || c->IsQuickPlay() || c->LocalState().HasSession());
}

void OnlineSessionControllerLink::RetryLastRequest() {
  if (OnlineSessionController* c = Resolve()) c->RetryLastRequest();
}

void OnlineSessionControllerLink::RequestLeave() {
  if (OnlineSessionController* c = Resolve()) c->RequestLeave();
}

void OnlineSessionControllerLink::ReturnToMenuAfterHostLoss() {
  if (OnlineSessionController* c = Resolve()) c->ReturnToMenuAfterHostLoss();
}

engine::Event<>* OnlineSessionControllerLink::StateChanged() {
  OnlineSessionController* c = Resolve();
  // The event belongs to the controller resolved now; a later call may return another controller's
  // event or null, so a subscriber must not take the pointer as lasting.
  return c ? &c->StateChanged : nullptr;
}

}  // namespace game
