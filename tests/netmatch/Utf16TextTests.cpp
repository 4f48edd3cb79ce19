// The status text's two-byte wire form: round trips, and malformed input from a peer replaced,
// never trusted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/netmatch/Utf16Text.h"

namespace game {
namespace {

TEST(Utf16Text, RoundTripsEveryPlane) {
  for (const std::string& text : {std::string(""), std::string("FIGHT"), std::string("P2 ELIMINATED — ÜBER"),
                                  std::string("ZAUBER \xF0\x9F\x94\xA5")}) {
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
  }
  // U+1F525 lies above U+FFFF and takes a surrogate pair: four bytes become two units.
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x94\xA5").size(), 2u);
}

TEST(Utf16Text, MalformedInputBecomesReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::u16string wire;
    std::string text;
  };
  // A lone half is replaced and its neighbour survives. In the third case only the first D800 is
  // unpaired; the second pairs with DC00 to give U+10000.
  const std::vector<Case> fromWire = {
      {std::u16string{u'A', 0xD800}, "A" + replacement},
      {std::u16string{0xDC00, u'B'}, replacement + "B"},
      {std::u16string{0xD800, 0xD800, 0xDC00}, replacement + "\xF0\x90\x80\x80"},
  };
  for (const Case& c : fromWire) EXPECT_EQ(Utf16ToUtf8(c.wire), c.text);
  struct Bad {
    std::string utf8;
    std::u16string wire;
  };
  // Replacement goes byte by byte for overlong and surrogate encodings: C0 AF gives two marks, ED
  // A0 80 gives three. Decoding resumes at the next valid byte, so the A after FF is kept.
  const std::vector<Bad> fromText = {
      {"\xC3", std::u16string{0xFFFD}},
      {"\xC0\xAF", std::u16string{0xFFFD, 0xFFFD}},
      {"\xED\xA0\x80", std::u16string{0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xFF" "A", std::u16string{0xFFFD, u'A'}},
  };
  for (const Bad& b : fromText) EXPECT_EQ(Utf8ToUtf16(b.utf8), b.wire) << b.utf8.size();
}

}  // namespace
}  // namespace game
