#pragma once
// The spectator flow's screen, built with the kit when the flow first needs it: the root canvas
// "EliminationSpectatorUI" (sorting order 120, scaled against 1920 × 1080, taking pointers) with
// a "SafeArea" inside; the knock-out card "EliminatedChoice" (a dim layer over the whole screen
// holding the "Card" with its title, help line and the SPECTATE MATCH and LEAVE MATCH buttons);
// and the bar "SpectatorBar" at the bottom centre of the safe area (clear of the HUD's round
// and score box at the top) with the watched wizard's name and a LEAVE button. Both start
// hidden; the controller shows them.
//
// Lives on the spectator controller's object, which finds it.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "game/presentation/IEliminationSpectatorScreen.h"

namespace game {

class EliminationSpectatorScreen : public engine::Component, public IEliminationSpectatorScreen {
 public:
  static constexpr std::string_view RootName = "EliminationSpectatorUI";
  static constexpr int SortingOrder = 120;
  static constexpr engine::Color DimColor{0.01f, 0.015f, 0.035f, 0.72f};
  static constexpr engine::Color BarColor{0.025f, 0.038f, 0.068f, 0.94f};
  // The bar's middle lies 119 units above the bottom of the safe area: its lower edge 10 units
  // above the online HUD's spell levels.
  static constexpr engine::Vec2 BarAnchor{0.5f, 0.0f};
  static constexpr engine::Vec2 BarPosition{0.0f, 119.0f};
  static constexpr engine::Vec2 BarSize{820.0f, 92.0f};

  // Paths from the scene root, for tests.
  static constexpr std::string_view ChoicePath = "EliminationSpectatorUI/EliminatedChoice";
  static constexpr std::string_view TitlePath = "EliminationSpectatorUI/EliminatedChoice/Card/Title";
  static constexpr std::string_view SpectatePath = "EliminationSpectatorUI/EliminatedChoice/Card/Spectate";
  static constexpr std::string_view ChoiceLeavePath = "EliminationSpectatorUI/EliminatedChoice/Card/Leave";
  static constexpr std::string_view BarPath = "EliminationSpectatorUI/SafeArea/SpectatorBar";
  static constexpr std::string_view WatchingPath = "EliminationSpectatorUI/SafeArea/SpectatorBar/Watching";
  static constexpr std::string_view BarLeavePath = "EliminationSpectatorUI/SafeArea/SpectatorBar/Leave";

  void BuildSpectatorScreen(EliminationSpectatorController& controller) override;
};

}  // namespace game
