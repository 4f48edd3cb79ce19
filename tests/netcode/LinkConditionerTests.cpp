// The development link conditioner: lag with jitter, unreliable loss, reliable traffic late but
// in order and exactly once, nothing of a peer after its disconnect.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "netcode/LinkConditioner.h"

namespace netcode {
namespace {

// The tag is the only payload byte, which lets a test recognise each event after it comes out.
TransportEvent Data(PeerId peer, Channel channel, std::uint8_t tag) {
  TransportEvent e;
  e.kind = TransportEvent::Kind::Data;
  e.peer = peer;
  e.channel = channel;
  e.bytes = {tag};
  return e;
}

// Walks a made-up clock from 0 to `until` and empties everything due at each step, so the result
// is in release order. No real time passes; a coarser step only groups more releases together.
std::vector<TransportEvent> Drain(LinkConditioner& c, double until, double step = 0.001) {
  std::vector<TransportEvent> out;
  for (double t = 0.0; t <= until; t += step) {
    TransportEvent e;
    while (c.Pop(t, e)) out.push_back(e);
  }
  return out;
}

TEST(LinkConditioner, ReliableTrafficArrivesLateInOrderAndExactlyOnceUnderLoss) {
  LinkConditioner conditioner(3);
  conditioner.Configure({.lagSeconds = 0.05, .jitterSeconds = 0.015, .loss = 0.3});
  // Sends run from 0 to 0.995 s, one every 5 ms. The 200 tags fit in a byte without wrapping, so
  // each one is unique.
  for (int i = 0; i < 200; ++i) conditioner.Push(Data(1, Channel::Reliable, static_cast<std::uint8_t>(i)), i * 0.005);
  TransportEvent early;
  EXPECT_FALSE(conditioner.Pop(0.034, early));  // nothing before lag - jitter
  // 30 s leaves ample room after the last push for traffic that loss has made late.
  const auto got = Drain(conditioner, 30.0);
  ASSERT_EQ(got.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)].bytes[0], static_cast<std::uint8_t>(i));
  EXPECT_EQ(conditioner.Held(), 0u);
}

TEST(LinkConditioner, UnreliableTrafficIsDroppedAtTheLossRateAndDelayed) {
  LinkConditioner conditioner(5);
  // Zero jitter puts every release at exactly 0.1 s, so a Pop at 0.099 must find nothing.
  conditioner.Configure({.lagSeconds = 0.1, .jitterSeconds = 0.0, .loss = 0.25});
  for (int i = 0; i < 4000; ++i) conditioner.Push(Data(1, Channel::Unreliable, 0), 0.0);
  TransportEvent e;
  EXPECT_FALSE(conditioner.Pop(0.099, e));
  const auto got = Drain(conditioner, 0.2, 0.05);
  // About 3000 of 4000 should survive; the tolerance of 0.03 allows 120 either way. The next check
  // is exact: each packet is either dropped or delivered.
  EXPECT_NEAR(static_cast<double>(got.size()) / 4000.0, 0.75, 0.03);
  EXPECT_EQ(conditioner.Dropped() + got.size(), 4000u);
}

TEST(LinkConditioner, ConnectAndDisconnectAreOrderedWithReliableDataAndCloseThePeer) {
  LinkConditioner conditioner(1);
  conditioner.Configure({.lagSeconds = 0.02});
  TransportEvent connect;
  connect.kind = TransportEvent::Kind::Connected;
  connect.peer = 4;
  conditioner.Push(connect, 0.0);
  conditioner.Push(Data(4, Channel::Reliable, 1), 0.0);
  TransportEvent gone;
  gone.kind = TransportEvent::Kind::Disconnected;
  gone.peer = 4;
  // With 20 ms of lag the disconnect is due at 0.021 and the unreliable packet pushed next at
  // 0.0205. Both can fall in the same 1 ms step of Drain, so Pop itself has to order them by
  // release time, not by push order.
  conditioner.Push(gone, 0.001);
  conditioner.Push(Data(4, Channel::Unreliable, 2), 0.0005);  // released before the disconnect
  conditioner.Push(Data(4, Channel::Unreliable, 3), 0.05);    // after it: never delivered
  const auto got = Drain(conditioner, 1.0);
  // The four are the connect, the reliable packet, the first unreliable one and the disconnect.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].kind, TransportEvent::Kind::Connected);
  EXPECT_EQ(got.back().kind, TransportEvent::Kind::Disconnected);
}

TEST(LinkConditioner, OutOfRangeSettingsAreClampedAndZeroIsOff) {
  LinkConditioner conditioner;
  // A negative lag and a NaN jitter must both end up as zero, which leaves nothing to do and the
  // conditioner off.
  conditioner.Configure({.lagSeconds = -1.0, .jitterSeconds = std::nan(""), .loss = 0.0});
  EXPECT_FALSE(conditioner.Active());
  // Loss alone is enough to switch it on, and 7.0 is cut to 1.0.
  conditioner.Configure({.lagSeconds = 0.0, .jitterSeconds = 0.0, .loss = 7.0});
  EXPECT_TRUE(conditioner.Active());
  EXPECT_DOUBLE_EQ(conditioner.Settings().loss, 1.0);
  // Everything reliable still arrives, however lossy.
  conditioner.Push(Data(1, Channel::Reliable, 9), 0.0);
  EXPECT_EQ(Drain(conditioner, 5.0, 0.01).size(), 1u);
}

}  // namespace
}  // namespace netcode
