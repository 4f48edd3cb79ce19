#pragma once
// The "YOUR LOADOUT" modal: the player fills the three secondary slots (slot 0, Fire Orb, is
// fixed). Select a slot, then a spell; a spell already equipped elsewhere swaps places.
//
// Offline (no owner) confirm saves the loadout as the preference, closes, then hands it to the
// caller. With an owner (the local participant in an online room) confirm hands the loadout to
// the caller, which sends it to the host, and waits up to 5 s of unscaled time for the host's
// loadout to equal it: then it saves and closes, else it unlocks and says so. A confirm whose
// loadout the host already holds saves and closes at once without calling the caller.
//
// Opening never writes the preference: the shown choice is the stored one repaired for the
// mode (or the owner's authoritative loadout). The preference is written only on those three
// confirmations. At most one picker is open per world; a second Show is ignored.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/contracts/GameMode.h"
#include "game/spells/PlayerLoadout.h"
#include "game/spells/SpellEnums.h"

namespace engine {
class Button;
class Entity;
class Image;
class Label;
}  // namespace engine

namespace game {

class ILoadoutPickerOwner;
class SpellCatalog;

class LoadoutPicker : public engine::Component {
 public:
  using Selected = std::function<void(const PlayerLoadout&)>;
  using BackAction = std::function<void()>;

  static constexpr const char* ModalName = "LoadoutPicker";
  static constexpr int SortingOrder = 160;
  static constexpr float HostWaitSeconds = 5.0f;
  static constexpr const char* OwnerConfirmLabel = "SAVE ROOM LOADOUT";
  static constexpr const char* ValidText = "Three spells equipped. Fire Orb is always your primary.";
  static constexpr const char* InvalidText = "Select 3 available spells to continue.";
  static constexpr const char* LockedText = "The match has started. Your room loadout is locked.";
  static constexpr const char* SavingText = "SAVING… Waiting for the host to confirm.";
  static constexpr const char* NotConfirmedText =
      "Loadout was not confirmed. Retry or go Back; your room loadout is unchanged.";

  // Opens the picker over the root canvas above `parent` unless one is open. The spell
  // catalog is the world's "SpellCatalog" unless one is given.
  static void Show(engine::Entity& parent, GameMode mode, Selected selected, engine::Ref<ILoadoutPickerOwner> owner,
                   BackAction onBack, std::string confirmLabel);
  static void Show(engine::Entity& parent, GameMode mode, Selected selected, engine::Ref<ILoadoutPickerOwner> owner,
                   BackAction onBack, std::string confirmLabel, std::shared_ptr<const SpellCatalog> catalog);
  // Closes the open picker, then runs its back action (if any).
  static void Back();
  // Hides and destroys the open picker's modal; neither the caller nor the back action runs.
  static void Close();
  // The open picker of the current world, or null.
  static LoadoutPicker* OpenPicker();
  // A secondary kit button centred at (0, y), 760 × `height`, with the click action.
  static engine::Button& Choice(engine::Entity& parent, std::string name, std::string label, float y,
                                std::function<void()> action, float height);

  GameMode Mode() const { return mode_; }
  const std::array<SpellId, 3>& Choices() const { return choices_; }
  int ActiveSlot() const { return activeSlot_; }
  bool Submitting() const { return submitting_; }
  bool NetworkPicker() const { return networkPicker_; }

  void OnFrame() override;
  void OnDestroyed() override;

 private:
  struct Option {
    SpellId id = SpellId::None;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> icon;
  };

  void Build(engine::Entity& content, const std::string& confirmLabel);
  void SelectSlot(int slot);
  void ChooseSpell(SpellId id);
  void Confirm();
  void Refresh();
  void SetEditable(bool editable);
  void SetStatus(const char* text);
  bool Validate(PlayerLoadout& loadout) const;
  void SaveAndClose(const PlayerLoadout& loadout);

  engine::Ref<ILoadoutPickerOwner> participant_;
  bool networkPicker_ = false;
  BackAction returnAction_;
  PlayerLoadout pendingChoices_;
  bool submitting_ = false;
  float submittedAt_ = 0.0f;
  engine::Ref<engine::Label> status_;
  engine::Ref<engine::Button> confirm_;
  std::vector<engine::Ref<engine::Button>> editButtons_;

  std::shared_ptr<const SpellCatalog> catalog_;
  GameMode mode_ = GameMode::OrvelleSurvival;
  std::array<SpellId, 3> choices_{SpellId::None, SpellId::None, SpellId::None};
  int activeSlot_ = 0;
  std::array<engine::Ref<engine::Button>, 3> slots_;
  std::array<engine::Ref<engine::Image>, 3> slotIcons_;
  std::vector<Option> options_;
  engine::Ref<engine::Label> detail_;
  Selected selected_;
  engine::Ref<engine::Entity> modal_;
};

}  // namespace game
