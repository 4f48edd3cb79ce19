// The state line a copy started with --online prints: exactly the five visible fields, nulls for
// what is missing, text escaped so one line stays one line, and nothing that is not asked for.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/online/OnlineStateLine.h"

namespace game {
namespace {

TEST(OnlineStateLine, CarriesTheVisibleFieldsInOrder) {
  const std::string line = FormatOnlineStateLine(
      {.scene = "NetworkPrototypeArena", .state = "InRoom", .code = "K7Q2X", .players = 2, .status = ""});
  EXPECT_EQ(line,
            R"({"scene":"NetworkPrototypeArena","state":"InRoom","code":"K7Q2X","players":2,"status":""})");
}

TEST(OnlineStateLine, MissingCodeAndCountAreNullAndTextStaysOnOneLine) {
  const std::string line = FormatOnlineStateLine({.scene = "MainMenu",
                                                  .state = "Failed",
                                                  .status = "COULD NOT CONNECT\n\"quoted\" \xff"});
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const nlohmann::json doc = nlohmann::json::parse(line);
  EXPECT_TRUE(doc["code"].is_null());
  EXPECT_TRUE(doc["players"].is_null());
  EXPECT_EQ(doc["status"].get<std::string>().substr(0, 26), "COULD NOT CONNECT\n\"quoted\"");
}

TEST(OnlineStateLine, HoldsNoOtherKeySoNoTicketOrTokenCanRideAlong) {
  const nlohmann::json doc =
      nlohmann::json::parse(FormatOnlineStateLine({.scene = "s", .state = "t", .code = "c", .players = 4, .status = "u"}));
  ASSERT_TRUE(doc.is_object());
  EXPECT_EQ(doc.size(), 5u);
  for (const char* key : {"scene", "state", "code", "players", "status"}) EXPECT_TRUE(doc.contains(key)) << key;
  for (const char* key : {"token", "ticket", "playerId", "secret"}) EXPECT_FALSE(doc.contains(key)) << key;
}

}  // namespace
}  // namespace game
