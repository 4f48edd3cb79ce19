/*
 * Converts between UTF-8 and code points and splits a label's text into characters that each carry
 * a weight and a colour. NextCodepoint is the single decoder behind both DecodeUtf8 and
 * CountCodepoints, so their counts agree even on malformed input. ParseMarkup decodes first and
 * then matches tags on code points, keeping the open tags as a bold depth and a stack of colours.
 */
#include "engine/ui/TextMarkup.h"

#include <cstdint>
#include <optional>

namespace engine {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// One code point from `text` at `i`, advancing `i`; U+FFFD (one byte consumed) when malformed.
char32_t NextCodepoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    // `min` is the smallest value that needs this length; the check at the end uses it to refuse
    // overlong forms such as C0 80, which would decode to 0.
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return Replacement;
  }
  if (i + length > text.size()) {
    ++i;
    return Replacement;
  }
  for (int k = 1; k < length; ++k) {
    const std::uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so decoding resumes at the byte that broke the sequence:
      // E2 41 gives U+FFFD and then 'A'.
      ++i;
      return Replacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return Replacement;
  }
  i += length;
  return cp;
}

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}

std::optional<Color> ParseHexColor(const std::u32string& text, std::size_t from, std::size_t to) {
  const std::size_t n = to - from;
  if (n != 6 && n != 8) return std::nullopt;
  // Alpha stays at 1 when only six digits are given.
  float channels[4] = {1, 1, 1, 1};
  for (std::size_t c = 0; c < n / 2; ++c) {
    const int hi = HexDigit(text[from + c * 2]);
    const int lo = HexDigit(text[from + c * 2 + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[c] = float(hi * 16 + lo) / 255.0f;
  }
  return Color(channels[0], channels[1], channels[2], channels[3]);
}

bool Matches(const std::u32string& text, std::size_t at, std::u32string_view what) {
  // `at` must not exceed the text's size, or the unsigned subtraction wraps.
  return text.size() - at >= what.size() && std::u32string_view(text).substr(at, what.size()) == what;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is always enough.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(NextCodepoint(text, i));
  return out;
}

std::size_t CountCodepoints(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) NextCodepoint(text, i);
  return n;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = Replacement;
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    // U+00E9 becomes C3 A9: the upper bits 3 go into the lead byte, the lower six, 0x29, into the
    // continuation.
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

void ParseMarkup(std::string_view utf8, bool rich, bool bold, const Color& base, std::vector<StyledChar>& out) {
  out.clear();
  const std::u32string text = DecodeUtf8(utf8);
  int boldDepth = 0;
  std::vector<Color> colors;
  for (std::size_t i = 0; i < text.size();) {
    if (rich && text[i] == U'<') {
      if (Matches(text, i, U"<b>")) {
        ++boldDepth;
        i += 3;
        continue;
      }
      if (Matches(text, i, U"</b>") && boldDepth > 0) {
        --boldDepth;
        i += 4;
        continue;
      }
      if (Matches(text, i, U"</color>") && !colors.empty()) {
        colors.pop_back();
        i += 8;
        continue;
      }
      if (Matches(text, i, U"<color=#")) {
        const std::size_t from = i + 8;
        // The search for '>' is bounded because a colour has at most eight digits; an unclosed tag
        // therefore does not scan the rest of the text. ParseHexColor settles whether the count is
        // right.
        std::size_t end = from;
        while (end < text.size() && end - from <= 8 && text[end] != U'>') ++end;
        if (end < text.size() && text[end] == U'>') {
          if (auto color = ParseHexColor(text, from, end)) {
            colors.push_back(*color);
            i = end + 1;
            continue;
          }
        }
      }
    }
    // A '<' that matched no tag lands here as text, and parsing goes on right after it: "<<b>"
    // yields one '<' and then turns bold on. Closing tags cannot undo the label's own weight.
    out.push_back({text[i], bold || boldDepth > 0, colors.empty() ? base : colors.back()});
    ++i;
  }
}

}  // namespace engine
