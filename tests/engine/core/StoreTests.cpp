/*
 * Checks what the engine keeps on or reads from disk, preferences and JSON resources, and the
 * seeded random source. Prefs loads its file in the constructor and writes it only in Save, so
 * tests prepare a file, construct and then look at values, warnings and neighbouring files. A file
 * that cannot be read is moved aside under an ".unreadable" name and the store starts empty.
 * Warnings reach the tests through the log of whichever world is current.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <vector>

#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace {

namespace fs = std::filesystem;

// The process id keeps test runs going on at the same time apart, and leftovers are removed first.
// Within one process a name must belong to one test, because a second call with it empties the
// folder.
fs::path TempDir(const char* name) {
  auto dir = fs::temp_directory_path() / ("orvelle-" + std::string(name) + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(PrefsTests, SavesAtomicallyAndReadsBackTypedValues) {
  const auto dir = TempDir("prefs");
  // The folder "sub" does not exist yet, so Save has to create it.
  const auto file = (dir / "sub" / "prefs.json").string();
  {
    engine::Prefs p(file);
    p.SetInt("OrvelleSkorrun.MusicEnabled", 1);
    p.SetFloat("OrvelleSkorrun.MasterVolume", 0.25f);
    p.SetString("OrvelleSkorrun.Loadout.v1", "2,3,4");
    ASSERT_TRUE(p.Save());
  }
  // A second store on the same path takes its values from the file and not from the memory of the
  // first.
  engine::Prefs q(file);
  EXPECT_EQ(q.GetInt("OrvelleSkorrun.MusicEnabled", 0), 1);
  EXPECT_FLOAT_EQ(q.GetFloat("OrvelleSkorrun.MasterVolume", 1.0f), 0.25f);
  EXPECT_EQ(q.GetString("OrvelleSkorrun.Loadout.v1"), "2,3,4");
  EXPECT_EQ(q.GetFloat("OrvelleSkorrun.MusicEnabled", 7.0f), 7.0f);  // wrong type: fallback
  // The temporary file must not be left behind after a successful save.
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
  // Saving creates a new file under the old name; the one set aside keeps its content.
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
  // 18446744073709551615 is 2^64 - 1 and 4294967296 is 2^32, both too large for a 32-bit int,
  // while 1e300 is beyond a float's limit of about 3.4e38. Each costs only its own key.
  EXPECT_FALSE(p.HasKey("huge"));
  EXPECT_FALSE(p.HasKey("big"));
  EXPECT_EQ(p.GetInt("ok"), 7);
  EXPECT_FALSE(p.HasKey("far"));
  EXPECT_FLOAT_EQ(p.GetFloat("f"), 0.5f);
}

// Gives an empty string when the file cannot be opened, so a missing file looks like an empty one.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A world whose warnings are counted instead of printed.
struct WarningCounter {
  WarningCounter() {
    // The handler keeps a pointer to this object, so a counter must stay where it was built and
    // not be copied or moved.
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Warning) warnings.push_back(text);
    });
  }
  engine::World world{engine::WorldOptions{.logEcho = false}};
  // Prefs is not given a world; the scope makes this one current, so that its warnings arrive
  // here.
  engine::World::Scope scope{world};
  std::vector<std::string> warnings;
};

TEST(PrefsTests, OnlyABoundedRegularFileIsReadAndAnythingElseStartsFromDefaultsAtOnce) {
  const auto dir = TempDir("prefs-hostile");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"symlink to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }},
      {"named pipe without a writer", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"folder", [](const std::string& f) { fs::create_directories(fs::path(f) / "inner"); }},
      {"2 MiB file", [](const std::string& f) {
         std::ofstream out(f, std::ios::binary);
         out << "{\"k\": \"" << std::string(2 * 1024 * 1024, 'a') << "\"}";
       }},
  };
  int index = 0;
  for (const Case& c : cases) {
    const auto file = (dir / ("prefs-" + std::to_string(index++) + ".json")).string();
    c.make(file);
    // A new one for each case, so the count of exactly one warning belongs to this file alone.
    WarningCounter log;
    // Loading on its own thread: a read that blocks must fail the case, not hang the suite.
    auto loading = std::async(std::launch::async, [&] {
      // Loading runs on another thread, so the world is made current there too.
      engine::World::Scope scope(log.world);
      return engine::Prefs(file).Count();
    });
    if (loading.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
      ADD_FAILURE() << c.what << ": loading did not finish within a second";
      // Opening a pipe for writing without blocking succeeds only if a reader has it open; closing
      // it again gives that reader its end of file. Without this, leaving the loop body would
      // hang, because the future from std::async waits for its thread when it is destroyed.
      const int unblock = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);  // frees a reader stuck on the pipe
      if (unblock >= 0) ::close(unblock);
      continue;
    }
    EXPECT_EQ(loading.get(), 0u) << c.what;
    ASSERT_EQ(log.warnings.size(), 1u) << c.what;
    EXPECT_NE(log.warnings[0].find("kept as " + file + ".unreadable"), std::string::npos) << log.warnings[0];
    // symlink_status looks at the link itself. A plain exists would follow it to /dev/zero and
    // report on the wrong file.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << c.what << ": moved aside";
    EXPECT_TRUE(fs::exists(fs::symlink_status(file + ".unreadable"))) << c.what;
  }
}

TEST(PrefsTests, EveryUnreadableFileIsKeptAsideUnderItsOwnName) {
  const auto dir = TempDir("prefs-twice");
  const auto file = (dir / "prefs.json").string();
  const std::vector<std::string> kept{file + ".unreadable", file + ".unreadable.2", file + ".unreadable.3",
                                      file + ".unreadable.4", file + ".unreadable.5"};
  // One round more than there are names, so the last round finds all of them taken.
  for (int n = 0; n < engine::Prefs::KeptAside + 1; ++n) {
    { std::ofstream(file) << "bad " << n; }
    WarningCounter log;
    engine::Prefs p(file);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_FALSE(p.HasKey("x"));
  }
  // The first four names keep "bad 0" to "bad 3". "bad 4" went to the fifth name and is
  // overwritten there by "bad 5".
  for (int n = 0; n < engine::Prefs::KeptAside - 1; ++n) EXPECT_EQ(ReadAll(kept[n]), "bad " + std::to_string(n));
  EXPECT_EQ(ReadAll(kept.back()), "bad 5");  // all names taken: the last one holds the newest
  EXPECT_FALSE(fs::exists(file + ".unreadable.6"));
}

TEST(PrefsTests, AFailedMoveIsNotReportedAsKeptAside) {
  const auto dir = TempDir("prefs-stuck");
  const auto file = (dir / "prefs.json").string();
  { std::ofstream(file) << "{ broken"; }
  // Every name to keep it under is a folder with something in it: no rename can succeed.
  fs::create_directories(file + ".unreadable/full");
  // The first name has no number, so the numbered ones start at 2.
  for (int n = 2; n <= engine::Prefs::KeptAside; ++n) fs::create_directories(file + ".unreadable." + std::to_string(n) + "/full");
  WarningCounter log;
  engine::Prefs p(file);
  ASSERT_EQ(log.warnings.size(), 1u);
  EXPECT_EQ(log.warnings[0].find("kept as"), std::string::npos) << log.warnings[0];
  EXPECT_NE(log.warnings[0].find("could not be moved aside"), std::string::npos) << log.warnings[0];
  // The file stays in place with its content when it cannot be moved.
  EXPECT_EQ(ReadAll(file), "{ broken");
}

TEST(PrefsTests, ANumberBeyondEveryRangeDropsOnlyItsKey) {
  const auto dir = TempDir("prefs-overflow");
  const auto file = (dir / "prefs.json").string();
  { std::ofstream(file) << R"({"a": 1e400, "b": -2e999, "name": "1e400", "c": 3, "d": [1e500], "e": 0.25})"; }
  WarningCounter log;
  engine::Prefs p(file);
  // 1e400 is beyond even a double, whose limit is about 1.8e308, yet the file still counts as
  // readable: no warning is given and the other keys survive.
  EXPECT_TRUE(log.warnings.empty());
  EXPECT_FALSE(p.HasKey("a"));
  EXPECT_FALSE(p.HasKey("b"));
  // One such number inside an array drops the whole key, not just the element.
  EXPECT_FALSE(p.HasKey("d"));
  EXPECT_EQ(p.GetString("name"), "1e400");  // text is never touched
  EXPECT_EQ(p.GetInt("c"), 3);
  EXPECT_FLOAT_EQ(p.GetFloat("e"), 0.25f);
}

TEST(PrefsTests, AStaleTemporaryFileIsRemovedAndASavedFileReadsBack) {
  const auto dir = TempDir("prefs-stale");
  const auto file = (dir / "prefs.json").string();
  { std::ofstream(file) << R"({"kept": 4})"; }
  { std::ofstream(file + ".tmp") << R"({"half": )"; }
  engine::Prefs p(file);
  // The constructor removes the half-written file and takes the values from the real one.
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  EXPECT_EQ(p.GetInt("kept"), 4);

  // A link planted where the temporary file goes is replaced, never written through.
  const auto elsewhere = (dir / "elsewhere").string();
  { std::ofstream(elsewhere) << "untouched"; }
  fs::create_symlink(elsewhere, file + ".tmp");
  // The byte 0xFF cannot occur in UTF-8, and so not in valid JSON text either. Save must still
  // succeed, and the file must be readable afterwards.
  p.SetString("text", "bad \xff byte");
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(ReadAll(elsewhere), "untouched");
  EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".tmp")));
  engine::Prefs q(file);
  EXPECT_EQ(q.GetInt("kept"), 4);
  EXPECT_TRUE(q.HasKey("text"));
  // Memory and file agree even on the text with the bad byte.
  EXPECT_EQ(q.ToText(), p.ToText());
}

TEST(ResourcesTests, RefusesUnsafeNamesAndReportsMissing) {
  const auto dir = TempDir("res");
  fs::create_directories(dir / "Duelist");
  { std::ofstream(dir / "Duelist" / "Visual.json") << R"({"a": 1})"; }
  { std::ofstream(dir / "Broken.json") << "[1,"; }
  engine::Resources res(dir.string());
  std::string error;
  // Names are given without their ending: this one opens Duelist/Visual.json below the root
  // folder.
  auto doc = res.LoadJson("Duelist/Visual", &error);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ((*doc)["a"], 1);
  // Covers stepping up a folder, an absolute path, an empty and a "." part, a character outside
  // the allowed set and an empty name.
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
  // The third name contains an escape byte itself, so a message that quotes the name has to escape
  // it as well.
  for (const char* name : {"Bytes", "Long", "name\x1b[2J"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(res.LoadJson(name, &error).has_value());
    // Long.json holds a single unclosed string of 100,000 letters, which must not be quoted in
    // full.
    EXPECT_LT(error.size(), 600u);
    for (char c : error) {
      // Where char is signed, bytes from 0x80 up are negative, so the range check needs the
      // unsigned value.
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
    // The upper end is excluded for integers: Int(2, 5) gives 2, 3 or 4.
    EXPECT_LT(x, 5);
    const float f = a.Float(-1.0f, 1.0f);
    // The result is dropped, but the draw keeps b in step with a; without it the next Int could
    // differ.
    b.Float(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
  }
  // An empty range gives its lower end.
  EXPECT_EQ(a.Int(3, 3), 3);
}

}  // namespace
