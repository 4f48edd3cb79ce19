#pragma once
// The view on one touch aim button: it places the button by slot, shows the spell's icon, a
// radial cooldown fill, a state label and a level label, tints the button, and lets the aim
// button take presses only while the slot can cast.
//
//   slot  anchored position  size   (the scene anchors the buttons, at the bottom-right corner)
//   0     (−145, 135)        210 × 210
//   1     (−360, 135)        176 × 176
//   2     (−355, 340)        176 × 176
//   3+    (−145, 360)        176 × 176
//
// Label: "LOCKED" without a spell (no icon, locked colour, not pressable); otherwise the spell's
// name, "  •  " and the state: "WAIT" while casting is off, "ACTIVE" while the shield is up,
// "AIMING" while ready and aimed, "READY", or the cooldown's whole seconds rounded up.
// It redraws only when something it shows changes; a change of the slot's spell cancels the
// aim button's gesture and gives it the spell's input mode. A spell without a loadable icon
// shows none (the sprite loader warns once per name).
#include <climits>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render/Color.h"

namespace engine {
class Image;
class Label;
}  // namespace engine

namespace game {

class ISpellAimButton;
class ParticipantSpellState;
class SpellCaster;
class SpellCatalog;
class SpellDefinition;

class SpellSlotUI : public engine::Component {
 public:
  static constexpr float PressHighlightSeconds = 0.12f;
  static constexpr engine::Color ShieldPressedAimingColor{0.12f, 0.55f, 0.6f, 0.96f};
  static constexpr engine::Color PrimaryIdleColor{0.12f, 0.36f, 0.44f, 0.94f};
  static constexpr engine::Color SecondaryIdleColor{0.1f, 0.17f, 0.25f, 0.92f};

  engine::Ref<SpellCaster> spellCaster;
  int slotIndex = 0;
  engine::Ref<engine::Image> buttonImage;
  engine::Ref<engine::Label> labelText;
  engine::Ref<ISpellAimButton> inputControl;
  engine::Color readyColor{0.25f, 0.65f, 1.0f, 0.8f};
  engine::Color cooldownColor{0.2f, 0.25f, 0.35f, 0.7f};
  engine::Color lockedColor{0.12f, 0.12f, 0.15f, 0.65f};
  engine::Color aimingColor{0.35f, 0.95f, 1.0f, 1.0f};

  void Configure(engine::Ref<SpellCaster> caster, int slot, engine::Ref<engine::Image> image,
                 engine::Ref<engine::Label> label, engine::Ref<ISpellAimButton> control);

  const std::string& LabelText() const;
  engine::Image* CooldownFill() const { return cooldownFill_.Get(); }
  engine::Image* SpellIcon() const { return spellIcon_.Get(); }
  engine::Label* LevelLabel() const { return levelLabel_.Get(); }
  bool IsAiming() const { return isAiming_; }

  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;
  void OnFrame() override;

  void Refresh(bool force);

 private:
  void ApplyLayout();
  void BuildParts(float size);
  void Subscribe();
  void Unsubscribe();
  void UpdateCooldownFill();
  float Now() const;

  engine::Ref<engine::Image> cooldownFill_;
  engine::Ref<engine::Image> spellIcon_;
  engine::Ref<engine::Label> levelLabel_;
  engine::Ref<ParticipantSpellState> shieldState_;
  std::shared_ptr<const SpellCatalog> catalog_;
  const std::string noText_;

  const SpellDefinition* lastSpell_ = nullptr;
  bool drawnOnce_ = false;
  int lastCooldownTenth_ = INT_MIN;
  bool lastCastingEnabled_ = false;
  bool lastReady_ = false;
  bool lastLocked_ = false;
  int lastLevel_ = INT_MIN;
  bool lastAiming_ = false;
  bool lastPressed_ = false;
  bool lastShieldActive_ = false;
  bool isAiming_ = false;
  float pressedUntil_ = 0.0f;

  engine::Ref<ISpellAimButton> subscribedControl_;
  engine::EventToken startedToken_ = 0, releasedToken_ = 0, canceledToken_ = 0, pressedToken_ = 0;
  bool controlsSubscribed_ = false;
};

}  // namespace game
