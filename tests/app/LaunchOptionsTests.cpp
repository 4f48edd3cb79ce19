// The touch flags of the game binary: --touch and the ORVELLE_PLATFORM variable.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/LaunchOptions.h"

namespace game {
namespace {

LaunchParse Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "orvelle-skorrun");
  return ParseLaunchOptions(static_cast<int>(args.size()), args.data());
}

TEST(LaunchOptions, TouchFlagTurnsTouchPlayOn) {
  EXPECT_FALSE(Parse({}).options.touch);
  const LaunchParse touch = Parse({"--headless", "--touch", "--frames", "600"});
  EXPECT_TRUE(touch.error.empty()) << touch.error;
  EXPECT_TRUE(touch.options.touch);
  EXPECT_EQ(touch.options.frames, 600);
}

TEST(LaunchOptions, ThePlatformVariableAsksForTouchOnlyWhenItSaysAndroid) {
  struct Case {
    const char* value;
    bool touch;
  };
  for (const Case c : {Case{nullptr, false}, Case{"", false}, Case{"android", true}, Case{"Android", true},
                       Case{"ANDROID", true}, Case{"androidx", false}, Case{"desktop", false},
                       Case{"andro", false}}) {
    LaunchOptions options;
    ApplyPlatformVariable(options, c.value);
    EXPECT_EQ(options.touch, c.touch) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace game
