#pragma once
// One line of the scripted control (`--control`, read from standard input):
//   click TARGET          press and release the pointer on a control
//   type TEXT             type into the focused field
//   type TARGET TEXT      focus the field first (a click), then type
//   key NAME              press and release a key (Enter, Escape, Backspace, Tab, F3, A ...)
// TARGET is an object path ("Canvas/SafeArea/PlayButton") or the text a shown control reads
// ("PRIVATE ROOM", any letter case). Words split on spaces; a word in double quotes keeps its
// spaces, with \" and \\ inside. A blank line or one starting with # is nothing. Lines are at
// most MaxLineBytes; anything else gets an error text, never an exception.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/Key.h"

namespace game {

struct ControlCommand {
  enum class Kind { Click, Type, Key };
  Kind kind = Kind::Click;
  std::string target;  // Click; Type when it names a field (else empty)
  std::string text;    // Type
  engine::Key key = engine::Key::None;
  std::string keyName;  // Key, as written
};

struct ControlLineParse {
  std::optional<ControlCommand> command;  // none with an empty error: a blank or comment line
  std::string error;
};

inline constexpr std::size_t MaxControlLineBytes = 1024;

ControlLineParse ParseControlLine(std::string_view line);

}  // namespace game
