/*
 * Turns one line of text into a click, type or key command, or into an error text.
 * ParseControlLine checks the length and the characters, drops blank and comment lines, has
 * SplitWords cut the rest into words, and then checks the word count for the verb. It keeps no
 * state between lines.
 */
#include "game/app/ControlLine.h"

#include <vector>

#include "engine/ui/UiInputInjector.h"

namespace game {

namespace {

// The carriage return counts as a space, so lines ending in \r\n parse like the others.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words of a line; an error text when a quote is left open or the line holds a control
// character.
std::optional<std::vector<std::string>> SplitWords(std::string_view line, std::string& error) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsSpace(line[i])) {
      ++i;
      continue;
    }
    std::string word;
    // A quote opens a quoted word only at the word's start; in ab"c it is an ordinary character.
    // An empty pair of quotes gives an empty word.
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash escapes only a quote or another backslash. Before anything else it stays, so
        // "a\b" keeps all three characters.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word += line[i++];
          continue;
        }
        word += c;
      }
      if (!closed) {
        error = "a quoted word is not closed";
        return std::nullopt;
      }
      // Text such as "a"b is refused, not joined or split in two.
      if (i < line.size() && !IsSpace(line[i])) {
        error = "a quoted word must end at a space";
        return std::nullopt;
      }
    } else {
      while (i < line.size() && !IsSpace(line[i])) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

ControlLineParse Refuse(std::string error) { return ControlLineParse{.command = std::nullopt, .error = std::move(error)}; }

}  // namespace

ControlLineParse ParseControlLine(std::string_view line) {
  if (line.size() > MaxControlLineBytes) return Refuse("the line is longer than 1024 bytes");
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  for (const char c : line) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and being
    // refused.
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\r') || u == 0x7f) return Refuse("the line holds a control character");
  }
  std::size_t first = 0;
  while (first < line.size() && IsSpace(line[first])) ++first;
  // Returns neither a command nor an error, so callers must expect both to be empty. A # later in
  // the line is plain text.
  if (first == line.size() || line[first] == '#') return {};

  std::string error;
  const std::optional<std::vector<std::string>> words = SplitWords(line, error);
  if (!words) return Refuse(error);
  const std::vector<std::string>& w = *words;
  // There is a first word for sure, as the line holds something other than spaces.
  const std::string& verb = w.front();
  ControlCommand command;
  if (verb == "click") {
    if (w.size() != 2 || w[1].empty()) return Refuse("click needs one target: a path or a control's text");
    command.kind = ControlCommand::Kind::Click;
    command.target = w[1];
  } else if (verb == "type") {
    if (w.size() == 2) {
      command.text = w[1];
    } else if (w.size() == 3 && !w[1].empty()) {
      command.target = w[1];
      command.text = w[2];
    } else {
      return Refuse("type needs TEXT or TARGET TEXT (quote text with spaces)");
    }
    // Catches the empty quoted text that both accepted forms let through.
    if (command.text.empty()) return Refuse("type needs some text");
    command.kind = ControlCommand::Kind::Type;
  } else if (verb == "key") {
    if (w.size() != 2) return Refuse("key needs one key name");
    command.kind = ControlCommand::Kind::Key;
    command.key = engine::KeyByName(w[1]);
    command.keyName = w[1];
    // An unknown name comes back as Key::None and is refused here, so a key command that is
    // returned has a real key.
    if (command.key == engine::Key::None) return Refuse("no key named \"" + w[1] + "\"");
  } else {
    return Refuse("unknown command \"" + verb + "\" (click, type or key)");
  }
  return ControlLineParse{.command = std::move(command), .error = {}};
}

}  // namespace game
