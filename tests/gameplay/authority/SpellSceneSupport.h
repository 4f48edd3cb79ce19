/*
 * Runs casts through a real local authority and collects what comes of them. A test builds a
 * SpellScene, adds wizards and calls Cast, which submits a command to the authority; the answer is
 * returned directly, while hits, cast results and health changes also arrive through events and
 * pile up in lists. Visual cues take another path, through CombatFeedback to the CueRecorder. The
 * helpers here never empty these lists, so a test that counts after several casts has to clear
 * them or allow for earlier entries.
 */
#pragma once
// Scene fixture for the competitive and expansion spells: the gameplay test scene with wizards that carry a real
// loadout from the shipped "SpellCatalog", the game's caster and executors, a recording feedback
// sink and helpers for casts, pillars and the clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "game/contracts/CombatFeedback.h"
#include "game/spells/MovementSpellExecutor.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/ProjectileTemplate.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellCatalogEntry.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"
#include "tests/gameplay/TestScene.h"

namespace game::spelltest {

// Records the competitive and expansion spells' cues and blinks.
class CueRecorder : public engine::Component, public ICombatFeedbackSink {
 public:
  // The participant pointer is not owned and is only usable while that entity exists.
  struct Cue {
    CompetitiveSpellCue cue;
    engine::Entity* participant;
    engine::Vec3 origin;
    engine::Vec3 destination;
  };
  std::vector<Cue> cues;
  int blinks = 0;

  // Waking makes this recorder the receiver of cues. The sink is set through a static call, so it
  // is not tied to one wizard or executor.
  void OnWake() override { CombatFeedback::SetSink(engine::MakeRef<ICombatFeedbackSink>(this)); }
  void CompetitiveSpell(CompetitiveSpellCue cue, engine::Entity* participant, const engine::Vec3& origin,
                        const engine::Vec3& destination) override {
    cues.push_back({cue, participant, origin, destination});
  }
  void Blink(const engine::Vec3&, const engine::Vec3&, engine::Entity*) override { ++blinks; }
  int Count(CompetitiveSpellCue cue) const {
    int n = 0;
    for (const auto& c : cues) n += c.cue == cue ? 1 : 0;
    return n;
  }
  // Searches from the back, so the most recent matching cue wins; null when there is none. The
  // pointer refers into the vector, so a later cue can invalidate it. Copy the value before
  // casting again.
  const Cue* Last(CompetitiveSpellCue cue) const {
    for (auto it = cues.rbegin(); it != cues.rend(); ++it) {
      if (it->cue == cue) return &*it;
    }
    return nullptr;
  }
};

// The shipped catalog, read straight from the resources folder.
inline std::shared_ptr<const SpellCatalog> ShippedCatalog() {
  // The size of a string literal includes its terminating zero, so a size above 1 means the folder
  // path is not empty.
  static_assert(sizeof(ORVELLE_TEST_RESOURCES_DIR) > 1);
  engine::Resources resources(ORVELLE_TEST_RESOURCES_DIR);
  std::string error;
  auto doc = resources.LoadJson("SpellCatalog", &error);
  // A catalog that cannot be loaded comes back as null and the error text is dropped, so the first
  // sign is usually an empty spell slot.
  if (!doc) return nullptr;
  return SpellCatalog::FromJson(*doc, error, SpellCatalog::ResolverFor(resources));
}

struct SpellScene : test::TestScene {
  std::shared_ptr<const SpellCatalog> catalog = ShippedCatalog();
  std::shared_ptr<ProjectileTemplate> projectileTemplate = std::make_shared<ProjectileTemplate>();
  CueRecorder* cues = nullptr;
  std::vector<SpellHitResult> hits;
  std::vector<SpellCastResult> casts;
  std::vector<HealthChangedResult> healthChanges;

  // The handlers capture this object's address, so a scene must stay where it was built; a copy or
  // a move would leave them writing to the old one. They are attached before any cast, so the
  // lists are complete.
  explicit SpellScene(bool withFloor = true) : test::TestScene(withFloor) {
    cues = &scene.CreateEntity("Feedback").Add<CueRecorder>();
    authority->SpellHitResolved().Subscribe([this](const SpellHitResult& r) { hits.push_back(r); });
    authority->SpellCastResolved().Subscribe([this](const SpellCastResult& r) { casts.push_back(r); });
    authority->HealthChanged().Subscribe([this](const HealthChangedResult& r) { healthChanges.push_back(r); });
  }

  // Null for a missing catalog as well as for an id it does not list. AddWizard passes that on,
  // and the slot stays empty.
  std::shared_ptr<const SpellDefinition> Definition(SpellId id) const {
    const SpellCatalogEntry* entry = catalog ? catalog->Find(id) : nullptr;
    return entry ? entry->definition : nullptr;
  }

  // A wizard standing on the floor (body centre 1 above it) with Fire Orb and up to three
  // secondary spells in slots 1..3, built like the participant template.
  PlayerElimination& AddWizard(const std::string& name, const engine::Vec3& position, int id,
                               const std::vector<SpellId>& secondaries) {
    PlayerElimination& wizard = AddParticipant(name, position, id);
    engine::Entity& go = wizard.Owner();
    SpellLoadout::Slots slots{};
    slots[0] = Definition(SpellId::FireOrb);
    // The first secondary goes to slot 1. Anything after the third is ignored, since a fourth
    // would index past slot 3.
    for (std::size_t i = 0; i < secondaries.size() && i < 3; ++i) slots[i + 1] = Definition(secondaries[i]);
    go.Add<SpellLoadout>().Configure(slots);
    go.Add<ProjectileSpellExecutor>().Configure(projectileTemplate);
    go.Add<MovementSpellExecutor>();
    // Added last, so the configured loadout and the executors are already on the entity when the
    // caster wakes.
    go.Add<SpellCaster>();
    return wizard;
  }

  static engine::Entity& Object(PlayerElimination& wizard) { return wizard.Owner(); }
  static engine::Rigidbody& Body(PlayerElimination& wizard) { return *wizard.Owner().Find<engine::Rigidbody>(); }
  static engine::Vec3 Position(PlayerElimination& wizard) { return Body(wizard).Position(); }
  static SpellCaster& Caster(PlayerElimination& wizard) { return *wizard.Owner().Find<SpellCaster>(); }
  // AddWizard does not add this component itself; it arrives when the SpellCaster wakes. Calling
  // this on a participant without a caster would dereference null.
  static ParticipantSpellState& Effects(PlayerElimination& wizard) {
    return *wizard.Owner().Find<ParticipantSpellState>();
  }
  // The slot must hold a spell, because the state is dereferenced without a check.
  static RuntimeSpellState& Slot(PlayerElimination& wizard, int slot) {
    return *wizard.Owner().Find<SpellLoadout>()->GetRuntimeSpellState(slot);
  }
  static ParticipantId Id(PlayerElimination& wizard) { return LocalGameplayAuthority::GetParticipantId(&wizard); }

  // Clears the wizard's cooldowns first, so the same slot can be cast repeatedly without stepping
  // the clock. Use CastOnce when the cooldown itself is being tested.
  SpellCastResult Cast(PlayerElimination& wizard, int slot, const engine::Vec3& aim) {
    Caster(wizard).ResetCooldowns();
    return authority->SubmitCast(CastSpellCommand{Id(wizard), slot, aim, 1});
  }
  // Casts without clearing the cooldown first.
  SpellCastResult CastOnce(PlayerElimination& wizard, int slot, const engine::Vec3& aim) {
    return authority->SubmitCast(CastSpellCommand{Id(wizard), slot, aim, 1});
  }

  // A solid box standing on the floor: `center` on the ground plane, `size` its full size.
  engine::BoxCollider& AddBox(const std::string& name, const engine::Vec3& center, const engine::Vec3& size) {
    auto& go = scene.CreateEntity(name);
    // The centre's height is used as given, so a box that stands on the floor needs half its
    // height here, as the pillar does with 1.3 for 2.6.
    go.GetTransform().SetPosition(center);
    auto& box = go.Add<engine::BoxCollider>();
    box.size = size;
    return box;
  }
  // A pillar 2.6 high whose square footprint has half-width `half`.
  engine::BoxCollider& AddPillar(float x, float z, float half = 0.5f) {
    return AddBox("Pillar", {x, 1.3f, z}, {2 * half, 2.6f, 2 * half});
  }

  double Now() const { return ParticipantSpellState::Clock(); }
  // Adding 0.5 rounds to the nearest whole step of 0.02 s. Plain truncation could lose a step when
  // a division such as 0.3 / 0.02 lands just under 15.
  void StepFor(double seconds) { Step(static_cast<int>(seconds / 0.02 + 0.5)); }

  static std::shared_ptr<SpellUpgradeDefinition> Upgrade(SpellId target, SpellUpgradeType type, float amount) {
    SpellUpgradeFields fields;
    fields.upgradeId = "test";
    fields.targetSpellId = target;
    fields.upgradeType = type;
    fields.amount = amount;
    return std::make_shared<SpellUpgradeDefinition>(fields);
  }
};

}  // namespace game::spelltest
