#pragma once
// The offline arena's screen views: the HUD canvas "HUD" with its "SafeArea" (score and round
// lines, the message and countdown panels, the impact read-out), the MENU button, and the
// overlays drawn above the HUD in this order: the upgrade panel, the match result, the pause
// panel (each a nested canvas whose backdrop takes every pointer aimed under it). Their
// controllers go on "HUD": MatchHUDController, UpgradeSelectionController, GamePauseController.
//
// Built inside the scene build, before anything wakes. The round driver always gets the HUD;
// it gets the upgrade panel only when a human picks (not with a bot in the human's seat).
#include <string>
#include <string_view>

#include "game/scenes/PrototypeArenaScene.h"

namespace engine {
class Entity;
class Label;
class Scene;
}  // namespace engine

namespace game {

class GamePauseController;
class MatchHUDController;
class UpgradeSelectionController;

struct MatchHudView {
  static constexpr std::string_view RootName = "HUD";
  static constexpr int HudOrder = 10;
  static constexpr int UpgradeOrder = 20;
  static constexpr int ResultOrder = 30;
  static constexpr int PauseButtonOrder = 35;
  static constexpr int PauseOrder = 40;
  static constexpr int SettingsOrder = 50;

  // Paths from the scene root, for tests and the touch HUD.
  static constexpr std::string_view SafeAreaPath = "HUD/SafeArea";
  static constexpr std::string_view ScoreTextPath = "HUD/SafeArea/ScoreText";
  static constexpr std::string_view RoundTextPath = "HUD/SafeArea/RoundText";
  static constexpr std::string_view MessagePanelPath = "HUD/SafeArea/SkorrunPanel";
  static constexpr std::string_view MessageTextPath = "HUD/SafeArea/SkorrunPanel/SkorrunText";
  static constexpr std::string_view CountdownPanelPath = "HUD/SafeArea/CountdownPanel";
  static constexpr std::string_view CountdownTextPath = "HUD/SafeArea/CountdownPanel/CountdownText";
  static constexpr std::string_view ImpactReadoutPath = "HUD/SafeArea/ImpactReadout";
  static constexpr std::string_view PauseButtonPath = "HUD/SafeArea/PauseLayer/PauseButton";
  static constexpr std::string_view PausePanelPath = "HUD/SafeArea/PausePanel";
  static constexpr std::string_view SettingsPanelPath = "HUD/SettingsPanel";
  static constexpr std::string_view ResumeButtonPath = "HUD/SafeArea/PausePanel/ResumeButton";
  static constexpr std::string_view SettingsButtonPath = "HUD/SafeArea/PausePanel/SettingsButton";
  static constexpr std::string_view PauseMainMenuButtonPath = "HUD/SafeArea/PausePanel/MainMenuButton";
  static constexpr std::string_view UpgradePanelPath = "HUD/SafeArea/UpgradePanel";
  static constexpr std::string_view UpgradeTitlePath = "HUD/SafeArea/UpgradePanel/Title";
  static constexpr std::string_view ResultPanelPath = "HUD/SafeArea/MatchResultPanel";
  static constexpr std::string_view ResultTitlePath = "HUD/SafeArea/MatchResultPanel/ResultTitle";
  static constexpr std::string_view MatchWinnerPath = "HUD/SafeArea/MatchResultPanel/MatchWinner";
  static constexpr std::string_view FinalScoresPath = "HUD/SafeArea/MatchResultPanel/FinalScores";
  static constexpr std::string_view RematchButtonPath = "HUD/SafeArea/MatchResultPanel/RematchButton";
  static constexpr std::string_view ResultMainMenuButtonPath = "HUD/SafeArea/MatchResultPanel/MainMenuButton";
  static constexpr std::string_view ChangeLoadoutButtonPath = "HUD/SafeArea/MatchResultPanel/ChangeLoadout";
  // "HUD/SafeArea/UpgradePanel/Choice0" .. "Choice2".
  static std::string ChoicePath(int index);

  engine::Entity* root = nullptr;
  engine::Entity* safeArea = nullptr;
  MatchHUDController* hud = nullptr;
  UpgradeSelectionController* upgradePanel = nullptr;
  GamePauseController* pause = nullptr;
  // The old impact read-out, which the touch vitals replace.
  engine::Entity* impactBackground = nullptr;
  engine::Label* impactText = nullptr;
};

MatchHudView BuildMatchHud(engine::Scene& scene, const PrototypeArenaScene::Objects& objects, bool humanPicks);

}  // namespace game
