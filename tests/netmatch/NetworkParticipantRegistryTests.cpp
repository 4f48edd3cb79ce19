// The host's client-to-participant table.
#include <gtest/gtest.h>

#include "game/netmatch/NetworkParticipantRegistry.h"

namespace game {
namespace {

ParticipantId Id(int v) { return ParticipantId(v); }

// Clients hold 0 and 2 and a bot holds 1, which leaves 3 as the lowest free id. Reserving it fills
// the table, and allocation then answers Invalid instead of reusing an id. Clear drops both kinds,
// so allocation starts from 0 again.
TEST(NetworkParticipantRegistry, AllocatesTheLowestIdNeitherBoundNorReserved) {
  NetworkParticipantRegistry registry;
  ASSERT_TRUE(registry.TryBind(10, Id(0)));
  ASSERT_TRUE(registry.TryBind(11, Id(2)));
  ASSERT_TRUE(registry.TryReserveBot(Id(1)));
  EXPECT_EQ(registry.AllocateNextParticipantId(), Id(3));
  ASSERT_TRUE(registry.TryReserveBot(Id(3)));
  EXPECT_EQ(registry.AllocateNextParticipantId(), ParticipantId::Invalid());
  EXPECT_EQ(registry.Count(), 4);
  EXPECT_EQ(registry.HumanCount(), 2);
  EXPECT_EQ(registry.BotCount(), 2);
  registry.Clear();
  EXPECT_EQ(registry.Count(), 0);
  EXPECT_EQ(registry.AllocateNextParticipantId(), Id(0));
}

TEST(NetworkParticipantRegistry, BotsAndClientsNeverShareAnIdAndRefusalsChangeNothing) {
  NetworkParticipantRegistry registry;
  ASSERT_TRUE(registry.TryReserveBot(Id(1)));
  EXPECT_FALSE(registry.TryBind(5, Id(1)));
  ASSERT_TRUE(registry.TryBind(5, Id(2)));
  EXPECT_FALSE(registry.TryReserveBot(Id(2)));
  EXPECT_FALSE(registry.TryReserveBot(Id(1)));  // already reserved
  EXPECT_FALSE(registry.TryBind(5, Id(3)));     // client already bound
  EXPECT_FALSE(registry.TryBind(6, Id(2)));     // id already bound
  // Valid ids run from 0 to 3; -1 and 4 are the nearest values outside that range.
  for (int bad : {-1, 4, 100}) {
    EXPECT_FALSE(registry.TryBind(7, Id(bad))) << bad;
    EXPECT_FALSE(registry.TryReserveBot(Id(bad))) << bad;
  }
  // One id is out of range, the other valid but never reserved.
  EXPECT_FALSE(registry.TryUnreserveBot(Id(-1)));
  EXPECT_FALSE(registry.TryUnreserveBot(Id(3)));
  // Still the bot on id 1 and client 5 on id 2: none of the refused calls left an entry.
  EXPECT_EQ(registry.Count(), 2);

  ParticipantId bound = ParticipantId::Invalid();
  std::uint64_t client = 0;
  EXPECT_TRUE(registry.TryGetParticipantId(5, bound));
  EXPECT_EQ(bound, Id(2));
  EXPECT_TRUE(registry.TryGetClientId(Id(2), client));
  EXPECT_EQ(client, 5u);
  // Ownership needs the exact pair, so a bot's id and an unbound client both answer false.
  EXPECT_TRUE(registry.OwnsParticipant(5, Id(2)));
  EXPECT_FALSE(registry.OwnsParticipant(5, Id(1)));
  EXPECT_FALSE(registry.OwnsParticipant(9, Id(2)));
  EXPECT_TRUE(registry.IsBot(Id(1)));
  EXPECT_FALSE(registry.IsBot(Id(2)));
}

// Unbinding hands back the freed id once; a repeat finds nothing. The last check shows that a bot
// release cannot remove a client's binding on the same id.
TEST(NetworkParticipantRegistry, AnUnboundIdCanBeBoundToAnotherClient) {
  NetworkParticipantRegistry registry;
  ASSERT_TRUE(registry.TryBind(1, Id(0)));
  ParticipantId freed = ParticipantId::Invalid();
  ASSERT_TRUE(registry.TryUnbindClient(1, freed));
  EXPECT_EQ(freed, Id(0));
  EXPECT_FALSE(registry.TryUnbindClient(1, freed));
  std::uint64_t client = 0;
  EXPECT_FALSE(registry.TryGetClientId(Id(0), client));
  EXPECT_TRUE(registry.TryBind(2, Id(0)));
  ASSERT_TRUE(registry.TryUnreserveBot(Id(0)) == false);
}

}  // namespace
}  // namespace game
