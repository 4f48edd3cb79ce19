/*
 * Spreads each queued control command over frames as injected pointer, key and text events.
 * Submit() parses a line and queues its command. Step(), called by the hook that Install() sets,
 * first finishes the command in progress and takes new ones only while phase_ is None. Begin()
 * sends the first event and leaves in phase_ what a later frame still owes.
 */
#include "game/app/ControlRunner.h"

#include <cstdio>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/ui/UiInputInjector.h"
#include "game/app/ControlInbox.h"

namespace game {

ControlRunner::ControlRunner(engine::World& world, ErrorSink errors) : world_(world), errors_(std::move(errors)) {
  if (!errors_) {
    errors_ = [](const std::string& message) {
      std::fprintf(stderr, "control: %s\n", message.c_str());
      std::fflush(stderr);
    };
  }
}

void ControlRunner::Report(const std::string& message) const { errors_(message); }

bool ControlRunner::Submit(std::string_view line) {
  ControlLineParse parse = ParseControlLine(line);
  if (!parse.error.empty()) {
    Report(parse.error);
    return false;
  }
  if (parse.command) queue_.push_back(std::move(*parse.command));
  return true;
}

// The pointer goes down only after the lookup, reach and enabled checks pass, so on false nothing
// was sent and the caller leaves phase_ at None. On true the pointer is held, and a later Step()
// must release it.
bool ControlRunner::PressOn(const std::string& target) {
  const engine::UiInputInjector injector(world_);
  const engine::Entity* entity = injector.FindByPathOrText(target);
  if (!entity) {
    Report("no shown control or object \"" + target + "\" (or more than one reads that)");
    return false;
  }
  const engine::UiReach reach = injector.Reach(*entity);
  if (!reach) {
    Report(reach.reason);
    return false;
  }
  if (!engine::UiInputInjector::IsInteractable(*entity)) {
    Report("\"" + engine::UiInputInjector::PathOf(*entity) + "\" is disabled");
    return false;
  }
  pressedAt_ = reach.center;
  injector.PointerDown(pressedAt_);
  return true;
}

void ControlRunner::Begin(const ControlCommand& command) {
  const engine::UiInputInjector injector(world_);
  // Copied because the argument is a local of Step(), gone by the frame that needs its text or
  // key.
  current_ = command;
  switch (command.kind) {
    case ControlCommand::Kind::Click:
      if (PressOn(command.target)) phase_ = Phase::Released;
      break;
    case ControlCommand::Kind::Type:
      if (command.target.empty()) {
        injector.TypeText(command.text);
      } else if (PressOn(command.target)) {
        phase_ = Phase::Typing;
      }
      break;
    case ControlCommand::Kind::Key:
      injector.KeyDown(command.key);
      phase_ = Phase::KeyHeld;
      break;
  }
}

void ControlRunner::Step() {
  const engine::UiInputInjector injector(world_);
  switch (phase_) {
    case Phase::Released:
      injector.PointerUp();
      phase_ = Phase::None;
      return;
    case Phase::Typing:
      injector.PointerUp();
      phase_ = Phase::Focused;
      return;
    case Phase::Focused:
      injector.TypeText(current_.text);
      phase_ = Phase::None;
      return;
    case Phase::KeyHeld:
      injector.KeyUp(current_.key);
      phase_ = Phase::None;
      return;
    case Phase::None:
      break;
  }
  // A refused command sends nothing, so the next one may begin on the same frame.
  while (!queue_.empty() && phase_ == Phase::None) {
    const ControlCommand next = std::move(queue_.front());
    queue_.pop_front();
    Begin(next);
    // Text without a target leaves phase_ at None, so without this break two queued `type` lines
    // would both go out in one frame.
    if (next.kind == ControlCommand::Kind::Type && next.target.empty()) break;
  }
}

void ControlRunner::Install(engine::Application& app, ControlRunner& runner, ControlInbox& inbox) {
  // Runs any earlier hook first. The runner and inbox are captured by reference, so both must
  // outlive the hook.
  app.BeforeFrame = [previous = std::move(app.BeforeFrame), &runner, &inbox] {
    if (previous) previous();
    for (const ControlInboxLine& line : inbox.Take()) {
      if (line.tooLong) {
        runner.Report("the line is longer than 1024 bytes");
      } else {
        runner.Submit(line.text);
      }
    }
    engine::World::Scope scope(runner.world_);
    runner.Step();
  };
}

}  // namespace game
