/*
 * Holds every session store to one set of rules, by running the same tests on the memory store and
 * on Redis. Each test is given a factory through GetParam and works only through ISessionStore.
 * Time is an argument of the store calls, so heartbeats, lapses and rate windows are played
 * through with plain numbers and no waiting. Tests read a result's value on success and its
 * refusal otherwise, and follow a room's history through numbered events.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/common/SecureRandom.h"
#include "services/server/MemorySessionStore.h"
#include "services/server/RedisSessionStore.h"
#include "tests/services/RedisTestServer.h"

namespace {

using namespace services;

// Every store keeps this contract; each store under test gives a factory.
struct StoreFactory {
  const char* name;
  // Takes the limits as an argument so that a test can also build a second store with tighter
  // ones.
  std::function<std::unique_ptr<ISessionStore>(StoreLimits)> make;
};

// A Redis store on the test process's redis-server, under a key prefix of its own, reading
// the tests' manual clock instead of Redis's TIME.
std::unique_ptr<ISessionStore> MakeRedisStore(StoreLimits limits) {
  // The Redis server is shared by the whole test process, so a random prefix keeps the rooms,
  // codes and rate counters of one store out of another's sight. Without the caller's clock, the
  // made-up times in the tests would have no effect.
  RedisStoreOptions options;
  options.endpoint.port = test::SharedRedis().Port();
  options.keyPrefix = "t" + SecureRandomHex(6) + ":";
  options.useCallerClock = true;
  return std::make_unique<RedisSessionStore>(options, limits);
}

class SessionStoreContract : public ::testing::TestWithParam<StoreFactory> {
 protected:
  // Builds a new store with default limits for each test, so nothing is left over from the one
  // before.
  void SetUp() override { store = GetParam().make({}); }

  SessionOptions Room(int size = 4, bool isPrivate = true) {
    SessionOptions o;
    o.name = "Room";
    o.maxPlayers = size;
    o.isPrivate = isPrivate;
    return o;
  }
  // A public room with three indexed properties. The indexes 1, 2 and 5 have to agree with those
  // in QuickFilters, and a state other than "Waiting" makes a room that quick-join must pass over.
  SessionOptions QuickPlay(const std::string& state = "Waiting") {
    SessionOptions o = Room(4, false);
    o.properties = {{"game", "OrvelleSkorrun", true, 1}, {"mode", "OrvelleSurvival", true, 2}, {"state", state, true, 5}};
    return o;
  }
  std::vector<QuickJoinFilter> QuickFilters() {
    using F = QuickJoinFilter;
    // A room has to satisfy all five: the right game, mode and state, at least one free seat, and
    // no lock. Numbers and booleans are written as text.
    return {{F::Field::IndexedText, 1, F::Op::Equal, "OrvelleSkorrun"},
            {F::Field::IndexedText, 2, F::Op::Equal, "OrvelleSurvival"},
            {F::Field::IndexedText, 5, F::Op::Equal, "Waiting"},
            {F::Field::AvailableSlots, 0, F::Op::Greater, "0"},
            {F::Field::IsLocked, 0, F::Op::Equal, "false"}};
  }
  // Reduces events to their kinds, keeping the order, so that a whole history can be compared in
  // one check.
  std::vector<SessionEventKind> Kinds(const std::vector<SessionEvent>& events) {
    std::vector<SessionEventKind> out;
    for (const auto& e : events) out.push_back(e.kind);
    return out;
  }

  std::unique_ptr<ISessionStore> store;
};

TEST_P(SessionStoreContract, CodesAreUniqueAndJoinsCheckSizeLockAndMembership) {
  std::set<std::string> codes;
  for (int i = 0; i < 50; ++i) codes.insert(store->Create("h" + std::to_string(i), Room(), "r1", 0).value->joinCode);
  EXPECT_EQ(codes.size(), 50u);

  // Two seats, taken by the host and "a". The second join by "a" therefore meets a full room and
  // must still succeed, so membership has to be checked before size; "b" is then refused.
  const Session s = *store->Create("host", Room(2), "r1", 0).value;
  EXPECT_EQ(store->JoinByCode("a", s.joinCode, 1).value->members.size(), 2u);
  auto again = store->JoinByCode("a", s.joinCode, 1);
  ASSERT_TRUE(again.Ok()) << "joining twice is not an error";
  EXPECT_EQ(again.value->members.size(), 2u);
  auto full = store->JoinByCode("b", s.joinCode, 1);
  EXPECT_EQ(full.refusal.code, RefusalCode::InvalidOperation);
  EXPECT_EQ(full.refusal.message, "Session is full.");

  const Session locked = *store->Create("host2", Room(), "r1", 0).value;
  ASSERT_TRUE(store->Update(locked.id, "host2", true, {}, 1).Ok());
  EXPECT_EQ(store->JoinByCode("c", locked.joinCode, 1).refusal.message, "Session closed.");
  // "c" never got in, and changing the lock is for the host alone.
  EXPECT_EQ(store->Update(locked.id, "c", false, {}, 1).refusal.code, RefusalCode::Forbidden);

  ASSERT_TRUE(store->Delete(s.id, "host", 2).Ok());
  // A deleted room's code gives the same refusal as a code that was never issued.
  EXPECT_EQ(store->JoinByCode("d", s.joinCode, 2).refusal.code, RefusalCode::SessionNotFound);
  EXPECT_EQ(store->JoinByCode("d", "ZZZZZZ", 2).refusal.code, RefusalCode::SessionNotFound);
}

TEST_P(SessionStoreContract, SixteenPlayersRaceForThreeSeats) {
  const Session byCode = *store->Create("host", Room(4), "r1", 0).value;
  const Session quick = *store->Create("qhost", QuickPlay(), "r1", 0).value;
  // The host holds one of the four seats, so exactly three of sixteen joins may succeed, first by
  // code and then by quick-join. A store that counts members and adds one in separate steps could
  // let in a fourth.
  for (bool useQuickJoin : {false, true}) {
    std::atomic<int> joined{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
      threads.emplace_back([&, i] {
        // Every thread needs a name of its own: joining twice is allowed, so a repeated name would
        // be counted without taking a seat.
        const std::string player = (useQuickJoin ? "q" : "c") + std::to_string(i);
        auto r = useQuickJoin ? store->QuickJoin(player, QuickFilters(), 1) : store->JoinByCode(player, byCode.joinCode, 1);
        if (r.Ok()) ++joined;
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(joined.load(), 3) << (useQuickJoin ? "quick-join" : "by code");
    const std::string id = useQuickJoin ? quick.id : byCode.id;
    const std::string host = useQuickJoin ? "qhost" : "host";
    // Asks as the host, who is surely a member, and confirms that the room itself holds four
    // players and not just that three calls said yes.
    EXPECT_EQ(store->Get(id, host, 1).value->members.size(), 4u);
  }
}

TEST_P(SessionStoreContract, QuickJoinOffersOnlyOpenFreshMatchingSessionsFullestFirst) {
  const Session quiet = *store->Create("h1", QuickPlay(), "r1", 0).value;
  const Session busy = *store->Create("h2", QuickPlay(), "r1", 0).value;
  // Gives busy two members against one in quiet, which is what decides the first quick-join.
  store->JoinByCode("x", busy.joinCode, 0);
  store->Create("h3", QuickPlay("Playing"), "r1", 0);
  store->Create("h4", Room(4, true), "r1", 0);  // private
  const Session locked = *store->Create("h5", QuickPlay(), "r1", 0).value;
  store->Update(locked.id, "h5", true, {}, 0);

  auto first = store->QuickJoin("p1", QuickFilters(), 1);
  ASSERT_TRUE(first.Ok());
  EXPECT_EQ(first.value->id, busy.id) << "fullest first";

  // Hosts that stopped heartbeating for over 4 s are not offered.
  store->Heartbeat(busy.id, "h2", 0, 3);
  // The host's heartbeat is what keeps the room on offer. At time 6 it is 3 s old, within the 4 s,
  // while the host of quiet was last heard from at 0, 6 s ago.
  store->Heartbeat(busy.id, "x", 0, 3);
  store->Heartbeat(busy.id, "p1", 0, 3);
  // busy holds h2, x and p1, so p2 takes the last of its four seats and p3 finds nothing.
  auto second = store->QuickJoin("p2", QuickFilters(), 6);
  ASSERT_TRUE(second.Ok());
  EXPECT_EQ(second.value->id, busy.id);
  EXPECT_EQ(store->QuickJoin("p3", QuickFilters(), 6).refusal.code, RefusalCode::SessionNotFound)
      << "busy is full now and the other hosts are stale";
  (void)quiet;
}

TEST_P(SessionStoreContract, LapsedMembersAreRemovedAndALapsedHostEndsTheSession) {
  const Session s = *store->Create("host", Room(), "r1", 0).value;
  store->JoinByCode("a", s.joinCode, 0);
  store->JoinByCode("b", s.joinCode, 0);
  // The host and "a" report every two seconds up to 12, while "b" stays silent from the start, so
  // the sweep at 12 removes only "b".
  for (double t = 2; t <= 12; t += 2) {
    store->Heartbeat(s.id, "host", 0, t);
    store->Heartbeat(s.id, "a", 0, t);
  }
  store->Sweep(12);
  auto seenByA = store->Heartbeat(s.id, "a", 0, 12);
  ASSERT_TRUE(seenByA.Ok());
  EXPECT_EQ(seenByA.value->state, MembershipState::Active);
  EXPECT_EQ(Kinds(seenByA.value->events),
            (std::vector<SessionEventKind>{SessionEventKind::PlayerJoined, SessionEventKind::PlayerJoined,
                                           SessionEventKind::PlayerJoined, SessionEventKind::PlayerRemoved}));
  // A removed member still gets an answer, with its state, instead of a refusal; that is how its
  // client learns what happened.
  auto seenByB = store->Heartbeat(s.id, "b", 0, 12);
  ASSERT_TRUE(seenByB.Ok());
  EXPECT_EQ(seenByB.value->state, MembershipState::Removed);

  store->Sweep(30);  // the host lapsed too
  // The events so far are three joins and one removal, so asking since 4 returns only what the
  // later sweep added. By 30 the host has been silent for 18 s.
  auto end = store->Heartbeat(s.id, "a", 4, 30);
  ASSERT_TRUE(end.Ok());
  EXPECT_EQ(end.value->state, MembershipState::Deleted);
  EXPECT_EQ(end.value->events.back().kind, SessionEventKind::SessionDeleted);
  EXPECT_EQ(store->JoinByCode("c", s.joinCode, 30).refusal.code, RefusalCode::SessionNotFound);
}

TEST_P(SessionStoreContract, HostLeaveEndsTheSessionAndEventsAreOrderedOnce) {
  const Session s = *store->Create("host", Room(), "r1", 0).value;
  store->JoinByCode("a", s.joinCode, 0);
  store->JoinByCode("b", s.joinCode, 0);
  ASSERT_TRUE(store->Leave(s.id, "b", 1).Ok());
  // The host's leaving adds two events, its own PlayerLeft and then SessionDeleted, which makes
  // six in all.
  ASSERT_TRUE(store->Leave(s.id, "host", 2).Ok());
  // Sweeps from several threads at once never double an event.
  std::vector<std::thread> sweepers;
  for (int i = 0; i < 4; ++i) sweepers.emplace_back([&] { store->Sweep(3); });
  for (auto& t : sweepers) t.join();
  auto a = store->Events(s.id, "a", 0, 3);
  ASSERT_TRUE(a.Ok());
  EXPECT_EQ(a.value->state, MembershipState::Deleted);
  EXPECT_EQ(Kinds(a.value->events),
            (std::vector<SessionEventKind>{SessionEventKind::PlayerJoined, SessionEventKind::PlayerJoined,
                                           SessionEventKind::PlayerJoined, SessionEventKind::PlayerLeft,
                                           SessionEventKind::PlayerLeft, SessionEventKind::SessionDeleted}));
  // Sequence numbers start at 1 and have no gaps; a reader's "since" value depends on that. Since
  // 4 therefore means events 5 and 6.
  for (std::size_t i = 0; i < a.value->events.size(); ++i) EXPECT_EQ(a.value->events[i].sequence, i + 1);
  auto since = store->Events(s.id, "a", 4, 3);
  EXPECT_EQ(since.value->events.size(), 2u);
  // The room has ended, yet a member who is not the host is still told Forbidden.
  EXPECT_EQ(store->Delete(s.id, "a", 3).refusal.code, RefusalCode::Forbidden);
}

TEST_P(SessionStoreContract, AReaderTooFarBehindIsToldToReloadTheSession) {
  StoreLimits small;
  small.maxEventLog = 4;
  auto capped = GetParam().make(small);
  const Session s = *capped->Create("host", Room(16), "r1", 0).value;
  // The host's joining and these eight make nine events, of which a log of four keeps 6 to 9.
  for (int i = 0; i < 8; ++i) capped->JoinByCode("p" + std::to_string(i), s.joinCode, 0);
  auto behind = capped->Heartbeat(s.id, "host", 1, 0);
  ASSERT_TRUE(behind.Ok());
  // The host has read up to event 1, and events 2 to 5 are no longer there. The reply says so and
  // carries the whole session to start again from. A reader at 7 needs only 8 and 9, which are
  // still kept.
  EXPECT_TRUE(behind.value->eventsTruncated);
  ASSERT_TRUE(behind.value->session);
  EXPECT_EQ(behind.value->session->members.size(), 9u);
  EXPECT_FALSE(capped->Heartbeat(s.id, "host", 7, 0).value->eventsTruncated);
}

TEST_P(SessionStoreContract, SignInsExpireAndRatesCountPerWindow) {
  store->SaveSignIn("hash", {"player", 100}, 0);
  // The expiry time itself is already too late: a sign-in good until 100 is found at 99 and not at
  // 100.
  EXPECT_TRUE(store->FindSignIn("hash", 99));
  EXPECT_FALSE(store->FindSignIn("hash", 100));
  // Three uses fill the window of 60 s that began at 0; the fourth, one second later, is refused.
  // At 61 the count begins again.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(store->ConsumeRate("k", 3, 60, 0));
  EXPECT_FALSE(store->ConsumeRate("k", 3, 60, 1));
  EXPECT_TRUE(store->RateExceeded("k", 3, 60, 1));
  EXPECT_TRUE(store->ConsumeRate("k", 3, 60, 61)) << "a new window";
}

// Adding a factory here puts another store under all the tests above. Its name becomes part of the
// test's name, so it may hold only letters, digits and underscores, and must differ from the
// others.
INSTANTIATE_TEST_SUITE_P(Stores, SessionStoreContract,
                         ::testing::Values(StoreFactory{"memory", [](StoreLimits limits) {
                                             return std::make_unique<MemorySessionStore>(limits);
                                           }},
                                           StoreFactory{"redis", MakeRedisStore}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
