#pragma once
// Turning a label's text into styled characters.
//  - UTF-8 is decoded strictly: every byte that does not start a well-formed sequence (stray
//    continuation bytes, overlong forms, surrogates, values above U+10FFFF, cut-off sequences)
//    becomes one U+FFFD.
//  - With rich text on, the tags <b>…</b> (bold) and <color=#RRGGBB>…</color> or
//    <color=#RRGGBBAA>…</color> (hex digits of either case) style what they enclose; they nest.
//    Anything else that starts with '<' — an unknown or malformed tag, a closing tag with
//    nothing open — is ordinary text.
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Color.h"

namespace engine {

struct StyledChar {
  char32_t codepoint = 0;
  bool bold = false;
  Color color = Color::White();
};

std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codepoint);
// Number of code points (invalid bytes count one each).
std::size_t CountCodepoints(std::string_view text);

// `base` colours text outside colour tags; `bold` is the label's own weight.
void ParseMarkup(std::string_view text, bool rich, bool bold, const Color& base, std::vector<StyledChar>& out);

}  // namespace engine
