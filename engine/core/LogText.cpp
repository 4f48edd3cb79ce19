/*
 * Turns arbitrary bytes into text that stays on one log line and shows its control characters
 * instead of acting on them. EscapeLogText copies printable ASCII and well-formed UTF-8, and
 * writes the rest as visible escapes. QuoteLogText builds on it and adds the quotes.
 */
#include "engine/core/LogText.h"

#include <cstdint>
#include <cstdio>

namespace engine {
namespace {

void AppendByte(std::string& out, unsigned char byte) {
  char buffer[5];
  std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
  out += buffer;
}

void AppendCodePoint(std::string& out, std::uint32_t code) {
  // Room for a backslash, "u", six digits and the terminator; four digits are the minimum width,
  // not the limit.
  char buffer[9];
  std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(code));
  out += buffer;
}

// Length of the well-formed UTF-8 sequence at `text[i]` and its code point; 0 when the bytes
// there are not one (overlong forms, surrogates and values above U+10FFFF included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, std::uint32_t& code) {
  // Reads are bounds-checked only by the length test below, so `i` must lie inside the text.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0u) != 0x80u) return 0;
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte(k) & 0x3Fu);
  }
  // The minimum catches overlong forms the lead byte lets through: E0 80 AF decodes to 0x2F, below
  // 0x800.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Code points that a terminal or a log viewer acts on instead of showing.
bool IsInvisibleControl(std::uint32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

}  // namespace

std::string EscapeLogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\\') {
        // Doubled so that a backslash followed by "n" in the input stays distinct from an escaped
        // newline.
        out += "\\\\";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == 0x7F) {
        AppendByte(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t length = DecodeUtf8(text, i, code);
    if (length == 0) {
      AppendByte(out, c);
      // Only one byte is skipped, so good text after a bad byte survives: C3 41 becomes \xC3A.
      ++i;
    } else if (IsInvisibleControl(code)) {
      AppendCodePoint(out, code);
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string QuoteLogText(std::string_view text) {
  std::string out = "\"";
  // Quotes are escaped after the other escapes; done before, their backslashes would be doubled.
  for (char c : EscapeLogText(text)) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace engine
