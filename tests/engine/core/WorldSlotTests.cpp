// The per-world stores: found again by type however many there are, kept apart per world, never
// moved once made, and destroyed newest first with the world.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/World.h"

namespace {

constexpr int StoreCount = 80;  // well past the table's first size: it grows three times

struct TeardownReport {
  std::vector<int> order;  // stores in the order they went
  int olderMissing = 0;    // older stores a dying one could not find
  int newerFound = 0;      // newer stores a dying one still found
  bool lateDestroyed = false;
};

template <int N>
struct Numbered {
  int value = N;
  engine::World* world = nullptr;
  TeardownReport* report = nullptr;
  ~Numbered();
};

template <int N, int M>
void CheckOne(const Numbered<N>& dying) {
  const bool found = dying.world->template FindSlot<Numbered<M>>() != nullptr;
  if constexpr (M < N) dying.report->olderMissing += found ? 0 : 1;
  if constexpr (M > N) dying.report->newerFound += found ? 1 : 0;
}

template <int N, int... M>
void CheckOthers(const Numbered<N>& dying, std::integer_sequence<int, M...>) {
  (CheckOne<N, M>(dying), ...);
}

template <int N>
Numbered<N>::~Numbered() {
  if (!report) return;
  report->order.push_back(N);
  CheckOthers(*this, std::make_integer_sequence<int, StoreCount>{});
}

template <int... N>
void MakeAll(engine::World& world, TeardownReport* report, std::integer_sequence<int, N...>) {
  ((world.Slot<Numbered<N>>().world = &world, world.Slot<Numbered<N>>().report = report), ...);
}

template <int... N>
int CountFound(engine::World& world, std::integer_sequence<int, N...>) {
  return ((world.FindSlot<Numbered<N>>() != nullptr && world.Slot<Numbered<N>>().value == N) + ...);
}

// Made by the first store's destructor, while the world goes.
struct Late {
  TeardownReport* report = nullptr;
  ~Late() {
    if (report) report->lateDestroyed = true;
  }
};
struct MakesALateStore {
  engine::World* world = nullptr;
  TeardownReport* report = nullptr;
  ~MakesALateStore() {
    if (world) world->Slot<Late>().report = report;
  }
};

TEST(WorldSlots, ManyStoresAreFoundAgainAndStayWhereTheyWere) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  EXPECT_EQ(world.FindSlot<Numbered<0>>(), nullptr);
  Numbered<0>& first = world.Slot<Numbered<0>>();
  first.value = 1234;
  MakeAll(world, nullptr, std::make_integer_sequence<int, StoreCount>{});
  EXPECT_EQ(&world.Slot<Numbered<0>>(), &first);
  EXPECT_EQ(world.FindSlot<Numbered<0>>(), &first);
  EXPECT_EQ(first.value, 1234);
  first.value = 0;
  EXPECT_EQ(CountFound(world, std::make_integer_sequence<int, StoreCount>{}), StoreCount);
}

TEST(WorldSlots, EachWorldHasItsOwnStores) {
  engine::World a(engine::WorldOptions{.logEcho = false});
  engine::World b(engine::WorldOptions{.logEcho = false});
  a.Slot<Numbered<1>>().value = 10;
  b.Slot<Numbered<1>>().value = 20;
  a.Slot<Numbered<2>>();
  EXPECT_NE(&a.Slot<Numbered<1>>(), &b.Slot<Numbered<1>>());
  EXPECT_EQ(a.Slot<Numbered<1>>().value, 10);
  EXPECT_EQ(b.Slot<Numbered<1>>().value, 20);
  EXPECT_NE(a.FindSlot<Numbered<2>>(), nullptr);
  EXPECT_EQ(b.FindSlot<Numbered<2>>(), nullptr);
  // Through the current world as PerWorld does.
  engine::World::Scope scope(b);
  EXPECT_EQ(&engine::PerWorld<Numbered<1>>::Get(), &b.Slot<Numbered<1>>());
}

TEST(WorldSlots, StoresGoNewestFirstAndEachStillFindsTheOlderOnes) {
  TeardownReport report;
  {
    engine::World world(engine::WorldOptions{.logEcho = false});
    auto& maker = world.Slot<MakesALateStore>();
    maker.world = &world;
    maker.report = &report;
    MakeAll(world, &report, std::make_integer_sequence<int, StoreCount>{});
  }
  ASSERT_EQ(report.order.size(), static_cast<std::size_t>(StoreCount));
  for (int i = 0; i < StoreCount; ++i) EXPECT_EQ(report.order[static_cast<std::size_t>(i)], StoreCount - 1 - i);
  EXPECT_EQ(report.olderMissing, 0);
  EXPECT_EQ(report.newerFound, 0);
  // A store made while the others went is destroyed with them.
  EXPECT_TRUE(report.lateDestroyed);
}

}  // namespace
