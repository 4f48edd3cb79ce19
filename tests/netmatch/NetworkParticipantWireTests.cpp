// The participant's wire table, read from what it registered with the network layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/netmatch/NetworkParticipant.h"
#include "netcode/NetworkObject.h"
#include "netcode/RemoteCall.h"
#include "netcode/ReplicatedBase.h"
#include "netcode/WireWriter.h"

namespace game {
namespace {

using netcode::CallDirection;
using netcode::Delivery;
using netcode::ReadPermission;

// Pins the participant's network format as seen from outside: the values and calls it registers,
// the components it adds, and the exact bytes its parameters encode to. Two tests build a Fixture,
// walk the registered lists and compare each entry with a table whose row order is the expected
// registration order. The other two need no table: one adds the participant to a bare entity, the
// other feeds literals through the codecs. The Fixture enters its world's scope before creating
// anything and keeps it entered for its lifetime; member order matters, since the scope is built
// from the world and is destroyed before it.
struct Fixture {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  NetworkParticipant* participant = nullptr;
  Fixture() {
    auto& e = world.GetScene().CreateEntity("p");
    e.Add<netcode::NetworkObject>();
    participant = &e.Add<NetworkParticipant>();
  }
};

// Serialises one registered value through its own Write into a fresh writer, so the result holds
// that value's bytes and nothing from its neighbours.
std::vector<std::uint8_t> Written(const netcode::ReplicatedBase& v) {
  netcode::WireWriter w;
  v.Write(w, true);
  return w.Data();
}

// Compares position, type tag and read permission for each value. Inserting, removing or swapping
// a value shifts the later rows, so a change here means peers built before and after it no longer
// agree on the layout.
TEST(NetworkParticipantWire, TwentyOneValuesInOrderWithTheirTypesDefaultsAndReaders) {
  Fixture f;
  struct Row {
    const char* tag;
    ReadPermission readers;
  };
  const Row rows[] = {
      {"loadout3", ReadPermission::Everyone}, {"b", ReadPermission::Everyone},   {"i32", ReadPermission::Everyone},
      {"f32", ReadPermission::Everyone},      {"b", ReadPermission::Everyone},   {"b", ReadPermission::Everyone},
      {"b", ReadPermission::Everyone},        {"i32", ReadPermission::Owner},    {"i32", ReadPermission::Owner},
      {"t64", ReadPermission::Owner},         {"t64", ReadPermission::Owner},    {"t64", ReadPermission::Owner},
      {"b", ReadPermission::Everyone},        {"[t64]", ReadPermission::Everyone}, {"v2", ReadPermission::Everyone},
      {"f64", ReadPermission::Everyone},      {"f64", ReadPermission::Everyone}, {"v4", ReadPermission::Everyone},
      {"f64", ReadPermission::Everyone},      {"v4", ReadPermission::Everyone},  {"f64", ReadPermission::Everyone},
  };
  const auto& vars = f.participant->Variables();
  // Must stay fatal: the loop below indexes the 21-row table by the participant's own count, so a
  // longer list would read past its end.
  ASSERT_EQ(vars.size(), 21u);
  for (std::size_t i = 0; i < vars.size(); ++i) {
    // The index a value reports has to equal its place in the list. Failure messages count from
    // one, so "row 14" is index 13.
    EXPECT_EQ(vars[i]->Index(), i);
    EXPECT_EQ(vars[i]->Tag(), rows[i].tag) << "row " << i + 1;
    EXPECT_EQ(vars[i]->Readers(), rows[i].readers) << "row " << i + 1;
  }
  // Defaults, as they travel.
  EXPECT_EQ(Written(*vars[0]), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(Written(*vars[2]), (std::vector<std::uint8_t>{0x01}));  // -1 zigzag
  EXPECT_EQ(f.participant->networkedSurvival.Value(), engine::Vec2(100.0f, 0.0f));
  EXPECT_EQ(f.participant->ReplicatedHealth(), 100.0f);
  EXPECT_FALSE(f.participant->ReplicatedVoidExposed());
  EXPECT_EQ(f.participant->networkedParticipantId.Value(), -1);
  EXPECT_EQ(f.participant->appliedUpgradeIds.Count(), 0u);
  // The identities of the values the layer tells apart.
  EXPECT_EQ(vars[0], &f.participant->networkedLoadout);
  // Ties a position to a named member, which the tags can't do: several rows share a tag, so two
  // values of one type could trade places unnoticed. Index 13 is the "[t64]" row.
  EXPECT_EQ(vars[13], &f.participant->appliedUpgradeIds);
  EXPECT_EQ(vars[20], &f.participant->networkedMeteorImpactAt);
}

// Compares id, direction, delivery and the parameter tag of each call in registration order. The
// tag spells the parameter types in sequence, so reordering two parameters of different types
// fails here.
TEST(NetworkParticipantWire, TwelveCallsWithIdsDirectionsDeliveryAndParameterOrder) {
  Fixture f;
  struct Row {
    std::uint32_t id;
    CallDirection direction;
    Delivery delivery;
    const char* tag;
  };
  const Row rows[] = {
      {857892767u, CallDirection::OwnerToServer, Delivery::Reliable, "(i32,?a8,)"},
      {212533448u, CallDirection::OwnerToServer, Delivery::Reliable, "(v2,v3,b,u32,u32,)"},
      {1110771532u, CallDirection::ServerToOwner, Delivery::Unreliable, "(v3,q,v3,i32,u32,u32,b,u32,)"},
      {2073062630u, CallDirection::ServerToOwner, Delivery::Reliable, "(v3,q,u32,)"},
      {516562967u, CallDirection::OwnerToServer, Delivery::Reliable, "(i32,v3,u32,i32,)"},
      {4004380405u, CallDirection::OwnerToServer, Delivery::Reliable, "(i32,i32,i32,u32,)"},
      {426114507u, CallDirection::OwnerToServer, Delivery::Reliable, "()"},
      {2015821448u, CallDirection::ServerToOwner, Delivery::Reliable, "(i32,)"},
      {2436725056u, CallDirection::ServerToAll, Delivery::Reliable, "(i32,u32,i32,v3,v3,f32,f32,v3,f32,)"},
      {1270566003u, CallDirection::ServerToOwner, Delivery::Reliable, "(v3,q,u32,)"},
      {4197695995u, CallDirection::ServerToOwner, Delivery::Reliable, "(i32,u32,i32,)"},
      {3732132454u, CallDirection::ServerToAll, Delivery::Reliable, "(v3,v3,f32,i32,b,b,b,v3,v3,b,b,eu8,)"},
  };
  const auto& calls = f.participant->Calls();
  // Fatal for the same reason as the value count: the rows are indexed by the number of calls
  // actually registered.
  ASSERT_EQ(calls.size(), 12u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i]->Id(), rows[i].id) << "call " << i + 1;
    EXPECT_EQ(calls[i]->Direction(), rows[i].direction) << "call " << i + 1;
    EXPECT_EQ(calls[i]->GetDelivery(), rows[i].delivery) << "call " << i + 1;
    EXPECT_EQ(calls[i]->Tag(), rows[i].tag) << "call " << i + 1;
  }
}

// Adds the participant alone, so the three components found afterwards can only have come with it.
// No network session is started, which is why it must not report itself as spawned and owned here.
TEST(NetworkParticipantWire, ItBringsItsNetworkedObjectIdentityAndCommandSource) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  auto& e = world.GetScene().CreateEntity("bare");
  e.Add<NetworkParticipant>();
  EXPECT_NE(e.Find<netcode::NetworkObject>(), nullptr);
  EXPECT_NE(e.Find<ParticipantIdentity>(), nullptr);
  EXPECT_NE(e.Find<ParticipantCommandSource>(), nullptr);
  EXPECT_FALSE(e.Find<NetworkParticipant>()->IsSpawnedAndOwnedHere());
}

// The comma fold writes the arguments strictly left to right into one buffer, with nothing between
// them. The codec is picked from each argument's type, so callers spell std::int32_t or
// std::uint32_t out: signed 1 encodes as 0x02, unsigned 1 as 0x01.
template <class... Args>
std::vector<std::uint8_t> Encode(const Args&... args) {
  netcode::WireWriter w;
  (netcode::WireCodec<Args>::Write(w, args), ...);
  return w.Data();
}

// Signed integers are zigzagged and then written seven bits at a time, low bits first. Offer 300
// becomes 600, which is 4 * 128 + 88, giving 0xD8 0x04. Unsigned 128 skips the zigzag and gives
// 0x80 0x01.
TEST(NetworkParticipantWire, GoldenBytesOfTheParameterEncodings) {
  using Bytes = std::vector<std::uint8_t>;
  // Loadout: claimed id 1 (zigzag 2), the array flag, then the counted one-byte ids.
  EXPECT_EQ(Encode(std::int32_t{1}, std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{2, 3, 11})),
            (Bytes{0x02, 0x01, 0x03, 0x02, 0x03, 0x0B}));
  // An absent list is the single flag byte 0x00, with no count after it, so it stays distinct from
  // a list that is present but empty.
  EXPECT_EQ(Encode(std::int32_t{-1}, std::optional<std::vector<std::uint8_t>>()), (Bytes{0x01, 0x00}));
  // Upgrade choice: claimed 3, offer 300, index 2, sequence 1.
  EXPECT_EQ(Encode(std::int32_t{3}, std::int32_t{300}, std::int32_t{2}, std::uint32_t{1}),
            (Bytes{0x06, 0xD8, 0x04, 0x04, 0x01}));
  // Move: raw floats, one flag byte, then the two unsigned varints.
  EXPECT_EQ(Encode(engine::Vec2(1.0f, 0.0f), engine::Vec3(0.0f, 0.0f, -1.0f), true, std::uint32_t{128}, std::uint32_t{5}),
            (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xBF, 0x01, 0x80, 0x01, 0x05}));
  // A rotation is x, y, z, w.
  EXPECT_EQ(Encode(engine::Quat(1.0f, 0.0f, 0.0f, 0.0f)), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}));
  // A spell id is one byte.
  EXPECT_EQ(Encode(SpellId::Meteor), (Bytes{0x0B}));
  // Three bytes in slot order with no count in front, unlike the optional list above, because a
  // loadout has a fixed size.
  EXPECT_EQ(Encode(PlayerLoadout(SpellId::Repulse, SpellId::Blink, SpellId::Meteor)), (Bytes{2, 3, 11}));
}

}  // namespace
}  // namespace game
