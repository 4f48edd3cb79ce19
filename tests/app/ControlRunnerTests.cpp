// Scripted commands performed through the interface's event injection on a real event system:
// a click reaches a button found by its text or its path, typing goes into the field the
// command focuses (named by its path or the placeholder it shows), a key reaches the focused field, and a command aimed at a missing, hidden,
// covered or disabled control gives one error line and sends nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/TextField.h"
#include "game/app/ControlRunner.h"
#include "tests/engine/ui/UiTestScene.h"

namespace game {
namespace {

struct ControlledScene : uitest::UiScene {
  std::vector<std::string> errors;
  ControlRunner runner{world, [this](const std::string& e) { errors.push_back(e); }};
  int goClicks = 0, offClicks = 0, underClicks = 0;
  engine::TextField* field = nullptr;
  std::vector<std::string> submitted;

  ControlledScene() {
    engine::Button& go = ButtonAt("Go", *canvasObject, {-600, 300});
    LabelAt("Label", go.Owner(), {0, 0}, {280, 80}, "PRIVATE ROOM\nPlay together with a room code");
    go.Clicked.Subscribe([this] { ++goClicks; });
    engine::Button& off = ButtonAt("Off", *canvasObject, {-200, 300});
    LabelAt("Label", off.Owner(), {0, 0}, {280, 80}, "START");
    off.SetInteractable(false);
    off.Clicked.Subscribe([this] { ++offClicks; });
    engine::Button& under = ButtonAt("Under", *canvasObject, {200, 300});
    under.Clicked.Subscribe([this] { ++underClicks; });
    Panel("Cover", *canvasObject, {200, 300}, {400, 200});
    engine::Button& hidden = ButtonAt("Hidden", *canvasObject, {600, 300});
    LabelAt("Label", hidden.Owner(), {0, 0}, {280, 80}, "QUIT");
    hidden.Owner().SetActive(false);

    engine::Image& back = Panel("Code", *canvasObject, {0, -200}, {500, 80}, {0.1f, 0.1f, 0.1f, 1});
    engine::Label& text = LabelAt("Text", back.Owner(), {0, 0}, {480, 70}, "");
    field = &back.Owner().Add<engine::TextField>();
    field->SetTextLabel(&text);
    field->SetPlaceholder(&LabelAt("Placeholder", back.Owner(), {0, 0}, {480, 70}, "ROOM CODE"));
    field->Submitted.Subscribe([this](const std::string& s) { submitted.push_back(s); });
    driver.RunFrames(1);
  }

  // Runs frames the way the app does: the commands' step, then the frame.
  void Perform(int frames = 4) {
    for (int i = 0; i < frames; ++i) {
      runner.Step();
      app.RunFrames(1);
    }
  }
};

TEST(ControlRunner, ClicksAButtonByItsTextOrItsPath) {
  ControlledScene ui;
  EXPECT_TRUE(ui.runner.Submit("click \"private room\""));
  ui.Perform();
  EXPECT_EQ(ui.goClicks, 1);
  EXPECT_TRUE(ui.runner.Submit("click Canvas/Go"));
  ui.Perform();
  EXPECT_EQ(ui.goClicks, 2);
  EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();
  EXPECT_TRUE(ui.runner.Idle());
}

TEST(ControlRunner, TypesIntoTheFieldItFocusesAndEnterSubmits) {
  ControlledScene ui;
  ui.runner.Submit("type \"room code\" K7Q2X");
  ui.runner.Submit("type Z");
  ui.runner.Submit("key Enter");
  ui.Perform(8);
  EXPECT_EQ(ui.field->Text(), "K7Q2XZ");
  EXPECT_EQ(ui.submitted, (std::vector<std::string>{"K7Q2XZ"}));
  EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();
}

TEST(ControlRunner, RefusesWhatThePlayerCouldNotUseAndSendsNothing) {
  struct Case {
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {"click START", "is disabled"},
      {"click Canvas/Under", "is covered"},
      {"click QUIT", "no shown control"},
      {"click Canvas/Hidden", "is not shown"},
      {"click Canvas/Nowhere", "no shown control"},
      {"type Canvas/Under ABC", "is covered"},
      {"tap PLAY", "unknown command"},
  };
  for (const Case& c : cases) {
    ControlledScene ui;
    ui.runner.Submit(c.line);
    ui.Perform();
    ASSERT_EQ(ui.errors.size(), 1u) << c.line;
    EXPECT_NE(ui.errors.front().find(c.says), std::string::npos) << c.line << " gave: " << ui.errors.front();
    EXPECT_EQ(ui.offClicks + ui.underClicks + ui.goClicks, 0) << c.line;
    EXPECT_EQ(ui.field->Text(), "") << c.line;
  }
}

TEST(ControlRunner, ARefusedCommandDoesNotHoldUpTheNextOne) {
  ControlledScene ui;
  ui.runner.Submit("click START");
  ui.runner.Submit("click Canvas/Go");
  ui.Perform();
  EXPECT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.goClicks, 1);
}

}  // namespace
}  // namespace game
