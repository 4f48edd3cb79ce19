/*
 * Checks that text going into the log comes out readable and on one line, with control characters,
 * broken UTF-8 and invisible direction or line marks written as visible escapes. A table pairs raw
 * input bytes with the expected text, and a last test follows an entity's name through Log::Info
 * to the trace that subscribers get.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace {

TEST(LogTextTests, EscapesControlsAndBrokenUtf8AndKeepsLetters) {
  // The input is a std::string with an explicit length for the NUL case, because a plain literal
  // would end at the zero byte. The literal before "evil" is split, since the "e" would otherwise
  // be read as another hex digit.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Bot 1", "Bot 1"},
      {"", ""},
      {"a\nb\r\tc", "a\\nb\\r\\tc"},
      {"back\\slash", "back\\\\slash"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
      {"Zo\xC3\xAB \xE2\x9C\xA8 \xF0\x9F\x94\xA5", "Zo\xC3\xAB \xE2\x9C\xA8 \xF0\x9F\x94\xA5"},  // ë, sparkles, fire
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"\xC3", "\\xC3"},                       // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},              // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},     // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xC2\x85", "\\u0085"},                 // C1 next-line
      {"a\xE2\x80\xA8z", "a\\u2028z"},         // line separator
      {"\xE2\x80\xAE" "evil", "\\u202Eevil"},  // right-to-left override
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::EscapeLogText(c.in), c.out) << c.out;
  }
}

TEST(LogTextTests, QuotedTextEscapesItsQuotes) {
  EXPECT_EQ(engine::QuoteLogText("say \"hi\"\n"), "\"say \\\"hi\\\"\\n\"");
}

// Entity names may come from other players: the log's trace carries them escaped.
TEST(LogTextTests, TheTraceOfANamedEntityIsEscaped) {
  engine::World world(engine::WorldOptions{.logEcho = false});
  // Log::Info takes no world, so the scope makes this one current for it.
  engine::World::Scope scope(world);
  std::string trace;
  world.GetLog().MessageReceived.Subscribe(
      [&](const std::string&, const std::string& t, engine::LogType) { trace = t; });
  auto& entity = world.GetScene().CreateEntity("Zo\xC3\xAB\n\x1b[2Jfake line");
  engine::Log::Info("eliminated", &entity);
  // The newline and the escape byte are written out, while the two bytes of the accented letter
  // pass unchanged.
  EXPECT_EQ(trace, "Zo\xC3\xAB\\n\\x1B[2Jfake line");
}

}  // namespace
