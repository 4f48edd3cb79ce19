#pragma once
// The panel on which the human picks one of three upgrades between rounds. The round driver
// opens it with the human's command source and loadout; a pressed choice is submitted through
// that source (the authority applies it), and only an accepted one locks the panel, hides it
// and reports back. A refused choice leaves it open to choose again. A choice whose slot holds
// no spell reads "UNAVAILABLE" and cannot be pressed. While the match is paused (the pause
// panel is up) choices are ignored.
#include <array>
#include <span>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/gameplay/match/IUpgradeSelectionPanel.h"

namespace engine {
class Button;
class Entity;
class Image;
class Label;
}  // namespace engine

namespace game {

class RoundManager;

class UpgradeSelectionController : public engine::Component, public IUpgradeSelectionPanel {
 public:
  static constexpr int ChoiceCount = 3;
  static constexpr const char* MissingArgumentsMessage =
      "A command source, three upgrade choices, and a target loadout are required.";
  static constexpr const char* TitleSuffix = "\nChoose an Upgrade";

  engine::Ref<engine::Entity> panel;
  engine::Ref<engine::Label> titleText;
  std::array<engine::Ref<engine::Button>, ChoiceCount> choiceButtons{};
  std::array<engine::Ref<engine::Label>, ChoiceCount> choiceTexts{};
  std::array<engine::Ref<engine::Image>, ChoiceCount> choiceIcons{};
  // Read for the pause: no choice counts while the match is paused.
  engine::Ref<RoundManager> roundManager;

  void Configure(engine::Entity* panelObject, engine::Label* title, std::span<engine::Button* const> buttons,
                 std::span<engine::Label* const> texts);

  void OnWake() override;
  void OnStart() override;
  void OnDestroyed() override;

  bool IsShowing() const;
  bool IsSelectionLocked() const { return selectionLocked_; }
  const std::array<Upgrade, ChoiceCount>& ActiveChoices() const { return activeChoices_; }

  void Hide() override;
  // Throws std::invalid_argument (MissingArgumentsMessage) without a command source, a
  // loadout or three choices.
  void ShowChoices(ParticipantCommandSource& commandSource, SpellLoadout& loadout, std::span<const Upgrade> choices,
                   const std::string& roundResult, Completion onSelectionCompleted) override;
  void ShowChoices(ParticipantCommandSource* commandSource, SpellLoadout* loadout, std::span<const Upgrade> choices,
                   const std::string& roundResult, Completion onSelectionCompleted);
  // What pressing button `index` does.
  void Choose(int index);

 private:
  void PrepareIcons();
  void WireButtons();
  void UnwireButtons();

  std::array<Upgrade, ChoiceCount> activeChoices_{};
  engine::Ref<ParticipantCommandSource> commandSource_;
  engine::Ref<SpellLoadout> targetLoadout_;
  Completion selectionCompleted_;
  bool selectionLocked_ = false;
  std::array<engine::Ref<engine::Button>, ChoiceCount> wired_{};
  std::array<engine::EventToken, ChoiceCount> tokens_{};
};

}  // namespace game
