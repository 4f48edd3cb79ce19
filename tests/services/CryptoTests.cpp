#include <gtest/gtest.h>

#include <set>
#include <string>

#include "services/common/SecureRandom.h"
#include "services/common/Sha256.h"
#include "services/server/JoinCode.h"

namespace {

using namespace services;

TEST(Crypto, Sha256AndHmacMatchPublishedVectors) {
  EXPECT_EQ(ToHex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(ToHex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the padding needs a second block.
  EXPECT_EQ(ToHex(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(ToHex(HmacSha256(std::string(20, '\x0b'), "Hi There")),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(ToHex(HmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // A key longer than a block is hashed first.
  EXPECT_EQ(ToHex(HmacSha256(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Crypto, ConstantTimeEqualsComparesWholeStrings) {
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abcd"));
}

TEST(JoinCodes, AreSixCharactersWithoutLookAlikesAndRarelyRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string code = JoinCode::Generate();
    ASSERT_TRUE(JoinCode::IsWellFormed(code)) << code;
    EXPECT_EQ(code.find_first_of("01OIL"), std::string::npos) << code;
    seen.insert(code);
  }
  EXPECT_GT(seen.size(), 1990u);
  for (const char* bad : {"", "ABCDE", "ABCDEFG", "abcdef", "ABCDE0", "ABC DE", "ABCDE\xc3"}) {
    EXPECT_FALSE(JoinCode::IsWellFormed(bad)) << bad;
  }
  EXPECT_EQ(SecureRandomHex(32).size(), 64u);
}

}  // namespace
