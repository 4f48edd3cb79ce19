/*
 * Feeds request bodies to RequestReader as text and checks both the parsed values and the
 * refusals. ParseObject comes first and turns text into an object; ReadSessionOptions and
 * ReadQuickJoin then read that object, and each step reports its reason through the error string.
 * ParseSince stands apart and works on plain text.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/server/RequestReader.h"

namespace {

using namespace services;

TEST(RequestReader, RefusesBadBodiesWithAReason) {
  RequestReader reader;
  struct Case {
    std::string body;
    const char* why;
  };
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[1,2]", "must be an object"},
      {std::string(9000, ' ') + "{}", "too large"},
      {"{\"a\":[[[[[[[[[1]]]]]]]]]}", "nested too deeply"},
      {"{\"name\":\"\xff\xfe\"}", "not valid JSON"},  // not UTF-8
  };
  for (const auto& c : cases) {
    std::string error;
    // Only the first 40 characters are printed, since one of the bodies is over 9,000 long.
    EXPECT_FALSE(reader.ParseObject(c.body, error)) << c.body.substr(0, 40);
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  std::string error;
  // An empty body is accepted, unlike one of the wrong type.
  EXPECT_TRUE(reader.ParseObject("", error));
  EXPECT_TRUE(reader.ParseObject("{\"s\":\"[[[[[[[[[[\"}", error)) << "brackets inside strings are not nesting";
}

TEST(RequestReader, SessionOptionsAreReadStrictly) {
  RequestReader reader;
  // Runs both steps as one. The error comes from whichever step refused, so callers need not know
  // which it was.
  auto read = [&](const std::string& text, std::string& error) {
    auto body = reader.ParseObject(text, error);
    return body ? reader.ReadSessionOptions(*body, error) : std::nullopt;
  };
  std::string error;
  auto ok = read(R"({"name":"Room","maxPlayers":4,"isPrivate":true,"properties":[
      {"key":"game","value":"OrvelleSkorrun","index":1},{"key":"state","value":"Waiting","visibility":"member"}]})", error);
  ASSERT_TRUE(ok) << error;
  EXPECT_TRUE(ok->isPrivate);
  ASSERT_EQ(ok->properties.size(), 2u);
  EXPECT_EQ(ok->properties[0].index, 1);
  // "member" visibility makes the property non-public.
  EXPECT_FALSE(ok->properties[1].isPublic);

  std::string many = R"({"name":"R","maxPlayers":4,"properties":[)";
  // 17 properties with distinct keys, k0 to k16, so that their number is the only thing to refuse.
  for (int i = 0; i < 17; ++i) many += (i ? "," : "") + std::string(R"({"key":"k)") + std::to_string(i) + R"(","value":"v"})";
  many += "]}";
  // Each text breaks a single rule and is otherwise acceptable, so a rule that stops being checked
  // shows up as its own failure.
  const std::string refused[] = {
      R"({"name":"R","maxPlayers":4,"extra":1})",
      R"({"name":"R","maxPlayers":"4"})",
      R"({"name":"R","maxPlayers":0})",
      R"({"name":"R","maxPlayers":4,"isLocked":"no"})",
      R"({"maxPlayers":4})",
      R"({"name":"R","maxPlayers":4,"properties":[{"key":"","value":"v"}]})",
      R"({"name":"R","maxPlayers":4,"properties":[{"key":"k","value":"v","index":6}]})",
      R"({"name":"R","maxPlayers":4,"properties":[{"key":"k","value":"v"},{"key":"k","value":"w"}]})",
      R"({"name":"R","maxPlayers":4,"properties":[{"key":"a","value":"v","index":1},{"key":"b","value":"w","index":1}]})",
      R"({"name":"R","maxPlayers":4,"properties":[{"key":")" + std::string(33, 'k') + R"(","value":"v"}]})",
      R"({"name":"R","maxPlayers":4,"properties":[{"key":"k","value":")" + std::string(257, 'v') + R"("}]})",
      many,
  };
  for (const auto& text : refused) {
    std::string why;
    EXPECT_FALSE(read(text, why)) << text.substr(0, 80);
    EXPECT_FALSE(why.empty());
  }
}

TEST(RequestReader, FiltersAndSince) {
  RequestReader reader;
  std::string error;
  auto body = reader.ParseObject(R"({"filters":[{"field":"S1","op":"EQ","value":"OrvelleSkorrun"},
      {"field":"AvailableSlots","op":"GT","value":"0"},{"field":"IsLocked","op":"EQ","value":"false"}]})", error);
  auto filters = reader.ReadQuickJoin(*body, error);
  ASSERT_TRUE(filters) << error;
  // The digit in "S1" becomes the slot number.
  EXPECT_EQ((*filters)[0].slot, 1);
  EXPECT_EQ((*filters)[1].field, QuickJoinFilter::Field::AvailableSlots);
  for (const char* bad : {R"({"filters":[{"field":"S6","op":"EQ","value":"x"}]})",
                          R"({"filters":[{"field":"S1","op":"LT","value":"x"}]})",
                          R"({"filters":{}})"}) {
    // These are valid JSON objects, so parsing succeeds and the refusal has to come from
    // ReadQuickJoin.
    auto b = reader.ParseObject(bad, error);
    EXPECT_FALSE(reader.ReadQuickJoin(*b, error)) << bad;
  }
  EXPECT_EQ(RequestReader::ParseSince("42"), 42u);
  EXPECT_FALSE(RequestReader::ParseSince("-1"));
  // Twenty nines exceed the largest unsigned 64-bit value, about 1.8 x 10^19, and must be refused,
  // not wrapped round.
  EXPECT_FALSE(RequestReader::ParseSince("99999999999999999999"));
}

}  // namespace
