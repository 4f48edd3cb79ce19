#pragma once
// The "MATCH SETUP" modal: the player picks the game mode and, for OrvelleSurvival, an arena
// of the arena catalog or a random one. Continue records the arena for the next match
// (ArenaSelection) and hands the mode to the caller; BACK and the back button close without
// calling it. At most one picker is open per world; a second Show is ignored.
//
// The catalog is read only through its bounds-checked lookups: the arena index is −1 (random)
// or an index the catalog holds, whatever the cycle or the initial arena.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/contracts/GameMode.h"

namespace engine {
class Button;
class Entity;
}  // namespace engine

namespace game {

class ArenaCatalog;

class GameModePicker : public engine::Component {
 public:
  using Selected = std::function<void(GameMode)>;

  static constexpr const char* ModalName = "GameModePicker";
  static constexpr int SortingOrder = 150;
  static constexpr const char* SuddenArenaText = "MAP: CONVERGENCE\nFixed arena • Instant ring-out";
  static constexpr const char* RandomArenaText = "MAP: RANDOM MAP  ›\nChoose from available maps";

  // Opens the picker over the root canvas above `parent` unless one is open. The arena catalog
  // is the world's "ArenaCatalog" unless one is given.
  static void Show(engine::Entity& parent, Selected selected, GameMode initialMode, std::int32_t initialArena);
  static void Show(engine::Entity& parent, Selected selected, GameMode initialMode, std::int32_t initialArena,
                   std::shared_ptr<const ArenaCatalog> catalog);
  // Hides and destroys the open picker's modal; the caller is not called.
  static void Close();
  // The open picker of the current world, or null.
  static GameModePicker* OpenPicker();

  GameMode Mode() const { return mode_; }
  int ArenaIndex() const { return arenaIndex_; }
  // The text the arena button shows for the current mode and arena.
  std::string ArenaText() const;

  void OnFrame() override;
  void OnDestroyed() override;

 private:
  void Build(engine::Entity& content, Selected selected, GameMode mode, std::int32_t initialArena,
             std::shared_ptr<const ArenaCatalog> catalog);
  void ChooseMode(GameMode mode);
  void NextArena();
  void Continue();
  void Refresh();

  GameMode mode_ = GameMode::OrvelleSurvival;
  std::shared_ptr<const ArenaCatalog> catalog_;
  int arenaIndex_ = -1;
  engine::Ref<engine::Button> survival_;
  engine::Ref<engine::Button> sudden_;
  engine::Ref<engine::Button> map_;
  engine::Ref<engine::Entity> modal_;
  Selected selected_;
};

}  // namespace game
