/*
 * Builds a wizard's figure once, in OnWake, then adjusts it after each frame from the elimination
 * and health components. In play, the figure is held at full size and Void exposure is shown on
 * its body; once eliminated, it shrinks from a remembered start time and is switched off. A
 * negative eliminatedAt_ means that no shrink is running.
 */
#include "game/presentation/PlainParticipantView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/presentation/PlainPalette.h"

namespace game {
namespace {

using engine::Vec3;

constexpr engine::Color ExposureColor{0.7f, 0.45f, 1.0f, 1.0f};
// Below the 1.0 that the arena view puts in the same property for a region under warning.
constexpr float ExposureGlow = 0.45f;

// One primitive of the wizard's figure, placed and scaled under `parent`.
engine::Entity& AddBodyPart(engine::Scene& scene, engine::Transform& parent, engine::PrimitiveType type,
                            const char* name, const std::shared_ptr<engine::Material>& material, const Vec3& at,
                            const Vec3& scale) {
  auto& part = engine::CreatePrimitive(scene, type, name, material);
  part.GetTransform().SetParent(&parent, false);
  part.GetTransform().SetLocalPosition(at);
  part.GetTransform().SetLocalScale(scale);
  return part;
}

void AddGroundRing(engine::Scene& scene, engine::Transform& parent, const engine::Color& color) {
  auto& ring = scene.CreateEntity("Ring");
  ring.GetTransform().SetParent(&parent, false);
  auto& line = ring.Add<engine::LineRenderer>();
  line.SetUseWorldSpace(false);
  constexpr int Points = 24;
  constexpr float Radius = 0.78f;
  std::vector<Vec3> points;
  for (int i = 0; i < Points; ++i) {
    // The 24 points lie 15° apart, so i = 6 is a quarter turn, and the loop setting joins the last
    // to the first without a repeated point. The height is -1 + 0.03 = -0.97, just above the feet.
    const float a = 2.0f * std::numbers::pi_v<float> * float(i) / float(Points);
    points.push_back({std::cos(a) * Radius, -PlainParticipantView::FeetOffset + 0.03f, std::sin(a) * Radius});
  }
  line.SetPositions(std::move(points));
  line.SetLoop(true);
  line.SetWidth(0.09f, 0.09f);
  line.SetColors(color.WithAlpha(0.85f), color.WithAlpha(0.85f));
}

}  // namespace

void PlainParticipantView::OnWake() {
  elimination_ = Find<PlayerElimination>();
  health_ = Find<ParticipantHealth>();
  // Has to happen before Build, which puts the colour into the materials. Without a
  // ParticipantIdentity the colour stays white, and an id changed later does not recolour the
  // figure.
  if (const auto* identity = Find<ParticipantIdentity>()) identity_ = PlainPalette::Accent(identity->participantId);
  Build();
}

void PlainParticipantView::Build() {
  engine::Scene& scene = GetScene();
  // A child of this name that already exists is used as it is, and the parts are added under it.
  engine::Entity* root = Owner().FindChild("VisualRoot");
  if (!root) {
    root = &scene.CreateEntity("VisualRoot");
    root->GetTransform().SetParent(&GetTransform(), false);
  }
  visualRoot_ = root;
  engine::Transform& parent = root->GetTransform();
  const auto bodyMaterial = engine::Material::Lit("PlainBody", identity_, PlainPalette::Scale(identity_, 0.18f));
  const engine::Color hat = PlainPalette::Scale(identity_, 0.55f);
  const auto hatMaterial = engine::Material::Lit("PlainHat", hat, PlainPalette::Scale(identity_, 0.08f));
  // Three quarters of the way to white: the red channel of seat 0 goes from 0.32 to 0.83.
  const engine::Color nose = PlainPalette::Mix(identity_, engine::Color::White(), 0.75f);
  const auto noseMaterial = engine::Material::Lit("PlainNose", nose, PlainPalette::Scale(nose, 0.35f));

  auto& body = AddBodyPart(scene, parent, engine::PrimitiveType::Capsule, "Body", bodyMaterial, Vec3(0.0f), Vec3(1.0f));
  body_ = body.Find<engine::MeshRenderer>();
  AddBodyPart(scene, parent, engine::PrimitiveType::Cone, "Hat", hatMaterial, {0.0f, 1.2f, 0.0f},
              {1.05f, 0.75f, 1.05f});
  // The nose lies along the facing: a cone tipped forward (its height axis turned onto +z).
  auto& noseObject = AddBodyPart(scene, parent, engine::PrimitiveType::Cone, "Facing", noseMaterial,
                                 {0.0f, 0.25f, 0.62f}, {0.34f, 0.5f, 0.34f});
  noseObject.GetTransform().SetLocalRotation(glm::angleAxis(std::numbers::pi_v<float> * 0.5f, engine::Right));
  AddGroundRing(scene, parent, identity_);
}

// Stays true while the figure shrinks, and turns false once OnAfterFrame has switched the root
// off.
bool PlainParticipantView::Shown() const {
  const engine::Entity* root = visualRoot_.Get();
  return root && root->ActiveSelf();
}

void PlainParticipantView::OnAfterFrame() {
  engine::Entity* root = visualRoot_.Get();
  if (!root) return;
  const PlayerElimination* elimination = elimination_.Get();
  const bool eliminated = elimination && elimination->IsEliminated();
  // Runs every frame in play, so a wizard that returns halfway through the shrink is at full size
  // at once, and the next elimination gets a start time of its own.
  if (!eliminated) {
    eliminatedAt_ = -1.0f;
    root->GetTransform().SetLocalScale(Vec3(1.0f));
    if (!root->ActiveSelf()) root->SetActive(true);
    const ParticipantHealth* health = health_.Get();
    ShowExposure(health && health->VoidExposed());
    return;
  }
  const float now = GetScene().GetWorld().GetTime().UnscaledTime();
  // The first eliminated frame sets the start; later frames keep it. After 0.175 s a is 0.5 and
  // the figure is at half size.
  if (eliminatedAt_ < 0.0f) eliminatedAt_ = now;
  const float a = std::clamp((now - eliminatedAt_) / ShrinkSeconds, 0.0f, 1.0f);
  root->GetTransform().SetLocalScale(Vec3(1.0f - a));
  if (a >= 1.0f && root->ActiveSelf()) root->SetActive(false);
}

void PlainParticipantView::ShowExposure(bool exposed) {
  // The block is sent only on a change. The initial false matches a freshly built body, which has
  // no warning set here.
  if (exposed == exposedShown_) return;
  exposedShown_ = exposed;
  engine::MeshRenderer* body = body_.Get();
  if (!body) return;
  engine::MaterialPropertyBlock block;
  if (exposed) {
    // A pulse, not a repaint: the identity colour must stay readable in the Void.
    block.SetFloat("_Warning", ExposureGlow);
    block.SetColor("_WarningColor", ExposureColor);
  }
  // When exposure ends the block is passed empty, without the warning values.
  body->SetPropertyBlock(block);
}

}  // namespace game
