// A line of the scripted control (standard input of a `--control` copy). Any bytes give one
// command, one refusal or nothing, never both; an accepted command, written back with its
// words quoted, reads back as itself.
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "game/app/ControlLine.h"

namespace {

std::string Quoted(std::string_view word) {
  std::string out = "\"";
  for (const char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string WrittenBack(const game::ControlCommand& command) {
  switch (command.kind) {
    case game::ControlCommand::Kind::Click: return "click " + Quoted(command.target);
    case game::ControlCommand::Kind::Type:
      return command.target.empty() ? "type " + Quoted(command.text)
                                    : "type " + Quoted(command.target) + " " + Quoted(command.text);
    case game::ControlCommand::Kind::Key: return "key " + command.keyName;
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const game::ControlLineParse parse = game::ParseControlLine(line);
  fuzz::Check(!(parse.command && !parse.error.empty()), "a command or a refusal, never both");
  if (size > game::MaxControlLineBytes) fuzz::Check(!parse.command, "an over-long line is refused");
  if (!parse.command) return 0;
  const game::ControlCommand& command = *parse.command;
  if (command.kind == game::ControlCommand::Kind::Click) fuzz::Check(!command.target.empty(), "a click has a target");
  if (command.kind == game::ControlCommand::Kind::Type) fuzz::Check(!command.text.empty(), "typing has text");
  if (command.kind == game::ControlCommand::Kind::Key) fuzz::Check(command.key != engine::Key::None, "a known key");
  const std::string again = WrittenBack(command);
  if (again.size() > game::MaxControlLineBytes) return 0;  // quoting may lengthen it past the limit
  const game::ControlLineParse reread = game::ParseControlLine(again);
  fuzz::Check(reread.command.has_value(), "a command written back parses");
  fuzz::Check(reread.command->kind == command.kind && reread.command->target == command.target &&
                  reread.command->text == command.text && reread.command->key == command.key,
              "a command written back reads as itself");
  return 0;
}
