/*
 * Connects the scene's touch controls to one participant. Configure stores the stick, the aim
 * buttons and the HUD root, and must run before BindToParticipant, which reads them. Binding first
 * finds or makes the aim line, hands it to the touch input, then sets up each button from the
 * participant's spells and finally applies the input mode. Parts already present are reused, so
 * binding again does not add second copies.
 */
#include "game/netmatch/NetworkMobileHudBinder.h"

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/RunningPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/gameplay/participant/IAimPreview.h"
#include "game/gameplay/participant/ISpellAimButton.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/input/SpellAimControl.h"
#include "game/input/VirtualJoystick.h"
#include "game/presentation/AimIndicator.h"
#include "game/presentation/AimIndicatorLook.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellDefinition.h"
#include "game/ui/SpellSlotUI.h"

namespace game {
namespace {

AimIndicator& AimLineOf(engine::Entity& participant) {
  engine::Scene& scene = participant.GetScene();
  engine::Entity* line = participant.FindChild("AimIndicator");
  if (!line) {
    line = &scene.CreateEntity("AimIndicator");
    line->GetTransform().SetParent(&participant.GetTransform(), false);
  }
  // Applied to a found line as well as a new one, because the indicator needs the returned line
  // and marker.
  const AimIndicatorLook::Parts look = AimIndicatorLook::Apply(*line);
  auto* indicator = line->Find<AimIndicator>();
  if (!indicator) indicator = &line->Add<AimIndicator>();
  engine::Entity* visual = participant.FindChild("VisualRoot");
  // Without a "VisualRoot" child the line is drawn from the participant itself.
  indicator->Configure(visual ? visual : &participant, look.line, look.marker);
  return *indicator;
}

}  // namespace

void NetworkMobileHudBinder::Configure(engine::Ref<VirtualJoystick> stick,
                                       std::vector<engine::Ref<SpellAimControl>> controls,
                                       engine::Ref<engine::Entity> root) {
  joystick = stick;
  spellControls = std::move(controls);
  hudRoot = root;
}

engine::Entity& NetworkMobileHudBinder::HudRoot() const {
  if (engine::Entity* root = hudRoot.Get()) return *root;
  return Owner();
}

void NetworkMobileHudBinder::BindToParticipant(engine::Entity* participant) {
  // Returns before anything is created, so a participant without touch input gets no aim line.
  if (!participant) return;
  auto* touch = participant->Find<MobileInputController>();
  if (!touch) return;

  AimIndicator& line = AimLineOf(*participant);
  touch->Configure(joystick, spellControls, engine::MakeRef<IAimPreview>(&line));

  auto* caster = participant->Find<SpellCaster>();
  engine::Camera* camera = engine::Camera::MainOf(GetScene());
  // The position in the list is the spell slot, so an empty entry is skipped without renumbering
  // those after it: with entry 1 empty, entry 2 still casts slot 2.
  for (std::size_t i = 0; i < spellControls.size(); ++i) {
    SpellAimControl* control = spellControls[i].Get();
    if (!control) continue;
    const int slot = static_cast<int>(i);
    const SpellDefinition* spell = caster ? caster->GetSpell(slot) : nullptr;
    // A missing caster or an empty slot falls back to Instant, so the button still gets a defined
    // mode.
    const SpellInputMode mode = spell ? spell->InputMode() : SpellInputMode::Instant;
    // Without a main camera the control keeps its earlier setup, yet its slot view is still
    // configured below.
    if (camera) control->Configure(camera, slot, mode);
    engine::Entity& button = control->Owner();
    auto* view = button.Find<SpellSlotUI>();
    if (!view) view = &button.Add<SpellSlotUI>();
    // An image on the button itself is preferred; the children are searched only when it has none.
    engine::Image* image = button.Find<engine::Image>();
    if (!image) image = button.FindInChildren<engine::Image>(true);
    engine::Label* label = view->labelText.Get();
    if (!label) label = button.FindInChildren<engine::Label>(true);
    view->Configure(caster, slot, image, label, engine::MakeRef<ISpellAimButton>(control));
  }

  if (auto* mode = participant->Find<InputModeController>()) {
    mode->Configure(participant->Find<PlayerInputController>(), touch, &HudRoot());
    // Comes after the wiring above, since the switch acts on the inputs and HUD root it has just
    // been given.
    mode->ApplyInputMode();
  }
  // Placed after ApplyInputMode so that on Android the root ends up active, whatever the mode did
  // to it.
  if (engine::RunningPlatform::IsAndroid()) HudRoot().SetActive(true);
}

}  // namespace game
