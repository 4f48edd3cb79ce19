// The state line a scripted copy prints: exactly the visible fields, nulls for what is missing,
// text escaped so one line stays one line, and nothing that is not asked for.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/online/OnlineStateLine.h"

namespace game {
namespace {

// Compares raw text rather than parsed JSON, since parsing would hide the key order. It also fixes
// how unset fields print: menu, countdown and match as null, room as an empty string, roster and
// buttons as empty arrays. An empty status that was set stays "" and doesn't turn into null.
TEST(OnlineStateLine, CarriesTheVisibleFieldsInOrder) {
  const std::string line = FormatOnlineStateLine(
      {.scene = "NetworkPrototypeArena", .state = "InRoom", .code = "K7Q2X", .players = 2, .status = ""});
  EXPECT_EQ(line,
            R"({"scene":"NetworkPrototypeArena","menu":null,"state":"InRoom","code":"K7Q2X","players":2,"status":"",)"
            R"("countdown":null,"room":"","roster":[],"match":null,"buttons":[]})");
}

TEST(OnlineStateLine, RosterMatchAndButtonsKeepTheirKeys) {
  OnlineStateLine line{.scene = "NetworkPrototypeArena", .state = "InGame", .code = "K7Q2X", .players = 2};
  line.menu = std::nullopt;
  line.room = "WAITING FOR HOST";
  // Slots 0 and 2 leave a gap on purpose: the second entry sits at index 1 but must still print
  // slot 2, so a slot can't be derived from the array position.
  line.roster = {{.slot = 0, .name = "P1", .you = false, .host = true, .bot = false},
                 {.slot = 2, .name = "P3", .you = false, .host = false, .bot = true}};
  // A matchWinner of -1 must come out as the number -1, not as null.
  line.match = OnlineStateMatch{.phase = "RoundOver", .round = 2, .scores = {1, 0, 1, 0}, .roundWinner = 2, .matchWinner = -1};
  line.buttons = {"MENU"};
  const nlohmann::json doc = nlohmann::json::parse(FormatOnlineStateLine(line));
  EXPECT_EQ(doc["roster"].size(), 2u);
  EXPECT_EQ(doc["roster"][1], nlohmann::json::parse(R"({"slot":2,"name":"P3","you":false,"host":false,"bot":true})"));
  EXPECT_EQ(doc["match"], nlohmann::json::parse(
                              R"({"phase":"RoundOver","round":2,"scores":[1,0,1,0],"round_winner":2,"match_winner":-1})"));
  EXPECT_EQ(doc["buttons"], nlohmann::json::parse(R"(["MENU"])"));
  EXPECT_EQ(doc["room"], "WAITING FOR HOST");
}

TEST(OnlineStateLine, MissingCodeAndCountAreNullAndTextStaysOnOneLine) {
  const std::string line = FormatOnlineStateLine({.scene = "MainMenu",
                                                  .state = "Failed",
                                                  .status = "COULD NOT CONNECT\n\"quoted\" \xff"});
  // Checked on the raw line, before parsing turns the escaped newline back into a real one.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // The byte 0xff is never valid UTF-8 and the parser throws on such input, so getting past this
  // line shows that the formatter dealt with it.
  const nlohmann::json doc = nlohmann::json::parse(line);
  EXPECT_TRUE(doc["code"].is_null());
  EXPECT_TRUE(doc["players"].is_null());
  // 17 characters of words, 1 newline and 8 for the quoted word make 26. What becomes of the bad
  // byte after them is left open.
  EXPECT_EQ(doc["status"].get<std::string>().substr(0, 26), "COULD NOT CONNECT\n\"quoted\"");
}

TEST(OnlineStateLine, HoldsNoOtherKeySoNoTicketOrTokenCanRideAlong) {
  const nlohmann::json doc =
      nlohmann::json::parse(FormatOnlineStateLine({.scene = "s", .state = "t", .code = "c", .players = 4, .status = "u"}));
  ASSERT_TRUE(doc.is_object());
  // The count together with the eleven names below pins the exact key set, so adding a field to
  // the line fails here until this test is changed too.
  EXPECT_EQ(doc.size(), 11u);
  for (const char* key : {"scene", "menu", "state", "code", "players", "status", "countdown", "room", "roster", "match", "buttons"}) {
    EXPECT_TRUE(doc.contains(key)) << key;
  }
  for (const char* key : {"token", "ticket", "playerId", "secret"}) EXPECT_FALSE(doc.contains(key)) << key;
}

}  // namespace
}  // namespace game
