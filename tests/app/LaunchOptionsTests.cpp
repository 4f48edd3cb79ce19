// Flags of the game binary: touch play (--touch and the ORVELLE_PLATFORM variable) and the
// direct network starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/app/LaunchOptions.h"

namespace game {
namespace {

// Puts a program name in front, because a real argv has one at index 0, so the tests list flags
// alone. The vector is taken by value, which leaves the caller's list unchanged for use in failure
// messages.
LaunchParse Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "orvelle-skorrun");
  return ParseLaunchOptions(static_cast<int>(args.size()), args.data());
}

TEST(LaunchOptions, TouchFlagTurnsTouchPlayOn) {
  EXPECT_FALSE(Parse({}).options.touch);
  // --touch sits between other flags to show that it takes no value and does not disturb the
  // --frames 600 after it.
  const LaunchParse touch = Parse({"--headless", "--touch", "--frames", "600"});
  EXPECT_TRUE(touch.error.empty()) << touch.error;
  EXPECT_TRUE(touch.options.touch);
  EXPECT_EQ(touch.options.frames, 600);
}

TEST(LaunchOptions, ThePlatformVariableAsksForTouchOnlyWhenItSaysAndroid) {
  struct Case {
    const char* value;
    bool touch;
  };
  // A null value stands for an unset variable. The whole word must match in any case, so both the
  // longer "androidx" and the shorter "andro" leave touch off.
  for (const Case c : {Case{nullptr, false}, Case{"", false}, Case{"android", true}, Case{"Android", true},
                       Case{"ANDROID", true}, Case{"androidx", false}, Case{"desktop", false},
                       Case{"andro", false}}) {
    // Fresh options for each case, so a touch flag set by one value cannot carry over to the next.
    LaunchOptions options;
    ApplyPlatformVariable(options, c.value);
    EXPECT_EQ(options.touch, c.touch) << (c.value ? c.value : "(unset)");
  }
}

TEST(LaunchOptions, NetworkStartsPickTheNetworkSceneAndRealTimeHeadless) {
  using Net = LaunchOptions::NetStart;
  struct Case {
    std::vector<const char*> args;
    Net net;
    const char* address;
    std::uint16_t port;
    bool realTime;
  };
  // The port after --net-host is optional: in `--net-host --headless` the next word is a flag, so
  // the port stays 7777, while `--net-host 7001` takes the number. --net-connect needs an address
  // and accepts an optional :port. Flag order does not matter, and real time is expected just
  // where --headless is present.
  const std::vector<Case> cases = {
      {{"--net-host"}, Net::Host, "127.0.0.1", 7777, false},
      {{"--headless", "--net-host", "7001", "--frames", "1800"}, Net::Host, "127.0.0.1", 7001, true},
      {{"--net-host", "--headless"}, Net::Host, "127.0.0.1", 7777, true},
      {{"--net-connect", "192.168.1.20"}, Net::Connect, "192.168.1.20", 7777, false},
      {{"--headless", "--net-connect", "localhost:9000"}, Net::Connect, "localhost", 9000, true},
      {{"--scene", "NetworkPrototypeArena", "--net-connect", "10.0.0.2:1"}, Net::Connect, "10.0.0.2", 1, false},
  };
  for (const Case& c : cases) {
    const LaunchParse parsed = Parse(c.args);
    SCOPED_TRACE(c.args.back());
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_EQ(parsed.options.net, c.net);
    EXPECT_EQ(parsed.options.netAddress, c.address);
    EXPECT_EQ(parsed.options.netPort, c.port);
    // Holds for every case, though only the last one names the scene: a network start selects it
    // by itself.
    EXPECT_EQ(parsed.options.scene, "NetworkPrototypeArena");
    EXPECT_EQ(parsed.options.realTimeHeadless, c.realTime);
  }
  // Without a network start a headless run keeps running as fast as it can.
  EXPECT_FALSE(Parse({"--headless"}).options.realTimeHeadless);
}

TEST(LaunchOptions, TheHostMayStartAtACountAndFillWithBots) {
  const LaunchParse plain = Parse({"--net-host"});
  // 0 means that no start count was given; it cannot be mistaken for a real count, as 1 is already
  // refused.
  EXPECT_EQ(plain.options.netStartAt, 0);
  EXPECT_FALSE(plain.options.netBots);
  const LaunchParse at = Parse({"--headless", "--net-host", "7002", "--net-start-at", "4"});
  ASSERT_TRUE(at.error.empty()) << at.error;
  EXPECT_EQ(at.options.netStartAt, 4);
  EXPECT_EQ(at.options.netPort, 7002);
  // No --autoplay was passed here; headless turns it on, while the windowed run below has to ask
  // for it.
  EXPECT_TRUE(at.options.autoplay);  // headless
  const LaunchParse bots = Parse({"--net-host", "--net-start-at", "2", "--net-bots", "--autoplay"});
  ASSERT_TRUE(bots.error.empty()) << bots.error;
  EXPECT_EQ(bots.options.netStartAt, 2);
  EXPECT_TRUE(bots.options.netBots);
  EXPECT_TRUE(bots.options.autoplay);
}

TEST(LaunchOptions, BadNetworkStartsAreRefused) {
  // Ports must be whole numbers from 1 to 65535, so 0, 65536 and 77x all fail. A host name other
  // than localhost is refused, as is an octet of 300. The start count takes 2 to 4 and belongs to
  // a host alone, and --net-bots needs that count. Hosting and connecting exclude each other, and
  // a different scene cannot be combined with a network start.
  const std::vector<std::vector<const char*>> bad = {
      {"--net-host", "0"},
      {"--net-host", "65536"},
      {"--net-host", "77x"},
      {"--net-connect"},
      {"--net-connect", "example.org"},
      {"--net-connect", "127.0.0.1:"},
      {"--net-connect", "127.0.0.1:0"},
      {"--net-connect", "300.1.1.1"},
      {"--net-connect", ":7777"},
      {"--net-host", "--net-connect", "127.0.0.1"},
      {"--scene", "PrototypeArena", "--net-host"},
      {"--net-host", "--net-start-at"},
      {"--net-host", "--net-start-at", "1"},
      {"--net-host", "--net-start-at", "5"},
      {"--net-host", "--net-start-at", "two"},
      {"--net-connect", "127.0.0.1", "--net-start-at", "3"},
      {"--net-start-at", "3"},
      {"--net-host", "--net-bots"},
      {"--net-connect", "127.0.0.1", "--net-bots"},
  };
  for (const auto& args : bad) {
    const LaunchParse parsed = Parse(args);
    // A refusal is recognised by its error text, so the options beside it should not be used.
    EXPECT_FALSE(parsed.error.empty()) << args.back();
  }
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST(LaunchOptions, LinkConditionerFlagsTakeMillisecondsAndAPercentage) {
  // Lag and jitter are whole milliseconds, while loss is a percentage that may have a fraction.
  const LaunchParse ok = Parse({"--net-lag", "50", "--net-jitter", "15", "--net-loss", "2.5"});
  ASSERT_TRUE(ok.error.empty()) << ok.error;
  EXPECT_EQ(ok.options.netLagMs, 50);
  EXPECT_EQ(ok.options.netJitterMs, 15);
  EXPECT_DOUBLE_EQ(ok.options.netLossPercent, 2.5);
  EXPECT_EQ(Parse({}).options.netLagMs, 0);
  // "nan" matters because comparisons with NaN are false, so a plain test for below 0 or above 100
  // would let it through. "1e3" shows that exponents are not read as whole numbers. The first list
  // spells out its type because nested braces alone give the loop nothing to deduce one from.
  for (std::vector<const char*> bad : {std::vector<const char*>{"--net-lag"}, {"--net-lag", "-5"}, {"--net-lag", "1e3"},
                                       {"--net-jitter", "10001"}, {"--net-loss", "101"}, {"--net-loss", "-1"},
                                       {"--net-loss", "nan"}, {"--net-loss", "x"}}) {
    EXPECT_FALSE(Parse(bad).error.empty()) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
  }
}

TEST(LaunchOptions, ScriptedCopiesTakeControlAndFollowTheClockHeadless) {
  EXPECT_FALSE(Parse({}).options.control);
  const LaunchParse control = Parse({"--headless", "--control"});
  ASSERT_TRUE(control.error.empty()) << control.error;
  EXPECT_TRUE(control.options.control);
  // No network or online flag is present, so --control together with --headless is enough to make
  // the run follow the clock.
  EXPECT_TRUE(control.options.realTimeHeadless);
  const LaunchParse online = Parse({"--headless", "--online", "quick", "--control"});
  ASSERT_TRUE(online.error.empty()) << online.error;
  EXPECT_TRUE(online.options.realTimeHeadless) << "an online copy's timeouts run on the clock";
  EXPECT_FALSE(Parse({"--online", "quick"}).options.realTimeHeadless) << "a window paces itself";
}

TEST(LaunchOptions, OnlineStartsInTheMainMenuWithTheRequestParsed) {
  using Kind = OnlineLaunchRequest::Kind;
  struct Case {
    const char* value;
    Kind kind;
    GameMode mode;
    std::int32_t arena;
    const char* code;
  };
  // The value has the form kind:mode:arena or join:code. A missing mode gives OrvelleSurvival and
  // a missing arena gives 0. Codes are upper-cased and lose their spaces, so "join: ab 12 "
  // becomes "AB12".
  for (const Case c : {Case{"create", Kind::Create, GameMode::OrvelleSurvival, 0, ""},
                       Case{"create:SuddenSkorrun", Kind::Create, GameMode::SuddenSkorrun, 0, ""},
                       Case{"create:OrvelleSurvival", Kind::Create, GameMode::OrvelleSurvival, 0, ""},
                       Case{"create:OrvelleSurvival:1002", Kind::Create, GameMode::OrvelleSurvival, 1002, ""},
                       Case{"join:k7q2x", Kind::Join, GameMode::OrvelleSurvival, 0, "K7Q2X"},
                       Case{"join: ab 12 ", Kind::Join, GameMode::OrvelleSurvival, 0, "AB12"},
                       Case{"quick", Kind::Quick, GameMode::OrvelleSurvival, 0, ""}}) {
    const LaunchParse p = Parse({"--online", c.value});
    ASSERT_TRUE(p.error.empty()) << c.value << ": " << p.error;
    EXPECT_EQ(p.options.scene, "MainMenu") << c.value;
    EXPECT_EQ(p.options.online.kind, c.kind) << c.value;
    EXPECT_EQ(p.options.online.mode, c.mode) << c.value;
    EXPECT_EQ(p.options.online.arenaId, c.arena) << c.value;
    EXPECT_EQ(p.options.online.code, c.code) << c.value;
  }
  EXPECT_EQ(Parse({}).options.online.kind, Kind::None);
  // Naming the scene that --online already implies is accepted; only a different one conflicts.
  EXPECT_TRUE(Parse({"--scene", "MainMenu", "--online", "quick"}).error.empty());
}

TEST(LaunchOptions, BadOnlineValuesAreRefusedWithOneLine) {
  // Kinds and modes match exactly, so "Create" and "Survival" fail. A colon must be followed by a
  // value. An arena must be a positive 32-bit number, so 99999999999 is refused, and SuddenSkorrun
  // takes none. A code of 13 letters or one with a dash is refused. A second --online, another
  // scene or a direct network start also conflicts.
  for (const std::vector<const char*>& args : std::vector<std::vector<const char*>>{
           {"--online"},
           {"--online", ""},
           {"--online", "host"},
           {"--online", "Create"},
           {"--online", "create:"},
           {"--online", "create:Survival"},
           {"--online", "create:OrvelleSurvival:"},
           {"--online", "create:OrvelleSurvival:abc"},
           {"--online", "create:OrvelleSurvival:0"},
           {"--online", "create:OrvelleSurvival:-3"},
           {"--online", "create:OrvelleSurvival:99999999999"},
           {"--online", "create:OrvelleSurvival:12:3"},
           {"--online", "create:SuddenSkorrun:1002"},
           {"--online", "join"},
           {"--online", "join:"},
           {"--online", "join:   "},
           {"--online", "join:AB-12"},
           {"--online", "join:ABCDEFGHIJKLM"},
           {"--online", "quick:now"},
           {"--online", "quick", "--online", "create"},
           {"--online", "quick", "--scene", "PrototypeArena"},
           {"--online", "quick", "--net-host"},
           {"--net-connect", "127.0.0.1", "--online", "join:AB12"},
       }) {
    const LaunchParse p = Parse(args);
    // Joins all the arguments for the failure message, since several cases end in the same word
    // and the last one alone would not identify them.
    std::string joined;
    for (const char* a : args) joined += std::string(a) + " ";
    EXPECT_FALSE(p.error.empty()) << joined;
    // The error must stay on a single line, so it can be printed as one line of output.
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << joined << ": " << p.error;
  }
}

}  // namespace
}  // namespace game
