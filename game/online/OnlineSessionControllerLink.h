#pragma once
// The scene's OnlineSessionView over the real session controller: the one set on it, else the
// controller of the loaded scene, looked up at each read (it may come after this link).
#include "engine/core/Object.h"
#include "game/online/OnlineSessionView.h"

namespace game {

class OnlineSessionController;

class OnlineSessionControllerLink final : public OnlineSessionView {
 public:
  engine::Ref<OnlineSessionController> controller;

  bool Present() const override;
  OnlineMenuState State() const override;
  bool IsQuickPlay() const override;
  bool HasSession() const override;
  std::string SessionCode() const override;
  bool IsSessionHost() const override;
  std::optional<std::int32_t> SessionPlayerCount() const override;
  std::optional<std::string> SessionProperty(std::string_view key) const override;
  std::string UserMessage() const override;
  bool QuickPlayAdmissionClosed() const override;
  bool CanRetryRequest() const override;
  bool IsHandlingHostLoss() const override;
  bool TookRelayIntent() const override;
  void RetryLastRequest() override;
  void RequestLeave() override;
  void ReturnToMenuAfterHostLoss() override;
  engine::Event<>* StateChanged() override;

 private:
  OnlineSessionController* Resolve() const;
};

}  // namespace game
