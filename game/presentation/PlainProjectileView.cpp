/*
 * Gives a projectile an orb whose colour and size follow from its spell, kind and caster. Dress
 * attaches the component, OnWake makes the orb and Apply styles it, called either by Style or, if
 * nothing has styled it yet, by OnStart from the projectile's spawn result.
 */
#include "game/presentation/PlainProjectileView.h"

#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "game/presentation/PlainPalette.h"
#include "game/spells/Projectile.h"
#include "game/spells/SpellLegacyIds.h"

namespace game {

void PlainProjectileView::Dress(engine::Entity& projectile) { projectile.FindOrAdd<PlainProjectileView>(); }

void PlainProjectileView::Style(engine::Entity& projectile, SpellId spell, ProjectileKind kind) {
  PlainProjectileView& view = projectile.FindOrAdd<PlainProjectileView>();
  const auto* flight = projectile.Find<Projectile>();
  // An entity without a Projectile passes -1, which Apply takes as no caster.
  view.Apply(spell, kind, flight ? flight->SpawnResult().OwnerParticipantId.Value : -1);
}

void PlainProjectileView::OnWake() {
  // Apply calls this itself when the orb does not exist yet, so a later wake must not make a
  // second one.
  if (sphere_) return;
  auto& sphere = engine::CreatePrimitive(GetScene(), engine::PrimitiveType::Sphere, "Orb",
                                         engine::Material::Lit("PlainOrb", PlainPalette::Spell(SpellId::FireOrb)));
  sphere.GetTransform().SetParent(&GetTransform(), false);
  sphere.GetTransform().SetLocalScale(engine::Vec3(Diameter));
  sphere_ = sphere.Find<engine::MeshRenderer>();
}

void PlainProjectileView::OnStart() {
  // A projectile styled by nobody still shows its spell once it flies.
  if (styled_) return;
  const auto* flight = Find<Projectile>();
  if (!flight || !flight->IsInitialized()) return;
  const ProjectileSpawnResult& spawn = flight->SpawnResult();
  Apply(SpellIdFromLegacy(spawn.SpellId), spawn.Kind, spawn.OwnerParticipantId.Value);
}

void PlainProjectileView::Apply(SpellId spell, ProjectileKind kind, std::int32_t ownerParticipantId) {
  if (!sphere_) OnWake();
  engine::MeshRenderer* sphere = sphere_.Get();
  if (!sphere) return;
  styled_ = true;
  const engine::Color core = PlainPalette::Spell(spell);
  const engine::Color rim = ownerParticipantId >= 0 ? PlainPalette::Accent(ownerParticipantId) : core;
  engine::MaterialPropertyBlock block;
  // A fire orb from seat 0 gets a red of 1 - 0.68 * 0.35 = 0.762. Without a caster rim equals core
  // and the mix changes nothing.
  block.SetColor("_BaseColor", PlainPalette::Mix(core, rim, 0.35f));
  block.SetColor("_EmissionColor", PlainPalette::Scale(core, 0.55f));
  sphere->SetPropertyBlock(block);
  // A shard is 0.6 * 0.65 = 0.39 across. Other kinds set the full size again, so restyling a
  // former shard restores it.
  const float scale = kind == ProjectileKind::SplitterShard ? Diameter * ShardScale : Diameter;
  sphere->GetTransform().SetLocalScale(engine::Vec3(scale));
}

}  // namespace game
