// The roster and score texts of the room screen and the developer panel, read on the host and
// on a client of a real match (participants spawned as the game spawns them, bots included),
// and the peers' connected counts.
#include <gtest/gtest.h>

#include "game/online/NetworkConnectionHud.h"
#include "game/online/OnlineRoomHud.h"
#include "tests/netmatch/NetworkParticipantMatch.h"

namespace game {
namespace {

using test::ParticipantMatch;

// Both pointers are to participants in the host's world. A client's world has its own copies, so a
// test there compares ids, not these pointers.
struct RosterMatch : ParticipantMatch {
  NetworkParticipant* host = nullptr;
  NetworkParticipant* client = nullptr;
  RosterMatch() : ParticipantMatch(1) {
    auto scope = net.Host().Enter();
    host = SpawnHuman(0);
    client = SpawnHuman(1);
    SpawnBot(2);
    // The count is of connected peers and the mask is of occupied slots. The bot in slot 2 adds a
    // bit but no peer, so 2 goes with 0b111: three roster rows, yet a connected count of 2.
    hostHub->ServerSetConnectedRoster(2, 0b111);
    hostHub->ServerSetScore(0, 2);
    hostHub->ServerSetScore(1, 0);
    hostHub->ServerSetScore(2, 1);
  }
};

// The same match is read from both sides. HOST stays on P1 in both texts while YOU moves from P1
// on the host to P2 on the client, so the two marks must come from different facts.
TEST(OnlineRoster, OnlyTheHostsHumanIsHostAndEachDeviceFindsItsOwnPlayer) {
  RosterMatch m;
  m.Settle();
  {
    auto scope = m.net.Host().Enter();
    EXPECT_EQ(OnlineRoomHud::FindLocalParticipant(0), m.host) << "not the bot the host also owns";
    EXPECT_EQ(OnlineRoomHud::BuildRoster(m.hostHub, &m.net.Host().M(), 2),
              "P1  YOU  HOST  •  CONNECTED\nP2  •  CONNECTED\nP3  •  CONNECTED");
    EXPECT_EQ(OnlineRoomHud::GetPeerConnectedCount(&m.net.Host().M()), 2);
  }
  {
    auto scope = m.net.Client(0).Enter();
    // The lookup runs in the client's world with the client's own local id, and should give the
    // participant in slot 1, shown as P2.
    NetworkParticipant* mine = OnlineRoomHud::FindLocalParticipant(m.net.Client(0).M().LocalClientId());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->ParticipantId().Value, 1);
    EXPECT_EQ(NetworkConnectionHud::FindLocalParticipant(m.net.Client(0).M().LocalClientId()), mine);
    EXPECT_EQ(OnlineRoomHud::BuildRoster(NetworkMatchHub::Instance(), &m.net.Client(0).M(), 2),
              "P1  HOST  •  CONNECTED\nP2  YOU  •  CONNECTED\nP3  •  CONNECTED");
  }
}

// No world is entered, so these calls must work from their arguments alone. A null hub gives one
// connecting line per counted player: 0 gives an empty text and 2 gives two lines.
TEST(OnlineRoster, WithoutAHubOrOccupiedSlotsEachConnectedPlayerIsConnecting) {
  EXPECT_EQ(OnlineRoomHud::BuildRoster(nullptr, nullptr, 0), "");
  EXPECT_EQ(OnlineRoomHud::BuildRoster(nullptr, nullptr, 2), "CONNECTING PLAYER…\nCONNECTING PLAYER…");
  EXPECT_EQ(OnlineRoomHud::GetPeerConnectedCount(nullptr), 0);
  EXPECT_EQ(NetworkConnectionHud::BuildScoreText(nullptr, nullptr), "");
}

// Scores 2, 0 and 1 were set for slots 0 to 2. Both devices list them in slot order, and only the
// framed row differs: slot 1 on the client, slot 0 on the host.
TEST(OnlineRoster, TheScoreListFramesTheLocalPlayer) {
  RosterMatch m;
  m.Settle();
  {
    auto scope = m.net.Client(0).Enter();
    EXPECT_EQ(NetworkConnectionHud::BuildScoreText(NetworkMatchHub::Instance(), &m.net.Client(0).M()),
              "CONNECTED: 2 / 4\nP1   2\n>P2<  0\nP3   1");
  }
  {
    auto scope = m.net.Host().Enter();
    EXPECT_EQ(NetworkConnectionHud::BuildScoreText(m.hostHub, &m.net.Host().M()),
              "CONNECTED: 2 / 4\n>P1<  2\nP2   0\nP3   1");
  }
}

}  // namespace
}  // namespace game
