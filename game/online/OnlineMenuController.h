#pragma once
// The main menu's private-room panel and its one door into online play: create a room (mode
// and arena, then loadout), join one by its code, and quick play (the menu's QUICK PLAY button
// and its quick-play restart come here too). Each ends the same way: the online intent is
// recorded and the online arena loads, where the session controller takes over.
//
// Nothing starts while an earlier online request or teardown is pending, and a latch lets one
// start through per visit (Hide clears it), so a double press loads the arena once. The panel's
// objects come from the scene (Configure); SetNavigation styles them and wires every button,
// each with exactly one handler however often it runs.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/contracts/GameMode.h"
#include "game/ui/IOnlineMenuPanel.h"
#include "game/ui/MainMenuController.h"

namespace engine {
class Button;
class Entity;
class Label;
class TextField;
}  // namespace engine

namespace game {

class OnlineMenuController final : public engine::Component, public IOnlineMenuPanel {
 public:
  static constexpr const char* TitleText = "PRIVATE ROOM";
  static constexpr const char* CreateLabel = "CREATE ROOM";
  static constexpr const char* JoinLabel = "JOIN ROOM";
  static constexpr const char* BackLabel = "BACK";
  static constexpr const char* JoinHintText = "Ask the host for their room code.";
  static constexpr const char* InvalidCodeText = "Enter a valid room code to join.";
  static constexpr const char* PendingText = "Finishing your previous connection… You can go Back and play Offline.";
  static constexpr int CodeCharacterLimit = 12;

  // The scene's objects, in this order.
  void Configure(engine::Entity* root, engine::Entity* home, engine::Entity* join, engine::Label* status,
                 engine::Button* create, engine::Button* joinRoom, engine::Button* back, engine::Button* retry,
                 engine::TextField* code, engine::Button* confirm, engine::Button* joinBack, engine::Entity* main,
                 engine::Button* quick);

  void SetNavigation(MainMenuController* menu) override;
  void Show() override;
  void Hide() override;
  bool IsOpen() const override;
  void BeginQuickPlay() override;
  bool HandleHardwareBack() override;

  void BeginCreate();
  // The create action without the pickers, as a script asks for it: the arena (0: random;
  // SuddenSkorrun always plays the fixed platform) and the saved loadout.
  void CreateWithSavedLoadout(GameMode mode, std::int32_t arenaId);
  void ShowHomePage();
  void ShowJoinPage();
  void Join();
  bool Dispatched() const { return dispatched_; }
  bool JoinPageShowing() const;
  engine::TextField* CodeField() const { return code_.Get(); }

  // The scene change; the navigator's online arena unless a test sets another.
  std::function<void()> startNetworkScene;

  void OnFrame() override;
  void OnDestroyed() override;

 private:
  bool CanStart() const;
  void Style();
  void Wire();
  void Unwire();
  void ShowCreatePicker(GameMode initialMode, std::int32_t initialArena);
  void Create(GameMode mode);
  void Dispatch();
  void BackPressed();
  void SetStatus(const std::string& text);
  engine::Entity& PickerParent();

  engine::Ref<engine::Entity> root_, home_, join_, main_;
  engine::Ref<engine::Label> status_;
  engine::Ref<engine::Button> create_, joinRoom_, back_, retry_, confirm_, joinBack_, quick_;
  engine::Ref<engine::TextField> code_;
  engine::Ref<MainMenuController> navigation_;
  bool dispatched_ = false;

  struct Wiring {
    engine::Ref<engine::Button> button;
    engine::EventToken token{};
  };
  std::vector<Wiring> wired_;
  engine::Ref<engine::TextField> submitField_;
  engine::EventToken submitToken_{};
};

}  // namespace game
