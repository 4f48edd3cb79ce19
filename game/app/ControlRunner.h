#pragma once
// Performs scripted control commands (ControlLine) on a world through the UI's event
// injection, one step per frame on the main thread: a click presses on one frame and releases
// on the next, `type TARGET TEXT` clicks the field and then types, a key is pressed and then
// released; the text follows a frame after the field's click. Step() goes in the frame's input stage, before Input begins the frame, so the
// events count for that frame.
//
// A line that does not parse, a target that is missing, hidden, covered or disabled is
// reported once through the error sink (one line) and nothing is sent: a command never acts on
// a control the player could not use.
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "game/app/ControlLine.h"

namespace engine {
class Application;
class World;
}  // namespace engine

namespace game {

class ControlInbox;

class ControlRunner {
 public:
  using ErrorSink = std::function<void(const std::string&)>;

  // The default sink writes "control: ..." lines on standard error.
  explicit ControlRunner(engine::World& world, ErrorSink errors = {});

  // Parses the line and queues its command; false (and one error line) when refused.
  bool Submit(std::string_view line);
  void Step();
  bool Idle() const { return queue_.empty() && phase_ == Phase::None; }

  // Chains Step(), fed by the inbox's lines, onto the application's frame start.
  static void Install(engine::Application& app, ControlRunner& runner, ControlInbox& inbox);

 private:
  enum class Phase { None, Released, Typing, Focused, KeyHeld };
  void Begin(const ControlCommand& command);
  bool PressOn(const std::string& target);
  void Report(const std::string& message) const;

  engine::World& world_;
  ErrorSink errors_;
  std::deque<ControlCommand> queue_;
  ControlCommand current_;
  Phase phase_ = Phase::None;
  engine::Vec2 pressedAt_{0.0f};
};

}  // namespace game
