// engine::JsonReader: what every loader of authored data refuses, and how it says so.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/JsonReader.h"

namespace test_enum {
enum class Flavour { Plain, Spicy };
// Matches exact spelling, case included. The comma expression assigns first and then returns true;
// on failure out is left as it was.
bool TryParse(std::string_view text, Flavour& out) {
  if (text == "Plain") return out = Flavour::Plain, true;
  if (text == "Spicy") return out = Flavour::Spicy, true;
  return false;
}
}  // namespace test_enum

namespace {

using engine::JsonReader;
using nlohmann::json;

// Reads every kind of field of a small record; the values stay at their defaults when absent.
struct Record {
  std::string name = "unnamed";
  std::string note;
  float speed = 2.0f;
  std::int32_t count = 3;
  bool open = true;
  test_enum::Flavour flavour = test_enum::Flavour::Plain;
  // The default 9 lies outside the 0 to 5 that Read accepts, which shows that limits apply to
  // values from the document and not to defaults.
  std::vector<std::int32_t> slots{9};
  std::vector<float> steps;
  std::vector<glm::vec2> points;
  std::vector<glm::vec3> spawns;
  glm::vec4 tint{1.0f};
};

// The reader notes a problem instead of returning it from each call, so the fields can be read in
// a plain sequence with one check at the end. On failure the half-filled record is dropped and
// only the error comes back.
std::optional<Record> Read(const json& doc, std::string& error) {
  JsonReader reader(doc, "record 4");
  Record r;
  reader.RequiredText("name", r.name);
  reader.Text("note", r.note);
  reader.Float("speed", r.speed, 0.0f, 10.0f);
  reader.Int("count", r.count, 1, 7);
  reader.Bool("open", r.open);
  reader.Name("flavour", r.flavour);
  reader.IntList("slots", r.slots, 0, 5);
  reader.FloatList("steps", r.steps, 0.0f, 60.0f);
  reader.Vec2List("points", r.points);
  reader.Vec3List("spawns", r.spawns);
  reader.Color("tint", r.tint);
  // A key that none of the calls above asked for is refused as unknown, so a new field in the data
  // needs its own read before this point.
  if (!reader.Finish(error)) return std::nullopt;
  return r;
}

TEST(JsonReaderTests, ReadsPresentFieldsAndKeepsDefaultsForAbsentOnes) {
  std::string error;
  auto r = Read(json{{"name", "Ash"}}, error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->name, "Ash");
  EXPECT_EQ(r->speed, 2.0f);
  EXPECT_EQ(r->slots, std::vector<std::int32_t>{9});
  EXPECT_EQ(r->tint, glm::vec4(1.0f));

  // Speed 10, count 1 and step 60 sit exactly on their limits, which are inclusive. The empty note
  // is accepted, unlike a blank required name, and the empty slots list replaces the default
  // instead of keeping it.
  r = Read(json::parse(R"({"name": "Ash", "note": "", "speed": 10, "count": 1, "open": false, "flavour": "Spicy",
      "slots": [], "steps": [0.5, 60], "points": [[1, 2]], "spawns": [[1, 2, 3]], "tint": [0, 0.5, 1, 1]})"),
           error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->speed, 10.0f);
  EXPECT_EQ(r->count, 1);
  EXPECT_FALSE(r->open);
  EXPECT_EQ(r->flavour, test_enum::Flavour::Spicy);
  EXPECT_TRUE(r->slots.empty());
  EXPECT_EQ(r->steps, (std::vector<float>{0.5f, 60.0f}));
  EXPECT_EQ(r->points.at(0), glm::vec2(1, 2));
  EXPECT_EQ(r->spawns.at(0), glm::vec3(1, 2, 3));
  EXPECT_EQ(r->tint, glm::vec4(0, 0.5f, 1, 1));
}

TEST(JsonReaderTests, RefusesNamingTheObjectAndTheField) {
  // Each document breaks one rule. The count 18446744073709551615 is the largest unsigned 64-bit
  // value: narrowed to a signed integer it would turn into -1 and be reported as too small instead
  // of too large. The 1e39 among the spawns is a valid double but beyond the range of a float, so
  // it is refused rather than stored as infinity. Element numbers start at 0, so the 6 in [1, 6]
  // is element 1.
  const struct {
    const char* doc;
    const char* expected;
  } cases[] = {
      {R"([1])", "record 4: must be a JSON object"},
      {R"({})", "record 4: field \"name\" is missing"},
      {R"({"name": "  "})", "record 4: field \"name\" must not be blank"},
      {R"({"name": 5})", "record 4: field \"name\" must be a text"},
      {R"({"name": "a", "nmae": "b"})", "record 4: unknown field \"nmae\""},
      {R"({"name": "a", "speed": "fast"})", "record 4: field \"speed\" must be a number"},
      {R"({"name": "a", "speed": -0.5})", "record 4: field \"speed\" must be at least 0 (is -0.5)"},
      {R"({"name": "a", "speed": 1e300})", "record 4: field \"speed\" must be at most 10 (is 1e+300)"},
      {R"({"name": "a", "count": 2.5})", "record 4: field \"count\" must be a whole number"},
      {R"({"name": "a", "count": 0})", "record 4: field \"count\" must be at least 1 (is 0)"},
      {R"({"name": "a", "count": 18446744073709551615})", "record 4: field \"count\" must be at most 7"},
      {R"({"name": "a", "open": 1})", "record 4: field \"open\" must be true or false"},
      {R"({"name": "a", "flavour": "Sour"})", "record 4: field \"flavour\" has the unknown value \"Sour\""},
      {R"({"name": "a", "slots": 3})", "record 4: field \"slots\" must be a list of whole numbers from 0 to 5"},
      {R"({"name": "a", "slots": [1, 6]})", "field \"slots\" must be a list of whole numbers from 0 to 5 (element 1"},
      {R"({"name": "a", "steps": [1, "2"]})", "field \"steps\" must be a list of numbers from 0 to 60 (element 1"},
      {R"({"name": "a", "points": [[1, 2, 3]]})", "field \"points\" must be a list of [x, z] pairs"},
      {R"({"name": "a", "spawns": [[1, 2]]})", "field \"spawns\" must be a list of [x, y, z] points"},
      {R"({"name": "a", "spawns": [[1, 2, 1e39]]})", "field \"spawns\" must be a list of [x, y, z] points"},
      {R"({"name": "a", "tint": [1, 1, 1]})", "field \"tint\" must be a colour [r, g, b, a]"},
      {R"({"name": "a", "tint": [1, 1, 2, 1]})", "field \"tint\" must be a colour [r, g, b, a]"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Read(json::parse(c.doc), error)) << c.doc;
    // Matches part of the message, which lets the longer list errors be given without their
    // endings.
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.doc << "\n   got: " << error;
  }
}

TEST(JsonReaderTests, KeepsTheFirstProblemAndChangesNothingAfterIt) {
  // Holds two problems, the speed above its limit and an unknown key, with a valid count between
  // them. Only the speed is reported.
  const json doc = json::parse(R"({"speed": 99, "count": 5, "bogus": 1})");
  JsonReader reader(doc, "record");
  float speed = 1.0f;
  std::int32_t count = 1;
  reader.Float("speed", speed, 0.0f, 10.0f);
  reader.Int("count", count, 0, 10);
  std::string error;
  EXPECT_FALSE(reader.Finish(error));
  EXPECT_EQ(error, "record: field \"speed\" must be at most 10 (is 99)");
  EXPECT_EQ(speed, 1.0f);
  // The 5 in the document was within its limits, but after the first problem the reader no longer
  // writes to its targets.
  EXPECT_EQ(count, 1);
}

TEST(JsonReaderTests, NestedObjectsAreNamedInsideTheirParent) {
  const json doc = json::parse(R"({"layouts": [{"id": 1}, {"id": 2, "sockts": []}]})");
  JsonReader reader(doc, "arena 5");
  const json* list = reader.List("layouts", "a list of layouts");
  ASSERT_NE(list, nullptr);
  for (std::size_t i = 0; i < list->size(); ++i) {
    // The nested reader's name is appended to its parent's, giving "arena 5 layout 1" for the
    // second element. The number is the position in the list, not the id, which is 2 there.
    JsonReader layout = reader.Nested((*list)[i], "layout " + std::to_string(i));
    std::int32_t id = 0;
    layout.Int("id", id);
    // Hands the nested reader's problem to the parent. Without this call the misspelt key would be
    // lost, since only the parent's Finish is asked.
    reader.Adopt(layout);
  }
  std::string error;
  EXPECT_FALSE(reader.Finish(error));
  EXPECT_EQ(error, "arena 5 layout 1: unknown field \"sockts\"");
}

// Text from the file is escaped in messages: a data file cannot write control characters or
// broken UTF-8 into the log.
TEST(JsonReaderTests, FileTextInMessagesIsEscaped) {
  std::string error;
  EXPECT_FALSE(Read(json{{"name", "a"}, {"flavour", "Sour\x1b[2J\nok"}}, error));
  // The escape byte turns into the four characters \x1B and the line break into \n, so the message
  // stays on one line and cannot steer a terminal.
  EXPECT_NE(error.find("has the unknown value \"Sour\\x1B[2J\\nok\""), std::string::npos) << error;
  // Keys come from the file as well and get the same treatment as values.
  EXPECT_FALSE(Read(json{{"name", "a"}, {"evil\rkey", 1}}, error));
  EXPECT_NE(error.find("unknown field \"evil\\rkey\""), std::string::npos) << error;
  EXPECT_EQ(JsonReader::Shown(json{{"k", "\x1b"}}), "{\"k\":\"\\\\u001b\"}");
  // Long values are shortened: 5000 letters come out as at most 83 bytes, so one bad field cannot
  // flood the log.
  EXPECT_LE(JsonReader::Shown(json(std::string(5000, 'a'))).size(), 83u);
}

}  // namespace
