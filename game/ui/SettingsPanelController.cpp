/*
 * Keeps sliders, toggles and a close button matched to GameSettings, and shrinks them when their
 * area is too small. Showing the panel undoes earlier scaling, creates missing music controls,
 * lays out, subscribes, loads the stored values, activates and then fits. Control events pass
 * through the setters into GameSettings, while Refresh carries values the other way without
 * notifying. Fit records the original sizes before it scales, and Unfit must restore them before
 * another layout or fit, or the scaling would compound.
 */
#include "game/ui/SettingsPanelController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiRect.h"
#include "game/shell/GameSettings.h"
#include "game/ui/ProductionUi.h"

namespace game {
namespace {

using engine::Entity;
using engine::Vec2;

// Null for an entity without a parent, so callers test the result.
Entity* ParentOf(const Entity& object) {
  engine::Transform* parent = object.GetTransform().Parent();
  return parent ? &parent->Owner() : nullptr;
}

void SetLabel(Entity& object, const char* text) {
  if (Entity* child = object.FindChild("Label")) {
    if (auto* label = child->Find<engine::Label>()) label->SetText(text);
  }
}

// Accepts null so that LayOut can pass absent controls straight through.
void Move(Entity* object, float y) {
  if (!object) return;
  if (auto* rect = object->Find<engine::UiRect>()) rect->SetAnchoredPosition({0.0f, y});
}

}  // namespace

void SettingsPanelController::SetControls(const Controls& c) {
  panel_ = c.panel;
  master_ = c.masterVolume;
  sfx_ = c.sfxVolume;
  music_ = c.musicVolume;
  musicEnabled_ = c.musicEnabled;
  haptics_ = c.haptics;
  cameraShake_ = c.cameraShake;
  close_ = c.closeButton;
}

bool SettingsPanelController::IsOpen() const {
  const Entity* panel = panel_.Get();
  return panel && panel->ActiveInHierarchy();
}

// Unfit has to come before the copying: a row copied while scaled down would keep its shrunken
// sizes, with no record to restore them from.
void SettingsPanelController::Show() {
  Unfit();
  EnsureMusicControls();
  LayOut();
  WireControls(true);
  Refresh();
  if (Entity* panel = panel_.Get()) panel->SetActive(true);
  Fit();
}

void SettingsPanelController::Hide() {
  if (Entity* panel = panel_.Get()) panel->SetActive(false);
  GameSettings::Commit();
}

void SettingsPanelController::Configure(Entity* panel, engine::Slider* masterVolume, engine::Slider* sfxVolume,
                                        engine::Slider* musicVolume, engine::Toggle* musicEnabled,
                                        engine::Toggle* haptics, engine::Toggle* cameraShake,
                                        engine::Button* closeButton) {
  SetControls({panel, masterVolume, sfxVolume, musicVolume, musicEnabled, haptics, cameraShake, closeButton});
  // Works from the recorded rectangles and labels, so the previous controls get their sizes back
  // even though the references were just replaced.
  Unfit();
  EnsureMusicControls();
  LayOut();
  WireControls(true);
  Refresh();
  Hide();
}

// The flag drops values that arrive while Refresh is writing to the controls, so loading the store
// is not taken for a change by the player. The other setters follow the same rule.
void SettingsPanelController::SetMasterVolume(float value) {
  if (!refreshing_) GameSettings::SetMasterVolume(value);
}
void SettingsPanelController::SetSfxVolume(float value) {
  if (!refreshing_) GameSettings::SetSfxVolume(value);
}
void SettingsPanelController::SetMusicVolume(float value) {
  if (!refreshing_) GameSettings::SetMusicVolume(value);
}
void SettingsPanelController::SetMusicEnabled(bool value) {
  if (!refreshing_) GameSettings::SetMusicEnabled(value);
}
void SettingsPanelController::SetHapticsEnabled(bool value) {
  if (!refreshing_) GameSettings::SetHapticsEnabled(value);
}
void SettingsPanelController::SetCameraShakeEnabled(bool value) {
  if (!refreshing_) GameSettings::SetCameraShakeEnabled(value);
}

// Can be called repeatedly: once a music reference is set, its block is skipped. Callers run
// LayOut and WireControls afterwards, because a fresh copy still has its original's position and
// no handler.
void SettingsPanelController::EnsureMusicControls() {
  // The only place where a null panel reference becomes the controller's own entity; until then
  // IsOpen reports false.
  if (!panel_) panel_ = &Owner();
  Entity& panel = *panel_.Get();
  engine::Scene& scene = GetScene();

  if (!music_ && master_) {
    Entity& slider = master_->Owner();
    Entity* row = ParentOf(slider);
    // A slider without a row of its own is copied alone.
    Entity& original = row && row != &panel ? *row : slider;
    Entity* into = ParentOf(original);
    Entity& copy = scene.Copy(original, into ? &into->GetTransform() : &panel.GetTransform());
    copy.SetName("MusicVolume");
    if (auto* copied = copy.FindInChildren<engine::Slider>(true)) {
      // The copy must not carry a handler of the original, or moving the music slider would also
      // set the master volume.
      copied->ValueChanged.Clear();
      music_ = copied;
    }
    SetLabel(copy, "MUSIC VOLUME");
  }

  if (!musicEnabled_ && haptics_) {
    Entity& original = haptics_->Owner();
    Entity* into = ParentOf(original);
    Entity& copy = scene.Copy(original, into ? &into->GetTransform() : &panel.GetTransform());
    copy.SetName("MusicEnabled");
    if (auto* copied = copy.Find<engine::Toggle>()) {
      copied->ValueChanged.Clear();
      musicEnabled_ = copied;
    }
    SetLabel(copy, "MUSIC ENABLED");
  }
}

// Sliders are moved by their row, toggles by their own entity, matching the structure the builder
// makes.
void SettingsPanelController::LayOut() {
  const Entity* panel = panel_.Get();
  auto row = [panel](engine::Slider* slider) -> Entity* {
    if (!slider) return nullptr;
    Entity* parent = ParentOf(slider->Owner());
    // A slider placed directly in the panel has no row, and moving its parent would shift the
    // panel itself, so it stays where it is.
    return parent && parent != panel ? parent : nullptr;
  };
  auto own = [](engine::Component* control) -> Entity* { return control ? &control->Owner() : nullptr; };

  Move(row(master_.Get()), MasterVolumeY);
  Move(row(sfx_.Get()), SfxVolumeY);
  Move(row(music_.Get()), MusicVolumeY);
  Move(own(musicEnabled_.Get()), MusicEnabledY);
  Move(own(haptics_.Get()), HapticsY);
  Move(own(cameraShake_.Get()), CameraShakeY);
  if (engine::Button* close = close_.Get()) {
    if (auto* rect = close->Owner().Find<engine::UiRect>()) {
      // Unlike the rows, which keep their size, the button is given its size as well as its
      // position.
      ProductionUi::Place(*rect, {0.5f, 0.5f}, {0.0f, CloseButtonY}, CloseButtonSize);
    }
  }
}

// Runs the stored undo steps before subscribing, so repeated calls from OnWake, OnStart and Show
// leave one handler per control instead of stacking them.
void SettingsPanelController::WireControls(bool subscribe) {
  for (auto& undo : unsubscribe_) undo();
  unsubscribe_.clear();
  if (!subscribe) return;

  // Handlers hold a Ref and test it, so an event that outlives the controller does nothing.
  const engine::Ref<SettingsPanelController> self = this;
  auto wire = [this](const auto& control, auto handler) {
    auto* c = control.Get();
    if (!c) return;
    const engine::EventToken token = c->ValueChanged.Subscribe(handler);
    // Captures its own copy of the reference, so the handler is removed from the control it was
    // added to, even after SetControls has replaced the member. A control that is gone is skipped.
    unsubscribe_.push_back([control, token] {
      if (auto* alive = control.Get()) alive->ValueChanged.Unsubscribe(token);
    });
  };
  wire(master_, [self](float v) { if (self) self->SetMasterVolume(v); });
  wire(sfx_, [self](float v) { if (self) self->SetSfxVolume(v); });
  wire(music_, [self](float v) { if (self) self->SetMusicVolume(v); });
  wire(musicEnabled_, [self](bool v) { if (self) self->SetMusicEnabled(v); });
  wire(haptics_, [self](bool v) { if (self) self->SetHapticsEnabled(v); });
  wire(cameraShake_, [self](bool v) { if (self) self->SetCameraShakeEnabled(v); });
  if (engine::Button* close = close_.Get()) {
    const engine::EventToken token = close->Clicked.Subscribe([self] {
      if (self) self->Hide();
    });
    unsubscribe_.push_back([button = close_, token] {
      if (auto* alive = button.Get()) alive->Clicked.Unsubscribe(token);
    });
  }
}

void SettingsPanelController::Refresh() {
  refreshing_ = true;
  if (auto* s = master_.Get()) s->SetValueWithoutNotify(GameSettings::MasterVolume());
  if (auto* s = sfx_.Get()) s->SetValueWithoutNotify(GameSettings::SfxVolume());
  if (auto* s = music_.Get()) s->SetValueWithoutNotify(GameSettings::MusicVolume());
  if (auto* t = musicEnabled_.Get()) t->SetIsOnWithoutNotify(GameSettings::MusicEnabled());
  if (auto* t = haptics_.Get()) t->SetIsOnWithoutNotify(GameSettings::HapticsEnabled());
  if (auto* t = cameraShake_.Get()) t->SetIsOnWithoutNotify(GameSettings::CameraShakeEnabled());
  refreshing_ = false;
}

// The builder sets the references after adding the component, so controls may still be missing
// here; OnStart wires and refreshes again.
void SettingsPanelController::OnWake() {
  WireControls(true);
  Refresh();
}

void SettingsPanelController::OnStart() {
  Unfit();
  EnsureMusicControls();
  LayOut();
  WireControls(true);
  Refresh();
  if (Entity* panel = panel_.Get()) {
    if (auto* image = panel->Find<engine::Image>()) image->SetColor(ProductionUi::Background);
  }
  ProductionUi::Style(close_.Get(), false);
  Fit();
}

void SettingsPanelController::OnFrame() {
  // Fitting changes only what lies beneath the content rectangle, not that rectangle, so a fit
  // does not trigger another one. Fit stores the area even when no scaling is needed, which keeps
  // this test false until the area really changes.
  if (IsOpen() && AvailableArea() != fittedArea_) {
    Unfit();
    Fit();
  }
}

void SettingsPanelController::OnDestroyed() {
  WireControls(false);
  GameSettings::Commit();
}

void SettingsPanelController::OnAppPause(bool paused) {
  if (paused) GameSettings::Commit();
}

void SettingsPanelController::OnAppQuit() { GameSettings::Commit(); }

// The first control found decides. Toggles and the button are direct children of the content,
// while a slider is one level deeper in its row, so it climbs twice unless its parent is the
// panel.
Entity* SettingsPanelController::ContentRoot() const {
  const engine::Component* controls[] = {close_.Get(), cameraShake_.Get(), haptics_.Get(), musicEnabled_.Get()};
  for (const engine::Component* c : controls) {
    if (c) return ParentOf(c->Owner());
  }
  const engine::Slider* sliders[] = {master_.Get(), sfx_.Get(), music_.Get()};
  for (const engine::Slider* s : sliders) {
    if (!s) continue;
    Entity* row = ParentOf(s->Owner());
    if (row && row != panel_.Get()) return ParentOf(*row);
    return row;
  }
  return nullptr;
}

Vec2 SettingsPanelController::AvailableArea() const {
  const Entity* content = ContentRoot();
  const auto* rect = content ? content->Find<engine::UiRect>() : nullptr;
  return rect ? rect->LocalBox().Size() : Vec2(0.0f);
}

void SettingsPanelController::Unfit() {
  for (const ScaledRect& r : scaledRects_) {
    if (engine::UiRect* rect = r.rect.Get()) {
      rect->SetSizeDelta(r.size);
      rect->SetAnchoredPosition(r.position);
    }
  }
  for (const ScaledLabel& l : scaledLabels_) {
    if (engine::Label* label = l.label.Get()) {
      label->SetFontSize(l.fontSize);
      // Fit leaves outlines of zero width alone, so only wider ones need putting back.
      if (l.outline > 0.0f) label->SetOutline(l.outlineColor, l.outline);
    }
  }
  scaledRects_.clear();
  scaledLabels_.clear();
  scale_ = 1.0f;
  // No measured area is negative, so this value marks the panel as not fitted.
  fittedArea_ = Vec2(-1.0f);
}

void SettingsPanelController::Fit() {
  Entity* content = ContentRoot();
  const auto* contentRect = content ? content->Find<engine::UiRect>() : nullptr;
  fittedArea_ = AvailableArea();
  if (!contentRect) return;
  const engine::UiBox area = contentRect->LocalBox();
  // Written as negated comparisons so that NaN is turned away along with zero and negative sizes.
  if (!(area.width > 0.0f) || !(area.height > 0.0f)) return;

  // The half-extents the layout needs about the content's centre: centre-anchored children only
  // (a stretched backdrop follows the panel anyway).
  Vec2 half{0.0f};
  for (engine::Transform* child : content->GetTransform().Children()) {
    const Entity& object = child->Owner();
    const auto* rect = object.Find<engine::UiRect>();
    if (!object.ActiveSelf() || !rect || rect->AnchorMin() != rect->AnchorMax()) continue;
    // Shifts the child's anchor to an offset from the content's centre: 0.5 gives zero, 1.0 gives
    // half the area's size.
    const Vec2 anchor = (rect->AnchorMin() - Vec2(0.5f)) * area.Size();
    const Vec2 low = anchor + rect->AnchoredPosition() - rect->SizeDelta() * rect->Pivot();
    const Vec2 high = anchor + rect->AnchoredPosition() + rect->SizeDelta() * (Vec2(1.0f) - rect->Pivot());
    half.x = std::max({half.x, std::abs(low.x), std::abs(high.x)});
    half.y = std::max({half.y, std::abs(low.y), std::abs(high.y)});
  }
  if (!(half.y > 0.0f)) return;
  // With a centred pivot, the close button at -455 and 78 tall reaches 494 from the centre, so the
  // layout needs 506 with the margin. A content area 966 tall offers 483, giving a scale of about
  // 0.95.
  const float scale = std::min({1.0f, area.height * 0.5f / (half.y + FitMargin),
                                half.x > 0.0f ? area.width * 0.5f / (half.x + FitMargin) : 1.0f});
  if (scale >= 1.0f) return;
  scale_ = scale;

  // Visits every descendant, inactive ones included although they were not measured, so they match
  // if shown later. Each position and size is multiplied once, because a child's values are
  // relative to its parent.
  auto walk = [&](auto& self, Entity& object) -> void {
    for (engine::Transform* child : object.GetTransform().Children()) {
      Entity& e = child->Owner();
      if (auto* rect = e.Find<engine::UiRect>()) {
        // The originals are recorded before the two writes below, since Unfit has no other source
        // for them.
        scaledRects_.push_back({rect, rect->AnchoredPosition(), rect->SizeDelta()});
        rect->SetSizeDelta(rect->SizeDelta() * scale);
        rect->SetAnchoredPosition(rect->AnchoredPosition() * scale);
      }
      for (engine::Label* label : e.FindAll<engine::Label>()) {
        scaledLabels_.push_back({label, label->FontSize(), label->OutlineWidth(), label->OutlineColor()});
        label->SetFontSize(label->FontSize() * scale);
        if (label->OutlineWidth() > 0.0f) label->SetOutline(label->OutlineColor(), label->OutlineWidth() * scale);
      }
      self(self, e);
    }
  };
  walk(walk, *content);
}

}  // namespace game
