#include "game/scenes/PrototypeArenaScene.h"

#include <array>
#include <memory>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/scenes/ArenaCameraRig.h"
#include "game/scenes/AudioWiring.h"
#include "game/scenes/MatchHudView.h"
#include "engine/render/Material.h"
#include "game/presentation/CombatFeedbackController.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/GameAudioController.h"
#include "game/presentation/HapticFeedbackController.h"
#include "game/presentation/ArenaPresentation.h"
#include "game/presentation/PlainArenaStage.h"
#include "game/presentation/PlainArenaView.h"
#include "game/scenes/ParticipantAssembly.h"
#include "game/scenes/ParticipantOverlayWiring.h"
#include "game/scenes/ArenaSceneWiring.h"
#include "game/presentation/ProjectileLook.h"
#include "game/scenes/TouchHudBuilder.h"
#include "game/scenes/WizardVisualWiring.h"
#include "game/ui/SafeAreaPanel.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/FixedArenaDefinition.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/BotTemperament.h"
#include "game/gameplay/bots/BotUpgradeSelector.h"
#include "game/gameplay/participant/EliminationZone.h"
#include "game/gameplay/participant/KnockbackFeedback.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/spells/AreaSpellExecutor.h"
#include "game/spells/MovementSpellExecutor.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/ProjectileTemplate.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeCatalog.h"

namespace game {
namespace {

using engine::Vec3;

constexpr int SeatCount = 4;


std::string SeatName(int seat, bool humanSeat) {
  if (humanSeat) return seat == 0 ? "Player" : "Bot " + std::to_string(seat);
  return "Bot " + std::to_string(seat == 0 ? SeatCount : seat);
}

Vec3 SeatPosition(const ArenaCatalog& catalog, int seat) {
  if (const auto spawn = catalog.FixedArena().Spawn(SeatCount, seat)) return *spawn;
  const float x = (seat % 2 == 0) ? -6.0f : 6.0f;
  const float z = (seat < 2) ? -6.0f : 6.0f;
  return {x, 1.2f, z};
}

// The fixed platform: 20 × 20, its surface at height 0.5.
constexpr float PlatformHalfWidth = 10.0f;
// Zones start where a wizard's body touches them just as its centre leaves the platform.
constexpr float ZoneInnerEdge = PlatformHalfWidth + ParticipantBodyRadius;
constexpr float ZoneDepth = 20.0f;
constexpr float ZoneBottom = -20.0f;
constexpr float ZoneTop = 6.0f;

void AddEliminationZone(engine::Scene& scene, engine::Entity& platform, const char* name, const Vec3& centre,
                        const Vec3& size) {
  auto& zone = scene.CreateEntity(name, &platform.GetTransform());
  zone.GetTransform().SetLocalPosition(centre);
  zone.AddWith<engine::BoxCollider>([&](engine::BoxCollider& box) {
    box.size = size;
    box.isTrigger = true;
  });
  zone.Add<EliminationZone>();
}

// Around the fixed platform only, so they go with it when a collapsing arena is in use: in
// SuddenSkorrun stepping off the platform eliminates at once, without waiting for the fall.
void AddEliminationZones(engine::Scene& scene, engine::Entity& platform) {
  const float height = ZoneTop - ZoneBottom;
  const float y = (ZoneTop + ZoneBottom) * 0.5f;
  const float offset = ZoneInnerEdge + ZoneDepth * 0.5f;
  const float length = 2.0f * (ZoneInnerEdge + ZoneDepth);
  AddEliminationZone(scene, platform, "EliminationZone_North", {0.0f, y, offset}, {length, height, ZoneDepth});
  AddEliminationZone(scene, platform, "EliminationZone_South", {0.0f, y, -offset}, {length, height, ZoneDepth});
  AddEliminationZone(scene, platform, "EliminationZone_East", {offset, y, 0.0f}, {ZoneDepth, height, 2.0f * ZoneInnerEdge});
  AddEliminationZone(scene, platform, "EliminationZone_West", {-offset, y, 0.0f}, {ZoneDepth, height, 2.0f * ZoneInnerEdge});
}

// The temperament of the mode the authority will play (the one chosen before this scene loads),
// and upgrades only for the spells the bot casts.
void AddBot(engine::Entity& go, int seat) {
  const GameMode mode = MatchModeSelection::Pending();
  go.AddWith<SimpleArenaBot>([&](SimpleArenaBot& bot) { BotTemperament::ForSeat(seat, mode).ApplyTo(bot); });
  go.Add<BotUpgradeSelector>().skipSpellsNeverCast = true;
}

PlayerElimination& BuildParticipant(engine::Scene& scene, int seat, const Vec3& position, bool isBot,
                                    const std::shared_ptr<const ProjectileTemplate>& projectile,
                                    const PrototypeArenaScene::Options& options) {
  auto& go = BuildParticipantAssembly(scene, SeatName(seat, options.humanSeat), nullptr, projectile);
  go.GetTransform().SetPositionAndRotation(position, engine::LookRotation(engine::Flatten(-position)));
  go.Find<ParticipantIdentity>()->participantId = seat;
  if (isBot) AddBot(go, seat);
  return *go.Find<PlayerElimination>();
}

void BuildMatch(engine::Scene& scene, PrototypeArenaScene::Objects& objects, bool humanSeat) {
  auto& match = scene.CreateEntity("Match");
  objects.authority = &match.Add<LocalGameplayAuthority>();
  objects.roundManager = &match.AddWith<RoundManager>([&](RoundManager& round) {
    for (PlayerElimination* p : objects.participants) round.participants.emplace_back(p);
    if (humanSeat) round.humanParticipant = objects.participants.front();
    round.gameplayAuthority = objects.authority;
    if (const auto catalog = SpellUpgradeCatalog::Load()) round.upgradePool = catalog->Upgrades();
    round.roundWinsToWinMatch = 5;
  });
  objects.match = &match;
  for (PlayerElimination* p : objects.participants) {
    p->roundManager = engine::MakeRef<IRoundManagerLink>(objects.roundManager);
  }
}

// The fixed platform's authored look with its theme's ambient art, shown and hidden with the
// platform; the plain slab when the catalog names no art or it does not build.
engine::Entity& BuildFixedPlatformArt(engine::Scene& scene) {
  const FixedArenaDefinition& fixed = ArenaCatalog::Load()->FixedArena();
  engine::Entity* art = fixed.visual.empty() ? nullptr : engine::BuildFromTemplate(scene, fixed.visual);
  if (!art) return PlainArenaView::CreateFixedPlatformVisual(scene);
  const std::string& ambient = fixed.ThemeDefinition().ambientVisual;
  if (!ambient.empty()) engine::BuildFromTemplate(scene, ambient, &art->GetTransform());
  return *art;
}

// The match view: the follow camera and light, arena boxes, wizard capsules, the HUD with
// its pause menu and upgrade panel; the human's input unless a bot plays its seat.
void BuildView(engine::Scene& scene, const PrototypeArenaScene::Objects& objects, const PrototypeArenaScene::Options& options) {
  engine::Camera& camera = PlainArenaStage::Build(scene);
  WireArenaPresentation(scene, objects);
  WireWizardVisuals(scene, objects, options.humanSeat);
  const bool humanPlays = options.humanSeat && !options.autoplay;
  if (humanPlays) AddParticipantInput(objects.participants.front()->Owner(), &camera.Owner());
  BuildMatchHud(scene, objects, humanPlays);
  BuildTouchHud(scene, objects, camera);
  WireParticipantOverlays(scene, objects);
  WireArenaCamera(objects, camera.Owner());
  // The sound pool and vibration player first: the hub takes them when it is wired.
  WireArenaAudio(scene, camera.Owner());
  WireCombatFeedback(scene);
}

}  // namespace

engine::Entity& BuildArenaWithZones(engine::Scene& scene, PrototypeArenaScene::Objects& objects) {
  auto& platform = scene.CreateEntity("FixedPlatform");
  platform.GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
  platform.AddWith<engine::BoxCollider>([](engine::BoxCollider& box) {
    box.size = {2.0f * PlatformHalfWidth, 1.0f, 2.0f * PlatformHalfWidth};
  });
  AddEliminationZones(scene, platform);

  auto& arena = scene.CreateEntity("Arena");
  objects.arenaController = &arena.AddWith<OrvelleCollapseController>(
      [&](OrvelleCollapseController& controller) { controller.fixedPlatform = &platform; });
  objects.arena = &arena;
  objects.fixedPlatform = &platform;
  return arena;
}

// The arena's art, sky, collapse and banner on the arena controller's object, and the fixed
// platform's look.
void WireArenaPresentation(engine::Scene& scene, const PrototypeArenaScene::Objects& objects) {
  objects.arenaController->fixedVisuals = &BuildFixedPlatformArt(scene);
  objects.arena->AddWith<ArenaPresentation>([](ArenaPresentation& view) {
    view.fitSafeArea = [](engine::Entity& safeArea) { safeArea.Add<SafeAreaPanel>(); };
  });
}

// The feedback hub and the effect player on one object. Strokes and rings share one unlit line
// material that shows their vertex colours with alpha. The sound pool and the vibration player
// are taken when the scene already holds them, else when the hub wakes.
void WireCombatFeedback(engine::Scene& scene) {
  auto& feedback = scene.CreateEntity("CombatFeedback");
  auto& effects = feedback.AddWith<CombatVFXController>([](CombatVFXController& vfx) {
    vfx.ringMaterial = engine::Material::Unlit("CombatLine");
  });
  feedback.AddWith<CombatFeedbackController>([&](CombatFeedbackController& hub) {
    hub.vfxController = &effects;
    hub.audioController = scene.FindFirst<GameAudioController>(true);
    hub.hapticController = scene.FindFirst<HapticFeedbackController>(true);
  });
}

PrototypeArenaScene::Objects PrototypeArenaScene::Build(engine::Scene& scene, const Options& options) {
  Objects objects;
  engine::Scene::BuildScope build(scene);
  BuildArenaWithZones(scene, objects);
  const std::shared_ptr<const ArenaCatalog> arenas = ArenaCatalog::Load();
  const auto projectile = MakeParticipantProjectile(options.view);
  for (int seat = 0; seat < SeatCount; ++seat) {
    const bool isBot = seat != 0 || !options.humanSeat || options.autoplay;
    objects.participants.push_back(
        &BuildParticipant(scene, seat, SeatPosition(*arenas, seat), isBot, projectile, options));
  }
  BuildMatch(scene, objects, options.humanSeat);
  if (options.view) BuildView(scene, objects, options);
  if (options.decorate) options.decorate(objects);
  return objects;
}

void PrototypeArenaScene::Register(engine::SceneLoader& scenes, Options options) {
  scenes.Register(std::string(Name), [options = std::move(options)](engine::Scene& scene) { Build(scene, options); });
}

}  // namespace game
