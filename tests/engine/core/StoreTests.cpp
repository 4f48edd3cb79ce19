#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir(const char* name) {
  auto dir = fs::temp_directory_path() / ("orvelle-" + std::string(name) + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(PrefsTests, SavesAtomicallyAndReadsBackTypedValues) {
  const auto dir = TempDir("prefs");
  const auto file = (dir / "sub" / "prefs.json").string();
  {
    engine::Prefs p(file);
    p.SetInt("OrvelleSkorrun.MusicEnabled", 1);
    p.SetFloat("OrvelleSkorrun.MasterVolume", 0.25f);
    p.SetString("OrvelleSkorrun.Loadout.v1", "2,3,4");
    ASSERT_TRUE(p.Save());
  }
  engine::Prefs q(file);
  EXPECT_EQ(q.GetInt("OrvelleSkorrun.MusicEnabled", 0), 1);
  EXPECT_FLOAT_EQ(q.GetFloat("OrvelleSkorrun.MasterVolume", 1.0f), 0.25f);
  EXPECT_EQ(q.GetString("OrvelleSkorrun.Loadout.v1"), "2,3,4");
  EXPECT_EQ(q.GetFloat("OrvelleSkorrun.MusicEnabled", 7.0f), 7.0f);  // wrong type: fallback
  EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST(PrefsTests, UnreadableFileCountsAsEmptyAndIsKeptAside) {
  const auto dir = TempDir("prefs-bad");
  const auto file = (dir / "prefs.json").string();
  { std::ofstream(file) << "{ not json"; }
  engine::Prefs p(file);
  EXPECT_FALSE(p.HasKey("x"));
  EXPECT_TRUE(fs::exists(file + ".unreadable"));
  p.SetInt("x", 3);
  ASSERT_TRUE(p.Save());
  std::ifstream aside(file + ".unreadable");
  std::string content((std::istreambuf_iterator<char>(aside)), {});
  EXPECT_EQ(content, "{ not json");
}

TEST(PrefsTests, OutOfRangeNumbersInTheFileAreDropped) {
  const auto dir = TempDir("prefs-range");
  const auto file = (dir / "prefs.json").string();
  { std::ofstream(file) << R"({"huge": 18446744073709551615, "big": 4294967296, "ok": 7, "far": 1e300, "f": 0.5})"; }
  engine::Prefs p(file);
  EXPECT_FALSE(p.HasKey("huge"));
  EXPECT_FALSE(p.HasKey("big"));
  EXPECT_EQ(p.GetInt("ok"), 7);
  EXPECT_FALSE(p.HasKey("far"));
  EXPECT_FLOAT_EQ(p.GetFloat("f"), 0.5f);
}

TEST(ResourcesTests, RefusesUnsafeNamesAndReportsMissing) {
  const auto dir = TempDir("res");
  fs::create_directories(dir / "Duelist");
  { std::ofstream(dir / "Duelist" / "Visual.json") << R"({"a": 1})"; }
  { std::ofstream(dir / "Broken.json") << "[1,"; }
  engine::Resources res(dir.string());
  std::string error;
  auto doc = res.LoadJson("Duelist/Visual", &error);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ((*doc)["a"], 1);
  for (const char* bad : {"../etc/passwd", "/abs", "a//b", "a/./b", "name;rm", ""}) {
    EXPECT_FALSE(engine::Resources::IsSafeName(bad)) << bad;
    EXPECT_FALSE(res.LoadJson(bad, &error).has_value());
  }
  EXPECT_FALSE(res.LoadJson("Missing", &error).has_value());
  EXPECT_NE(error.find("not found"), std::string::npos);
  EXPECT_FALSE(res.LoadJson("Broken", &error).has_value());
  EXPECT_NE(error.find("not valid JSON"), std::string::npos);
}

// A parse error quotes the bytes the parser stopped at: escaped, and a long token cut short.
TEST(ResourcesTests, ParseErrorsQuoteTheFileEscapedAndShort) {
  const auto dir = TempDir("res-bytes");
  { std::ofstream(dir / "Bytes.json", std::ios::binary) << "{\"a\": \"\xFF\xFE\x1b[2J\"}"; }
  { std::ofstream(dir / "Long.json", std::ios::binary) << "{\"a\": \"" << std::string(100000, 'x'); }
  engine::Resources res(dir.string());
  std::string error;
  for (const char* name : {"Bytes", "Long", "name\x1b[2J"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(res.LoadJson(name, &error).has_value());
    EXPECT_LT(error.size(), 600u);
    for (char c : error) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "raw byte " << static_cast<int>(byte) << " in: " << error;
    }
  }
}

TEST(RandomTests, SeededSourceRepeatsAndRespectsRanges) {
  engine::Random a(7), b(7);
  for (int i = 0; i < 200; ++i) {
    const int x = a.Int(2, 5);
    EXPECT_EQ(x, b.Int(2, 5));
    EXPECT_GE(x, 2);
    EXPECT_LT(x, 5);
    const float f = a.Float(-1.0f, 1.0f);
    b.Float(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
  }
  EXPECT_EQ(a.Int(3, 3), 3);
}

}  // namespace
