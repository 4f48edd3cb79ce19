// The overlays, tint and nameplates wired into the game's arena scene on every seat, offline and
// with the network's answer of who owns which seat; and the real wizard model, once it ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderProperty.h"
#include "engine/ui/TextMesh.h"
#include "game/contracts/INetworkOwnershipQuery.h"
#include "game/presentation/WizardCharacterBindings.h"
#include "engine/assets/ComponentRegistry.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/NetworkParticipantPresentation.h"
#include "game/presentation/ParticipantStatePresentation.h"
#include "game/presentation/ParticipantVisualFeedback.h"
#include "game/presentation/PresentationProfile.h"
#include "game/scenes/ParticipantOverlayWiring.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/ParticipantSpellState.h"
#include "ParticipantRig.h"

namespace {

// Loads the game's arena scene and checks what its wiring puts on the seats, then tries the tint
// and nameplate on the authored wizard model. ArenaRig picks the mode, registers and loads the
// scene and runs one frame, after which tests reach the seats through the RoundManager's
// participants, whose order gives the seat index. The ownership test does this setup by hand,
// because its query must be registered before the scene loads. The model test needs no arena: it
// builds the template under the visual root of a ParticipantRig.
struct ArenaRig {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  // Members are built in this order and destroyed in reverse, so the world exists before its scope
  // opens, and the scope stays open for as long as the rig and its application live.
  engine::World::Scope scope{world};
  engine::Application app{world};

  explicit ArenaRig(game::PrototypeArenaScene::Options options = {}) {
    game::MatchModeSelection::Select(game::GameMode::OrvelleSurvival);
    game::PrototypeArenaScene::Register(world.Scenes(), std::move(options));
    EXPECT_TRUE(world.Scenes().Load(game::PrototypeArenaScene::Name));
    app.Frame(1.0 / 60.0);
  }
  std::vector<engine::Entity*> Seats() {
    std::vector<engine::Entity*> seats;
    for (const auto& p : world.GetScene().FindFirst<game::RoundManager>()->participants) seats.push_back(&p->Owner());
    return seats;
  }
  // Gives "(none)" when the label or its text is missing, so a seat without a nameplate fails as a
  // readable text mismatch. The seat must have a VisualRoot.
  static std::string Plate(engine::Entity& seat) {
    engine::Entity* label = seat.FindChild("VisualRoot")->FindChild("ParticipantLabel");
    engine::Entity* text = label ? label->FindChild("Text") : nullptr;
    auto* mesh = text ? text->Find<engine::TextMesh>() : nullptr;
    return mesh ? mesh->Text() : "(none)";
  }
};

TEST(ArenaSceneOverlays, EverySeatGetsOverlaysATintAndItsNameplate) {
  ArenaRig arena;
  // Offline bots are named like players, as the spectating bar names them.
  const std::vector<std::string> plates = {"YOU", "PLAYER 2", "PLAYER 3", "PLAYER 4"};
  const auto seats = arena.Seats();
  // Stops the test on a wrong count, since the loop below indexes the four expected plates by
  // seat.
  ASSERT_EQ(seats.size(), 4u);
  for (std::size_t i = 0; i < seats.size(); ++i) {
    engine::Entity* visual = seats[i]->FindChild("VisualRoot");
    ASSERT_NE(visual, nullptr);
    // The overlays sit on the visual root, while the tint checked further down sits on the seat
    // entity itself.
    auto* overlays = visual->Find<game::ParticipantStatePresentation>();
    ASSERT_NE(overlays, nullptr) << seats[i]->Name();
    EXPECT_TRUE(overlays->Built());
    EXPECT_NE(seats[i]->Find<game::ParticipantVisualFeedback>(), nullptr);
    EXPECT_EQ(ArenaRig::Plate(*seats[i]), plates[i]) << seats[i]->Name();
  }
}

TEST(ArenaSceneOverlays, AutoplayMakesTheFirstSeatABotToo) {
  ArenaRig arena({.autoplay = true});
  // Without autoplay this seat reads "YOU"; as a bot it is numbered like the others.
  EXPECT_EQ(ArenaRig::Plate(*arena.Seats()[0]), "PLAYER 1");
}

// The answer the networked participants will give: seat 0 is this device's, seat 1 another
// device's player, seats 2 and 3 host bots.
class SeatOwnership : public engine::Object, public game::INetworkOwnershipQuery {
 public:
  // An entity without an identity gets no answer at all, which differs from answering "neither
  // local nor bot". That second answer is what seat 1 gets: 1 is not 0 and is below 2.
  std::optional<game::ParticipantOwnership> OwnershipOf(const engine::Entity& participant) const override {
    const auto* identity = participant.Find<game::ParticipantIdentity>();
    if (!identity) return std::nullopt;
    return game::ParticipantOwnership{.isLocalOwner = identity->participantId == 0, .isBot = identity->participantId >= 2};
  }
};

TEST(ArenaSceneOverlays, NameplatesFollowTheNetworksOwnershipWhenItAnswers) {
  // ArenaRig would load the scene in its constructor, leaving no moment to register the ownership
  // query first.
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope(world);
  engine::Application app(world);
  SeatOwnership ownership;
  game::INetworkOwnershipQuery::Register(engine::MakeRef<game::INetworkOwnershipQuery>(&ownership));
  game::PrototypeArenaScene::Register(world.Scenes(), {});
  ASSERT_TRUE(world.Scenes().Load(game::PrototypeArenaScene::Name));
  app.Frame(1.0 / 60.0);
  std::vector<std::string> plates;
  for (const auto& p : world.GetScene().FindFirst<game::RoundManager>()->participants) {
    plates.push_back(ArenaRig::Plate(p->Owner()));
  }
  // Offline, seats 1 to 3 read "PLAYER 2" to "PLAYER 4". With an answer from the network, the
  // human seat becomes "P2" and the bots "BOT 3" and "BOT 4".
  EXPECT_EQ(plates, (std::vector<std::string>{"YOU", "P2", "BOT 3", "BOT 4"}));
}

TEST(ArenaSceneOverlays, ABotMatchWithOverlaysPlaysOnAndShowsStateAsItHappens) {
  ArenaRig arena({.autoplay = true});
  // Six seconds at 60 frames a second, about 360 frames of real bot play before the state is
  // touched.
  arena.app.RunFor(6.0, 1.0 / 60.0);
  engine::Entity* seat = arena.Seats()[1];
  auto& spells = *seat->Find<game::ParticipantSpellState>();
  // The shield is given as an end time on the spell clock, not as a duration. Two seconds leave it
  // well in force after the single frame that follows.
  spells.SetShield(game::ParticipantSpellState::Clock() + 2.0);
  arena.app.Frame(1.0 / 60.0);
  auto* overlays = seat->FindChild("VisualRoot")->Find<game::ParticipantStatePresentation>();
  // The bots really fight, so this seat may already be out; the shield is only expected on a
  // wizard still in the round.
  if (!seat->Find<game::PlayerElimination>()->IsEliminated()) {
    EXPECT_TRUE(overlays->ShieldVisible());
  }
  // Nothing is asserted after this. The test passes by playing twenty more seconds, in which the
  // shield also runs out, without failing.
  arena.app.RunFor(20.0, 1.0 / 60.0);
}

// The wizard model ships as an authored template; when it is there, its accent parts take the
// seat's colour through the tint and the identity presentation, and the rest keep their own.
TEST(WizardTemplateOverlays, TheRealWizardsAccentPartsTakeTheSeatsColour) {
  const std::filesystem::path file =
      std::filesystem::path(ORVELLE_TEST_RESOURCES_DIR) / "Duelist" / "OrvelleDuelistVisual.json";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "the wizard template is not in this build yet";
  rig::ParticipantRig r({.id = 2});
  // The component type has to be registered before the template is built, so that the builder can
  // create the bindings read below.
  game::WizardCharacterBindings::Register(r.world.Slot<engine::ComponentRegistry>());
  engine::Entity* wizard = engine::BuildFromTemplate(r.world.GetScene(), "Duelist/OrvelleDuelistVisual",
                                                     &r.visualRoot->GetTransform());
  ASSERT_NE(wizard, nullptr);
  std::vector<engine::Ref<engine::Renderer>> renderers;
  for (auto* renderer : wizard->FindAllInChildren<engine::MeshRenderer>(true)) renderers.emplace_back(renderer);
  const auto* bindings = wizard->Find<game::WizardCharacterBindings>();
  ASSERT_NE(bindings, nullptr);
  EXPECT_TRUE(bindings->OrvelleCore.Get() && bindings->PlayerCrest.Get()) << "the model names its chest core and crest";
  // Hands the tint the model's renderers, so the checks below concern the wizard's own parts.
  r.tint->Configure(renderers);
  const engine::Color accent = game::NetworkParticipantPresentation::AccentColor(2);
  r.tint->SetIdentityColor(accent);
  // Switching the tint off and on again makes the check cover a restart: the identity colour set
  // before it must still be the one applied.
  r.tint->SetEnabled(false);
  r.tint->SetEnabled(true);
  r.Run(0.2);
  int accents = 0;
  for (const auto& ref : renderers) {
    const engine::Renderer& renderer = *ref.Get();
    // Accent parts are recognised by entity name alone, so renaming a part in the model can drop
    // it from the seat's colour.
    const bool isAccent = game::PresentationProfile::IsIdentityAccent(renderer.Owner().Name());
    accents += isAccent;
    if (isAccent) {
      EXPECT_EQ(renderer.PropertyBlock().GetColor(engine::ShaderProperty::BaseColor), accent);
    }
  }
  // The loop asserts only on accent parts and would pass with none found, so at least three are
  // required.
  EXPECT_GT(accents, 2);
  game::NetworkParticipantPresentation::Apply(r.participant, 2, false, true);
  EXPECT_EQ(r.visualRoot->FindChild("ParticipantLabel")->FindChild("Text")->Find<engine::TextMesh>()->Text(), "BOT 3");
  // No part of the model takes a name the overlays use.
  for (const char* name : {"BarrierEquator", "VoidExposure", "FallingMeteor", "ParticipantLabel"}) {
    // Labels and overlays are looked up by name, so a model part with one of these names could be
    // taken for them.
    EXPECT_EQ(wizard->FindChild(name), nullptr) << name;
  }
}

}  // namespace
