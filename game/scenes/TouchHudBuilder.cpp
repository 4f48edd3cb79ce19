/*
 * Assembles the touch controls and binds them to the one participant that carries a
 * MobileInputController. BuildTouchHud drives it all: label anchors and the status hook come first
 * and serve every participant, then the HUD canvas is found or made, and without a local human the
 * work stops there. Otherwise the stick, aim buttons and aim line are built, gathered in a
 * TouchViews, and handed to the human's input components and the round manager.
 */
#include "game/scenes/TouchHudBuilder.h"

#include <array>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/IAimPreview.h"
#include "game/gameplay/participant/ISpellAimButton.h"
#include "game/gameplay/participant/ParticipantStatusHook.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/input/DesktopTouchEmulator.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/input/SpellAimControl.h"
#include "game/input/VirtualJoystick.h"
#include "game/presentation/AimIndicator.h"
#include "game/presentation/AimIndicatorLook.h"
#include "game/spells/SpellCaster.h"
#include "game/ui/MobileHUDController.h"
#include "game/ui/ParticipantStatusDisplay.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SafeAreaPanel.h"
#include "game/ui/SpellSlotUI.h"

namespace game {
namespace {

// Same value as WizardNameplateHeight. Both builders leave an existing "ParticipantLabel" where it
// is, so the one that runs first decides the height; change the two together.
constexpr float LabelHeight = 1.82f;
constexpr float StickSize = 300.0f;
constexpr float KnobSize = 128.0f;
constexpr engine::Vec2 StickPosition{215.0f, 215.0f};
constexpr int AimSlots = 4;

// Reuses a "VisualRoot" or label that another builder has already made, so it can run before or
// after the wizard wiring without doubling either.
void AddLabelAnchor(engine::Scene& scene, engine::Entity& participant) {
  engine::Entity* root = participant.FindChild("VisualRoot");
  if (!root) root = &scene.CreateEntity("VisualRoot", &participant.GetTransform());
  if (root->FindChild("ParticipantLabel")) return;
  engine::Entity& label = scene.CreateEntity("ParticipantLabel", &root->GetTransform());
  label.GetTransform().SetLocalPosition({0.0f, LabelHeight, 0.0f});
}

// Collects what the build steps create, so that BuildTouchHud can wire it once everything exists.
// The entities belong to the scene; these are only references to them.
struct TouchViews {
  engine::Entity* root = nullptr;
  VirtualJoystick* stick = nullptr;
  std::vector<engine::Ref<SpellAimControl>> controls;
  std::vector<SpellSlotUI*> slots;
};

// The ring is both the visible base and the entity that carries the joystick; the knob is its
// child, so it is laid out relative to the ring.
VirtualJoystick& BuildStick(engine::Entity& root) {
  engine::Image& ring = ProductionUi::Panel(root, "MoveStick", StickPosition, {StickSize, StickSize},
                                            engine::Color{0.75f, 0.88f, 0.95f, 0.55f});
  // Anchors the ring to the bottom-left corner of the touch root, so its offset is measured from
  // there on every screen size.
  ProductionUi::Place(ring.Rect(), {0.0f, 0.0f}, StickPosition, {StickSize, StickSize});
  ring.SetSprite("UI/Touch/StickRing");
  engine::Image& knob = ProductionUi::Panel(ring.Owner(), "Knob", {0.0f, 0.0f}, {KnobSize, KnobSize},
                                            engine::Color{0.35f, 0.85f, 0.88f, 0.9f});
  knob.SetSprite("UI/Touch/StickKnob");
  // The knob lies over the ring; as a hit target it would take the press meant for the joystick on
  // the ring.
  knob.SetHitTarget(false);
  auto& stick = ring.Owner().Add<VirtualJoystick>();
  stick.Configure(&ring.Rect(), &knob.Rect());
  return stick;
}

// One entity carries the face image, the aim control that reads the drag and the slot view that
// shows the spell. The same slot number goes to control and view, which keeps the spell shown and
// the spell aimed in step.
SpellAimControl& BuildAimButton(engine::Entity& root, int slot, engine::Camera& camera, SpellCaster* caster,
                                TouchViews& views) {
  engine::Image& face = ProductionUi::Panel(root, "AimButton" + std::to_string(slot), {0.0f, 0.0f},
                                            {176.0f, 176.0f}, SpellSlotUI::SecondaryIdleColor);
  face.SetSprite("UI/Touch/RoundButton");
  // Anchored at the safe area's bottom-right corner; the slot view sets position and size.
  face.Rect().SetAnchors({1.0f, 0.0f}, {1.0f, 0.0f});
  engine::Entity& button = face.Owner();
  engine::Label& label = ProductionUi::Label(button, "Label", "", {0.0f, 0.0f}, {160.0f, 48.0f}, 17.0f);
  auto& control = button.Add<SpellAimControl>();
  control.Configure(&camera, slot, SpellInputMode::DirectionalDrag);
  auto& view = button.Add<SpellSlotUI>();
  // The view gets the control only as an ISpellAimButton, and the face and label it is to update,
  // so all of these must exist before this call.
  view.Configure(caster, slot, &face, &label, engine::MakeRef<ISpellAimButton>(&control));
  views.controls.emplace_back(&control);
  views.slots.push_back(&view);
  return control;
}

// Buttons are built in ascending slot order, so entry i of views.controls is the control for slot
// i, for example "AimButton2" at index 2.
TouchViews BuildTouchLayer(engine::Entity& safeArea, engine::Camera& camera, SpellCaster* caster) {
  TouchViews views;
  engine::UiRect& root = ProductionUi::Rect(safeArea, "TouchHUD", {}, {});
  ProductionUi::Stretch(root);
  views.root = &root.Owner();
  views.stick = &BuildStick(*views.root);
  for (int slot = 0; slot < AimSlots; ++slot) BuildAimButton(*views.root, slot, camera, caster, views);
  return views;
}

// The line hangs on the participant itself but is configured with "VisualRoot" as its reference
// entity, falling back to the participant when there is none. In BuildTouchHud the fallback is not
// needed, since AddLabelAnchor has already made that child.
engine::Entity& BuildAimLine(engine::Scene& scene, engine::Entity& participant) {
  engine::Entity& line = scene.CreateEntity("AimIndicator", &participant.GetTransform());
  const AimIndicatorLook::Parts look = AimIndicatorLook::Apply(line);
  engine::Entity* visual = participant.FindChild("VisualRoot");
  line.Add<AimIndicator>().Configure(visual ? visual : &participant, look.line, look.marker);
  return line;
}

}  // namespace

// Canvas, safe area and event system are checked separately and only the absent ones are made, so
// builders may call this in any order. An entity named "HUD" counts only if it has a Canvas;
// otherwise a new one is created beside it.
ArenaHudCanvas EnsureArenaHudCanvas(engine::Scene& scene) {
  ArenaHudCanvas hud;
  if (engine::Entity* existing = scene.Find("HUD"); existing && existing->Find<engine::Canvas>()) {
    hud.canvas = existing;
    hud.safeArea = existing->FindChild(ProductionUi::SafeAreaName);
  }
  if (!hud.canvas) {
    hud.canvas = &scene.CreateEntity("HUD");
    hud.canvas->Add<engine::Canvas>();
    hud.canvas->Add<engine::UiRaycaster>();
  }
  if (!hud.safeArea) {
    engine::UiRect& safeArea = ProductionUi::Rect(*hud.canvas, std::string(ProductionUi::SafeAreaName), {}, {});
    ProductionUi::Stretch(safeArea);
    safeArea.Owner().Add<SafeAreaPanel>();
    hud.safeArea = &safeArea.Owner();
  }
  if (!scene.Find("EventSystem")) scene.CreateEntity("EventSystem").Add<engine::UiEventSystem>();
  return hud;
}

// Must run while the scene is still being built, before the participants wake, because the status
// hook set here acts at that moment.
void BuildTouchHud(engine::Scene& scene, const PrototypeArenaScene::Objects& objects, engine::Camera& camera) {
  for (PlayerElimination* p : objects.participants) AddLabelAnchor(scene, p->Owner());
  scene.GetWorld().Slot<ParticipantStatusHook>().onHealthWake = [](engine::Entity& participant) {
    // The check keeps a participant that already has a status display from getting a second one.
    if (!participant.Find<ParticipantStatusDisplay>()) participant.Add<ParticipantStatusDisplay>();
  };

  const ArenaHudCanvas hud = EnsureArenaHudCanvas(scene);
  // Having a MobileInputController is what marks the human, not the seat index. The loop does not
  // stop at a match, so if several participants had one, the last would win.
  engine::Entity* human = nullptr;
  for (PlayerElimination* p : objects.participants) {
    if (p->Owner().Find<MobileInputController>()) human = &p->Owner();
  }
  // A bot-only match ends here with its labels, status hook and HUD canvas in place, but no touch
  // controls.
  if (!human) return;

  // The old read-out the touch vitals replace (and hide): the match HUD's "ImpactReadout" when it
  // was built first, else a plain one of the same shape.
  engine::Entity* readout = hud.safeArea->FindChild("ImpactReadout");
  engine::Label* readoutText = readout ? readout->FindInChildren<engine::Label>(true) : nullptr;
  // Also taken when "ImpactReadout" exists but holds no label; readout then points to the new box,
  // so the text and the entity passed on below always belong together.
  if (!readoutText) {
    engine::UiRect& box = ProductionUi::Rect(*hud.safeArea, "ImpactReadout", {}, {});
    ProductionUi::Place(box, {0.5f, 0.0f}, {0.0f, 70.0f}, {230.0f, 76.0f});
    readout = &box.Owner();
    readoutText = &ProductionUi::Label(*readout, "ImpactText", "IMPACT 0%", {}, {210.0f, 64.0f}, 30.0f);
  }
  hud.canvas->Add<MobileHUDController>().Configure(human->Find<PlayerImpact>(), readoutText, readout);

  auto* caster = human->Find<SpellCaster>();
  TouchViews views = BuildTouchLayer(*hud.safeArea, camera, caster);
  engine::Entity& line = BuildAimLine(scene, *human);
  auto* touch = human->Find<MobileInputController>();
  // Comes after the touch layer and the aim line because it takes the stick, the four controls and
  // the preview from them.
  touch->Configure(views.stick, views.controls, engine::MakeRef<IAimPreview>(line.Find<AimIndicator>()));
  views.root->AddWith<DesktopTouchEmulator>([&](DesktopTouchEmulator& keys) { keys.joystick = views.stick; });
  // The switch needs both input components and the touch root, so it is wired last; a human
  // without an InputModeController simply skips it.
  if (auto* mode = human->Find<InputModeController>()) {
    mode->Configure(human->Find<PlayerInputController>(), touch, views.root);
  }
  if (objects.roundManager) objects.roundManager->mobileGameplayHud = engine::RefTo(views.root);
}

}  // namespace game
