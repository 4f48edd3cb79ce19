// The human seat of the game's own arena scene: "Player" carries the keyboard and mouse input,
// no bot, and the real authority moves it and casts its spells from the keys and the mouse.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/Projectile.h"

namespace {

using engine::Key;
using engine::Vec3;

// Loads the game's arena scene into a world of its own and drives it frame by frame with simulated
// input. Members are constructed in the order declared, and the scope, application and input are
// all made from world, so world has to stay first; destruction runs the other way round, so it
// also goes last.
struct GameArena {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Input& input = world.Slot<engine::Input>();

  explicit GameArena(game::GameMode mode, bool autoplay = false) {
    engine::Input::Install(app);
    game::MatchModeSelection::Select(mode);
    game::PrototypeArenaScene::Register(world.Scenes(), {.autoplay = autoplay});
    // The scene has to be registered before it can be loaded by name. A constructor cannot use
    // ASSERT_TRUE, which returns from the function, so a failed load is only recorded here.
    EXPECT_TRUE(world.Scenes().Load(game::PrototypeArenaScene::Name));
  }
  engine::Scene& Scene() { return world.GetScene(); }
  engine::Entity& Player() { return *Scene().Find("Player"); }
  game::RoundManager& Round() { return *Scene().FindFirst<game::RoundManager>(); }
  void Run(double seconds) { app.RunFor(seconds, 1.0 / 60.0); }
  // Gives up after 600 frames, ten simulated seconds. The result goes back to the caller so that
  // its ASSERT_TRUE can end the test.
  bool RunUntilPlaying() {
    for (int i = 0; i < 600 && Round().State() != game::RoundState::Playing; ++i) app.Frame(1.0 / 60.0);
    return Round().State() == game::RoundState::Playing;
  }
  void PointAt(const Vec3& floorPoint) {
    // Works backwards from the floor point to the screen position that shows it, so the mouse
    // lands over that point. This holds only for the camera's current view.
    const Vec3 screen = engine::Camera::MainOf(Scene())->WorldToScreenPoint(floorPoint);
    input.MoveMouseTo({screen.x, screen.y});
  }
  Vec3 Flat(const Vec3& v) { return {v.x, 0.0f, v.z}; }
  // Bots stand still, so nothing but the keys moves the human.
  void QuietBots() {
    for (auto* bot : Scene().FindAll<game::SimpleArenaBot>()) bot->SetEnabled(false);
  }
};

TEST(ArenaHumanSeat, PlayerCarriesTheLocalInputAndNoBot) {
  GameArena arena(game::GameMode::SuddenSkorrun);
  engine::Entity& player = arena.Player();
  auto* keyboard = player.Find<game::PlayerInputController>();
  auto* touch = player.Find<game::MobileInputController>();
  auto* mode = player.Find<game::InputModeController>();
  // Fatal, because the pointers are dereferenced below.
  ASSERT_TRUE(keyboard && touch && mode);
  EXPECT_EQ(player.Find<game::SimpleArenaBot>(), nullptr);
  EXPECT_TRUE(keyboard->Enabled());
  EXPECT_FALSE(touch->Enabled());
  EXPECT_EQ(keyboard->aimCamera.Get(), engine::Camera::MainOf(arena.Scene()));
  for (const char* bot : {"Bot 1", "Bot 2", "Bot 3"}) {
    engine::Entity* other = arena.Scene().Find(bot);
    ASSERT_NE(other, nullptr) << bot;
    EXPECT_EQ(other->Find<game::PlayerInputController>(), nullptr) << bot;
    EXPECT_NE(other->Find<game::SimpleArenaBot>(), nullptr) << bot;
  }
}

TEST(ArenaHumanSeat, WithAutoplayABotPlaysTheHumanSeat) {
  GameArena arena(game::GameMode::SuddenSkorrun, /*autoplay=*/true);
  EXPECT_EQ(arena.Player().Find<game::PlayerInputController>(), nullptr);
  EXPECT_NE(arena.Player().Find<game::SimpleArenaBot>(), nullptr);
}

TEST(ArenaHumanSeat, KeysWalkTheWizardAndADiagonalIsNoFaster) {
  GameArena arena(game::GameMode::SuddenSkorrun);
  arena.QuietBots();
  ASSERT_TRUE(arena.RunUntilPlaying());
  engine::Transform& body = arena.Player().GetTransform();

  Vec3 start = arena.Flat(body.Position());
  arena.input.Press(Key::D);
  arena.Run(0.5);
  arena.input.Release(Key::D);
  // The walk gets 0.1 s to come to rest before it is measured. The diagonal below gets the same
  // times, or the two lengths could not be compared.
  arena.Run(0.1);
  const Vec3 straight = arena.Flat(body.Position()) - start;
  EXPECT_GT(straight.x, 1.5f) << "D walks toward +x";
  EXPECT_LT(std::abs(straight.z), 0.3f);

  start = arena.Flat(body.Position());
  arena.input.Press(Key::W);
  arena.input.Press(Key::A);
  arena.Run(0.5);
  arena.input.Release(Key::W);
  arena.input.Release(Key::A);
  arena.Run(0.1);
  const Vec3 diagonal = arena.Flat(body.Position()) - start;
  EXPECT_LT(diagonal.x, -0.8f);
  EXPECT_GT(diagonal.z, 0.8f);
  // Cut to unit length, the diagonal covers about as much ground as the straight walk. Uncut, (-1,
  // 1) would be 1.41 times as long, outside the 20% tolerance.
  EXPECT_NEAR(glm::length(diagonal), glm::length(straight), 0.2f * glm::length(straight))
      << "W+A reads (-1, 1) and the authority cuts it to length 1";
}

TEST(ArenaHumanSeat, KeyOneCastsAFireOrbTowardThePointer) {
  GameArena arena(game::GameMode::SuddenSkorrun);
  arena.QuietBots();
  ASSERT_TRUE(arena.RunUntilPlaying());
  const Vec3 at = arena.Player().GetTransform().Position();
  const Vec3 target = arena.Flat(at) + Vec3(0.0f, 0.5f, 5.0f);  // straight ahead on the floor
  arena.PointAt(target);
  // One frame passes with the pointer in place before the key is tapped; the next frame handles
  // the cast.
  arena.app.Frame(1.0 / 60.0);
  arena.input.Tap(Key::Digit1);
  arena.app.Frame(1.0 / 60.0);

  const std::vector<game::Projectile*> flying = game::Projectile::ActiveProjectiles();
  const game::Projectile* mine = nullptr;
  for (const game::Projectile* p : flying) {
    // Owner 0 is the human seat; a projectile of another owner must not be taken for the player's.
    if (p->SpawnResult().OwnerParticipantId.Value == 0) mine = p;
  }
  ASSERT_NE(mine, nullptr) << "the human's Fire Orb flies";
  const Vec3 direction = mine->SpawnResult().Direction;
  EXPECT_NEAR(direction.x, 0.0f, 0.05f);
  EXPECT_NEAR(direction.z, 1.0f, 0.05f);
}

}  // namespace
