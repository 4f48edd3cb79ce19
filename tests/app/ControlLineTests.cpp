// The scripted control's line parser, key names and reader: every line either gives one
// command or one refusal (never an exception), quotes keep spaces, over-long lines are dropped
// whole, and end of input only stops reading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/ui/UiInputInjector.h"
#include "game/app/ControlInbox.h"
#include "game/app/ControlLine.h"

namespace game {
namespace {

using Kind = ControlCommand::Kind;

// One accepted line with the command it must give. Fields a command form does not use are expected
// empty, or Key::None.
struct GoodLine {
  const char* line;
  Kind kind;
  const char* target;
  const char* text;
  engine::Key key;
};

TEST(ControlLine, ReadsEachCommandForm) {
  const GoodLine cases[] = {
      {"click \"PRIVATE ROOM\"", Kind::Click, "PRIVATE ROOM", "", engine::Key::None},
      {"click Canvas/SafeArea/PlayButton", Kind::Click, "Canvas/SafeArea/PlayButton", "", engine::Key::None},
      {"  click   PLAY  ", Kind::Click, "PLAY", "", engine::Key::None},
      {"click \"say \\\"hi\\\" \\\\ ok\"", Kind::Click, "say \"hi\" \\ ok", "", engine::Key::None},
      {"type ABC123", Kind::Type, "", "ABC123", engine::Key::None},
      {"type Canvas/Code \"K7 Q2X\"", Kind::Type, "Canvas/Code", "K7 Q2X", engine::Key::None},
      {"type \"\xc3\xa9t\xc3\xa9\"", Kind::Type, "", "\xc3\xa9t\xc3\xa9", engine::Key::None},
      {"key Enter", Kind::Key, "", "", engine::Key::Enter},
      {"key escape\r", Kind::Key, "", "", engine::Key::Escape},
      {"key F3\n", Kind::Key, "", "", engine::Key::F3},
  };
  for (const GoodLine& c : cases) {
    const ControlLineParse parse = ParseControlLine(c.line);
    ASSERT_TRUE(parse.error.empty()) << c.line << ": " << parse.error;
    // Must be an ASSERT, since the checks below dereference the command.
    ASSERT_TRUE(parse.command) << c.line;
    EXPECT_EQ(parse.command->kind, c.kind) << c.line;
    EXPECT_EQ(parse.command->target, c.target) << c.line;
    EXPECT_EQ(parse.command->text, c.text) << c.line;
    EXPECT_EQ(parse.command->key, c.key) << c.line;
  }
}

TEST(ControlLine, BlankAndCommentLinesAreNothing) {
  // A # counts as a comment even after leading spaces. Such lines give neither a command nor an
  // error, so callers must not treat a missing command as a refusal.
  for (const char* line : {"", "   ", "\t", "# a note", "   # click PLAY", "\n"}) {
    const ControlLineParse parse = ParseControlLine(line);
    EXPECT_FALSE(parse.command) << '"' << line << '"';
    EXPECT_TRUE(parse.error.empty()) << '"' << line << '"';
  }
}

TEST(ControlLine, RefusesWithOneClearReason) {
  struct BadLine {
    // A std::string, not a char pointer, so that the case with an embedded NUL keeps all 9 of its
    // bytes instead of ending after "click A".
    std::string line;
    const char* says;
  };
  // Command words are case-sensitive, so CLICK is unknown, although key names are not. An empty
  // quoted argument counts as missing. The last line is 6 + 1100 = 1106 bytes, over the limit of
  // 1024.
  const BadLine cases[] = {
      {"press PLAY", "unknown command"},
      {"CLICK PLAY", "unknown command"},
      {"click", "click needs one target"},
      {"click \"\"", "click needs one target"},
      {"click A B", "click needs one target"},
      {"click \"PRIVATE ROOM", "not closed"},
      {"click \"A\"B", "must end at a space"},
      {"type", "type needs"},
      {"type a b c", "type needs"},
      {"type \"\"", "type needs some text"},
      {"key", "key needs one key name"},
      {"key Enter Escape", "key needs one key name"},
      {"key Hyper", "no key named \"Hyper\""},
      {"key F13", "no key named"},
      {"key F0", "no key named"},
      {"click A\x01", "control character"},
      {std::string("click A\0B", 9), "control character"},
      {"click " + std::string(1100, 'x'), "longer than 1024"},
  };
  for (const BadLine& c : cases) {
    const ControlLineParse parse = ParseControlLine(c.line);
    EXPECT_FALSE(parse.command) << c.line;
    EXPECT_NE(parse.error.find(c.says), std::string::npos) << c.line << " gave: " << parse.error;
  }
}

TEST(ControlLine, KeyNamesCoverLettersDigitsAndTheNamedKeys) {
  // Names match in any case and must match whole: F1x is not read as F1, nor ab as a. Unknown and
  // empty names give Key::None.
  const std::pair<const char*, engine::Key> cases[] = {
      {"a", engine::Key::A},           {"Z", engine::Key::Z},        {"0", engine::Key::Digit0},
      {"9", engine::Key::Digit9},      {"F1", engine::Key::F1},      {"f12", engine::Key::F12},
      {"Return", engine::Key::Enter},  {"BACKSPACE", engine::Key::Backspace}, {"Tab", engine::Key::Tab},
      {"Left", engine::Key::LeftArrow}, {"Down", engine::Key::DownArrow}, {"Space", engine::Key::Space},
      {"", engine::Key::None},         {"FF", engine::Key::None},    {"F1x", engine::Key::None},
      {"ab", engine::Key::None},       {"-", engine::Key::None},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(engine::KeyByName(name), key) << '"' << name << '"';
}

// Waits a little for the reader thread to have seen what was written.
std::deque<ControlInboxLine> TakeSoon(ControlInbox& inbox, std::size_t count) {
  std::deque<ControlInboxLine> all;
  // At most 200 rounds of 5 ms, about one second. On a timeout the lines so far are returned, and
  // the caller's size check fails instead of hanging.
  for (int i = 0; i < 200 && all.size() < count; ++i) {
    for (ControlInboxLine& line : inbox.Take()) all.push_back(std::move(line));
    if (all.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return all;
}

TEST(ControlInbox, KeepsLinesInOrderDropsAnOverLongOneWholeAndStopsAtEndOfInput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ControlInbox inbox(fds[0]);
  // The 3000 y's and " click QUIT" form one line, so a reader that dropped only the excess could
  // run the tail as a command. The last line deliberately has no newline.
  const std::string text = "click PLAY\n" + std::string(3000, 'y') + " click QUIT\nkey Escape\ntype AB";
  ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fds[1]);
  // Four entries, because the over-long line still takes its place in the order as a single one
  // marked tooLong.
  const std::deque<ControlInboxLine> lines = TakeSoon(inbox, 4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "click PLAY");
  EXPECT_TRUE(lines[1].tooLong) << "reported once, its tail never read as a command";
  EXPECT_EQ(lines[2].text, "key Escape");
  EXPECT_EQ(lines[3].text, "type AB") << "a last line without its newline still counts";
  // The end of input may be noticed after the last line has been handed over, so it gets a wait of
  // its own.
  for (int i = 0; i < 200 && !inbox.Ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(inbox.Ended());
  ::close(fds[0]);
}

TEST(ControlInbox, StopsPromptlyWhileNoInputComes) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The time covers both construction and destruction. The write end stays open and silent
  // throughout, so no end of input can release the reader; the destructor has to stop it by
  // itself. The test closes both descriptors afterwards.
  const auto start = std::chrono::steady_clock::now();
  { ControlInbox inbox(fds[0]); }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace game
