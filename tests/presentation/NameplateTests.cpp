// The identity presentation as the networked participant applies it: accent colours, accent
// parts, the nameplate text, size and colour, and bad or vanishing targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "engine/render/ShaderProperty.h"
#include "engine/ui/TextMesh.h"
#include "game/contracts/ISessionLabelQuery.h"
#include "game/presentation/BillboardLabel.h"
#include "game/presentation/NetworkParticipantPresentation.h"
#include "game/presentation/PresentationProfile.h"
#include "ParticipantRig.h"

namespace {

using engine::Color;
using game::NetworkParticipantPresentation;
using rig::ParticipantRig;

// Applies the identity presentation to a rigged participant and reads the outcome back from the
// entity tree. Each scene test builds its own ParticipantRig, calls the static Apply with an id
// and the local-owner and bot flags, then inspects the ParticipantLabel entity, its Text child and
// the property blocks of named parts. Blended colours are compared per channel within 0.001. Order
// matters in two places: a session label source is registered before Apply so that it can be
// asked, and a frame runs after Destroy before the entity counts as gone.
bool Near(const Color& a, const Color& b, float e = 1e-3f) {
  return std::fabs(a.r - b.r) < e && std::fabs(a.g - b.g) < e && std::fabs(a.b - b.b) < e && std::fabs(a.a - b.a) < e;
}

// Gives null when the label, its Text child or the TextMesh is missing, so a test can assert on
// the result before reading it. The rig itself must have a visual root.
engine::TextMesh* NameplateText(const ParticipantRig& r) {
  engine::Entity* label = r.visualRoot->FindChild("ParticipantLabel");
  engine::Entity* text = label ? label->FindChild("Text") : nullptr;
  return text ? text->Find<engine::TextMesh>() : nullptr;
}

TEST(AccentColor, FollowsTheIdModuloFourAndIsWhiteForNobody) {
  EXPECT_EQ(NetworkParticipantPresentation::AccentColor(0), (Color{0.32f, 0.78f, 1.0f, 1.0f}));
  EXPECT_EQ(NetworkParticipantPresentation::AccentColor(2), (Color{0.96f, 0.68f, 0.18f, 1.0f}));
  // The palette repeats every four ids: 5 % 4 = 1, so seat 5 shares the colour of seat 1.
  EXPECT_EQ(NetworkParticipantPresentation::AccentColor(5), NetworkParticipantPresentation::AccentColor(1));
  EXPECT_EQ(NetworkParticipantPresentation::AccentColor(-1), Color::White());
  // A negative id has to be caught before the modulo, because % keeps the sign in C++ (-1 % 4 is
  // -1) and would give a negative index. The largest id, 2147483647, leaves 3.
  EXPECT_EQ(NetworkParticipantPresentation::AccentColor(std::numeric_limits<std::int32_t>::min()), Color::White());
  EXPECT_EQ(NetworkParticipantPresentation::AccentColor(std::numeric_limits<std::int32_t>::max()),
            NetworkParticipantPresentation::AccentColor(3));
}

// One seat and the nameplate expected for it. The whiten value is the share of the way from the
// accent to white: on seat 0 the red channel goes from 0.32 to 0.32 + 0.68 * 0.55 = 0.694.
struct PlateCase {
  int id;
  bool localOwner;
  bool bot;
  const char* text;
  float characterSize;
  float whiten;
};

class NameplateTable : public testing::TestWithParam<PlateCase> {};

TEST_P(NameplateTable, AppliesTheLabelSizeAndColourOfTheSeat) {
  const PlateCase c = GetParam();
  ParticipantRig r({.id = c.id});
  NetworkParticipantPresentation::Apply(r.participant, c.id, c.localOwner, c.bot);
  engine::Entity* label = r.visualRoot->FindChild("ParticipantLabel");
  ASSERT_NE(label, nullptr) << "made under the visual root";
  EXPECT_EQ(label->GetTransform().LocalPosition(), engine::Vec3(0.0f, 1.82f, 0.0f));
  ASSERT_NE(label->Find<game::BillboardLabel>(), nullptr);
  // The billboard's height must equal the label's local y of 1.82 checked above, so both values
  // change together.
  EXPECT_FLOAT_EQ(label->Find<game::BillboardLabel>()->labelHeight, 1.82f);
  engine::TextMesh* text = NameplateText(r);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), c.text);
  EXPECT_EQ(text->FontSize(), 64);
  EXPECT_FLOAT_EQ(text->CharacterSize(), c.characterSize);
  EXPECT_EQ(text->Anchor(), engine::TextAnchor::LowerCenter);
  EXPECT_EQ(text->Alignment(), engine::TextLineAlignment::Center);
  // The expected colour is derived from AccentColor, so this table checks the blend while the
  // palette values are pinned in the AccentColor test.
  const Color accent = NetworkParticipantPresentation::AccentColor(c.id);
  EXPECT_TRUE(Near(text->GetColor(), engine::Lerp(accent, Color::White(), c.whiten)));
  // The accent parts of the wizard and the tint both carry the seat's colour.
  EXPECT_TRUE(Near(r.PartNamed("OrvelleCore")->PropertyBlock().GetColor(engine::ShaderProperty::BaseColor), accent));
  // Read through Color, where the check above reads BaseColor, so both shader properties are
  // covered.
  EXPECT_TRUE(Near(r.PartNamed("PlayerCrest")->PropertyBlock().GetColor(engine::ShaderProperty::Color), accent));
  // The checks above read the colours straight after Apply. Running the rig lets the tint update,
  // so the next check shows that it does not paint over the accent.
  r.Run(0.5);
  EXPECT_TRUE(Near(r.PartNamed("HatBand")->PropertyBlock().GetColor(engine::ShaderProperty::BaseColor), accent))
      << "the tint keeps the accent frame after frame";
  // The robe is not an accent part. Without this check, a tint that painted the whole wizard would
  // pass.
  EXPECT_FALSE(Near(r.PartNamed("Robe")->PropertyBlock().GetColor(engine::ShaderProperty::BaseColor), accent));
}

INSTANTIATE_TEST_SUITE_P(Seats, NameplateTable,
                         testing::Values(PlateCase{0, true, false, "YOU", 0.058f, 0.55f},
                                         PlateCase{1, false, false, "P2", 0.052f, 0.3f},
                                         PlateCase{2, false, true, "BOT 3", 0.052f, 0.3f},
                                         PlateCase{3, false, true, "BOT 4", 0.052f, 0.3f}),
                         [](const testing::TestParamInfo<PlateCase>& info) {
                           std::string name = info.param.text;
                           // Test names may not contain spaces, so "BOT 3" becomes "BOT_3". They
                           // must also be unique, so two cases cannot share the same text.
                           for (char& ch : name) ch = ch == ' ' ? '_' : ch;
                           return name;
                         });

// The online session answers the label of a human seat once it exists.
class FixedSessionLabels : public engine::Object, public game::ISessionLabelQuery {
 public:
  // Turns the zero-based id into a one-based label, so id 1 gives "P2*". The star sets it apart
  // from the built-in "P2", so a test can tell which source answered.
  std::optional<std::string> DisplayLabel(game::ParticipantId id) const override {
    return "P" + std::to_string(id.Value + 1) + "*";
  }
};

TEST(Nameplate, AHumanSeatShowsTheSessionsLabelWhenThereIsOne) {
  ParticipantRig r;
  // Taken before a session is registered, this pins the fallback text that the session's label
  // later replaces.
  EXPECT_EQ(NetworkParticipantPresentation::LabelText(1, false, false), "P2");
  FixedSessionLabels labels;
  game::ISessionLabelQuery::Register(engine::MakeRef<game::ISessionLabelQuery>(&labels));
  NetworkParticipantPresentation::Apply(r.participant, 1, false, false);
  EXPECT_EQ(NameplateText(r)->Text(), "P2*");
  EXPECT_EQ(NetworkParticipantPresentation::LabelText(1, false, true), "BOT 2") << "bots keep their own label";
  // The session would answer "P2*" for this id too, but the local owner's own label comes first.
  EXPECT_EQ(NetworkParticipantPresentation::LabelText(1, true, false), "YOU");
}

TEST(Nameplate, ReappliedItReusesTheLabelAndKeepsTheFirstCharacterSize) {
  ParticipantRig r({.id = 2});
  NetworkParticipantPresentation::Apply(r.participant, 2, false, true);
  engine::TextMesh* first = NameplateText(r);
  // The bot seat is taken over by the local player: new text and colour, same size.
  NetworkParticipantPresentation::Apply(r.participant, 2, true, false);
  // The same TextMesh pointer shows that the second Apply changed the existing text and did not
  // build a new one.
  EXPECT_EQ(NameplateText(r), first);
  EXPECT_EQ(first->Text(), "YOU");
  // A label first made for the local player gets 0.058, as in the table above. Staying at 0.052
  // shows that the size is set only when the label is made.
  EXPECT_FLOAT_EQ(first->CharacterSize(), 0.052f);
  int labels = 0;
  // Counts the children by name, because a lookup by name returns a single entity and would hide a
  // duplicate. Each match adds 1.
  for (engine::Transform* child : r.visualRoot->GetTransform().Children()) labels += child->Owner().Name() == "ParticipantLabel";
  EXPECT_EQ(labels, 1);
}

TEST(Nameplate, AnExistingLabelOfTheTemplateIsKeptWhereItIs) {
  ParticipantRig r;
  engine::Entity& label = r.world.GetScene().CreateEntity("ParticipantLabel", &r.visualRoot->GetTransform());
  // Differs from the default height of 1.82, so a label moved by Apply would be noticed.
  label.GetTransform().SetLocalPosition({0.0f, 2.1f, 0.0f});
  NetworkParticipantPresentation::Apply(r.participant, 1, false, false);
  EXPECT_EQ(label.GetTransform().LocalPosition(), engine::Vec3(0.0f, 2.1f, 0.0f));
  // The label was created without children, so Apply has to add the missing Text child to it.
  ASSERT_NE(NameplateText(r), nullptr);
  EXPECT_EQ(NameplateText(r)->Text(), "P2");
}

TEST(Nameplate, WithoutAVisualRootTheLabelGoesOnTheParticipant) {
  ParticipantRig r;
  // This entity has no VisualRoot child, so the label has to hang directly under the participant.
  engine::Entity& bare = r.world.GetScene().CreateEntity("Bare");
  NetworkParticipantPresentation::Apply(&bare, 3, false, true);
  engine::Entity* label = bare.FindChild("ParticipantLabel");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->FindChild("Text")->Find<engine::TextMesh>()->Text(), "BOT 4");
}

TEST(Nameplate, NothingForANullOrVanishedRootOrAnInvalidId) {
  ParticipantRig r;
  NetworkParticipantPresentation::Apply(nullptr, 1, true, false);
  // The root is valid here and only the id is wrong. Being the local owner does not help: no label
  // is made.
  NetworkParticipantPresentation::Apply(r.participant, -1, true, false);
  EXPECT_EQ(r.visualRoot->FindChild("ParticipantLabel"), nullptr);
  EXPECT_EQ(NetworkParticipantPresentation::LabelText(-1, false, false), "P?");
  // A root destroyed while its presentation is pending reads as null through its handle.
  engine::Ref<engine::Entity> root = engine::RefTo(r.participant);
  // Destruction is only completed by a later frame, so the handle is tried twice: once while it is
  // pending and once after it reads null. Later calls go through the handle because the rig's raw
  // pointer no longer points at a live entity then.
  r.world.GetScene().Destroy(*r.participant);
  NetworkParticipantPresentation::Apply(root.Get(), 1, false, true);  // destruction pending: harmless
  r.Frame();
  ASSERT_EQ(root.Get(), nullptr);
  NetworkParticipantPresentation::Apply(root.Get(), 1, false, true);
}

TEST(Nameplate, ARendererOfTheVisualDestroyedBeforehandIsSkipped) {
  ParticipantRig r;
  engine::MeshRenderer* band = r.PartNamed("HatBand");
  // Taken out of the rig's list before the destruction, since the list holds plain pointers and
  // PartNamed is used again below.
  r.parts.erase(std::find(r.parts.begin(), r.parts.end(), band));
  r.world.GetScene().Destroy(band->Owner());
  r.Frame();
  NetworkParticipantPresentation::Apply(r.participant, 1, false, false);
  // Another accent part still gets its colour, so the missing hat band does not stop the rest from
  // being painted.
  EXPECT_TRUE(Near(r.PartNamed("StaffOrb")->PropertyBlock().GetColor(engine::ShaderProperty::BaseColor),
                   NetworkParticipantPresentation::AccentColor(1)));
}

}  // namespace
