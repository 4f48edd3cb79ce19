// The bounded reader and the value encodings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "netcode/WireCodec.h"
#include "netcode/WireReader.h"
#include "netcode/WireWriter.h"
#include "tests/netcode/TestPawn.h"

namespace {

using netcode::WireReader;
using netcode::WireWriter;

// Round-trips values through WireWriter, the WireCodec specialisations and WireReader, and feeds
// the reader malformed bytes that it has to refuse. The usual path is to write into a WireWriter,
// wrap its Data() in a WireReader, read back in the same order and compare. Malformed input is
// spelled out as int lists, which this helper narrows to bytes. A reader that has failed once
// stays failed, so each case gets a new one.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TEST(WireReader, VarintsOfMoreThanFiveBytesOrOver32BitsAreRefused) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool ok;
    std::uint32_t value;
  };
  // Each byte carries seven value bits, lowest group first, and its high bit says that another
  // byte follows: 0x80 0x01 is 0 + (1 << 7) = 128. The fifth byte has room only for bits 28 to 31,
  // so 0x0F completes 0xFFFFFFFF while 0x1F would also set bit 32.
  const std::vector<Case> cases = {
      {Bytes({0x00}), true, 0},
      {Bytes({0x7F}), true, 127},
      {Bytes({0x80, 0x01}), true, 128},
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), true, 0xFFFFFFFFu},
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x1F}), false, 0},        // 33 bits
      {Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), false, 0},  // six bytes
      {Bytes({0x80}), false, 0},                                // cut
      {Bytes({}), false, 0},
  };
  for (const Case& c : cases) {
    WireReader r(c.bytes);
    // No row encodes 12345, so a refused read that stored a partial value would show.
    std::uint32_t v = 12345;
    EXPECT_EQ(r.VarU32(v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 12345u);
  }
}

TEST(WireReader, SignedValuesRoundTripAndCountsAreCheckedBeforeAllocating) {
  for (std::int32_t v : {0, -1, 1, -64, 64, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
    WireWriter w;
    w.VarI32(v);
    WireReader r(w.Data());
    std::int32_t out = 0;
    ASSERT_TRUE(r.VarI32(out));
    EXPECT_EQ(out, v);
    // Proves that the reader consumed exactly what the writer produced.
    EXPECT_TRUE(r.AtEnd());
  }
  // A count larger than its cap, or than the bytes that follow, fails at once.
  WireWriter w;
  // The count claims 1000000 bytes and one follows. The cap of 1 << 30 would allow that count, so
  // the refusal has to come from the remaining length.
  w.VarU32(1000000);
  w.U8(1);
  std::vector<std::uint8_t> sink;
  WireReader r(w.Data());
  EXPECT_FALSE(r.CountedBytes(sink, 1 << 30));
  EXPECT_TRUE(sink.empty());
  WireWriter small;
  // All 300 bytes are present this time, so only the cap of 256 can cause the refusal.
  small.VarU32(300);
  small.Bytes(std::vector<std::uint8_t>(300, 1));
  WireReader r2(small.Data());
  EXPECT_FALSE(r2.CountedBytes(sink, 256));
  // After a failure every later read fails and changes nothing.
  std::uint8_t b = 9;
  EXPECT_FALSE(r2.U8(b));
  EXPECT_EQ(b, 9);
}

TEST(WireReader, TextMustBeUtf8WithinItsCap) {
  struct Case {
    std::vector<std::uint8_t> text;
    bool ok;
  };
  // 0xC0 0x80 would be a second spelling of U+0000, and 0xED 0xA0 0x80 decodes to U+D800, half of
  // a UTF-16 pair. 0xFF occurs nowhere in UTF-8.
  const std::vector<Case> cases = {
      {Bytes({'a', 'b'}), true},
      {Bytes({0xC3, 0xA9}), true},              // é
      {Bytes({0xF0, 0x9F, 0x94, 0xA5}), true},  // a four-byte character
      {Bytes({0xC3}), false},                   // cut
      {Bytes({0xC0, 0x80}), false},             // overlong
      {Bytes({0xED, 0xA0, 0x80}), false},       // surrogate
      {Bytes({0xFF}), false},
  };
  for (const Case& c : cases) {
    WireWriter w;
    // Written as raw counted bytes so that invalid sequences reach the reader; this relies on Text
    // reading the same layout.
    w.CountedBytes(c.text);
    WireReader r(w.Data());
    std::string s;
    EXPECT_EQ(r.Text(s, 64), c.ok);
  }
  WireWriter w;
  w.Text(std::string(65, 'x'));
  WireReader r(w.Data());
  std::string s;
  EXPECT_FALSE(r.Text(s, 64));
}

TEST(WireCodec, ValuesRoundTripAndFloatsCompareBitForBit) {
  WireWriter w;
  netcode::WireCodec<glm::vec3>::Write(w, glm::vec3(1, -2, 3.5f));
  netcode::WireCodec<glm::quat>::Write(w, glm::quat(1, 0, 0, 0));
  netcode::WireCodec<netcode::Text64>::Write(w, netcode::Text64::From("ü"));
  netcode::WireCodec<nettest::Snapshot>::Write(w, nettest::Snapshot{-7, true, 2.5});
  netcode::WireCodec<std::u16string>::Write(w, u"FIGHT");
  // Fixed-form structs take their fields' fixed sizes: 4 + 1 + 8.
  EXPECT_EQ(w.Size(), 12u + 16u + 3u + 13u + 11u);
  WireReader r(w.Data());
  glm::vec3 v;
  glm::quat q;
  netcode::Text64 t;
  nettest::Snapshot s;
  std::u16string u;
  ASSERT_TRUE(netcode::WireCodec<glm::vec3>::Read(r, v));
  ASSERT_TRUE(netcode::WireCodec<glm::quat>::Read(r, q));
  ASSERT_TRUE(netcode::WireCodec<netcode::Text64>::Read(r, t));
  ASSERT_TRUE(netcode::WireCodec<nettest::Snapshot>::Read(r, s));
  ASSERT_TRUE(netcode::WireCodec<std::u16string>::Read(r, u));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(v, glm::vec3(1, -2, 3.5f));
  EXPECT_EQ(q.w, 1.0f);
  EXPECT_EQ(t.View(), "ü");
  EXPECT_EQ(s, (nettest::Snapshot{-7, true, 2.5}));
  EXPECT_EQ(u, u"FIGHT");
  // Ordinary == would give the opposite answer twice: the two zeros compare equal but differ in
  // the sign bit, and a NaN never equals itself although its bits match.
  EXPECT_FALSE(netcode::WireCodec<float>::Equal(0.0f, -0.0f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(netcode::WireCodec<float>::Equal(nan, nan));
  // A fixed-form struct refuses a flag other than 0 or 1 and a non-finite time.
  std::vector<std::uint8_t> bad(13, 0);
  // Offset 4 is the flag, right behind the four-byte integer. Every other byte is zero, so only
  // the flag can cause the refusal.
  bad[4] = 2;
  WireReader rb(bad);
  EXPECT_FALSE(netcode::WireCodec<nettest::Snapshot>::Read(rb, s));
  std::vector<std::uint8_t> inf(13, 0);
  const double infinity = std::numeric_limits<double>::infinity();
  // Offset 5 skips the integer and the flag. The copy is in host byte order, which must match the
  // wire's for the field to read as infinity.
  std::memcpy(inf.data() + 5, &infinity, 8);
  WireReader ri(inf);
  EXPECT_FALSE(netcode::WireCodec<nettest::Snapshot>::Read(ri, s));
}

TEST(WireCodec, AnOptionalArrayIsAFlagThenTheArrayOnlyWhenPresent) {
  using Optional = std::optional<std::vector<std::uint8_t>>;
  WireWriter w;
  netcode::WireCodec<Optional>::Write(w, std::nullopt);
  EXPECT_EQ(w.Data(), Bytes({0}));
  w.Clear();
  netcode::WireCodec<Optional>::Write(w, std::vector<std::uint8_t>{4, 5, 6});
  // Flag 1, count 3, then the elements.
  EXPECT_EQ(w.Data(), Bytes({1, 3, 4, 5, 6}));
  WireReader r(w.Data());
  Optional out;
  ASSERT_TRUE(netcode::WireCodec<Optional>::Read(r, out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{4, 5, 6}));
  const auto flag2 = Bytes({2});
  WireReader bad(flag2);
  EXPECT_FALSE(netcode::WireCodec<Optional>::Read(bad, out));
}

TEST(Text64, LongerOrInvalidTextIsRefusedNeverCut) {
  netcode::Text64 t = netcode::Text64::From("keep");
  EXPECT_FALSE(t.TryAssign(std::string(65, 'a')));
  EXPECT_EQ(t.View(), "keep");
  EXPECT_FALSE(t.TryAssign(std::string("\xC3", 1)));
  EXPECT_EQ(t.View(), "keep");
  // Exactly 64 bytes still fits; the cap is inclusive.
  EXPECT_TRUE(t.TryAssign(std::string(64, 'z')));
  EXPECT_EQ(t.Size(), 64u);
  // 63 ASCII bytes then a two-byte character make 65 bytes: refused whole.
  EXPECT_FALSE(t.TryAssign(std::string(63, 'y') + "é"));
}

}  // namespace
