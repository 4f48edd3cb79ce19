#pragma once
// Text from outside the program (a data file's bytes, a player's name) made safe to put in a log
// line: it can neither start a new line, move the cursor, switch a terminal's colours nor carry
// bytes that are not UTF-8. Printable ASCII and well-formed UTF-8 letters pass unchanged; a
// backslash is doubled; \n, \r and \t are written so; every other control byte and every byte of a
// broken UTF-8 sequence becomes \xNN; the C1 controls, line and paragraph separators and the
// direction overrides become \uNNNN.
#include <string>
#include <string_view>

namespace engine {

std::string EscapeLogText(std::string_view text);

// EscapeLogText in double quotes, with a quote inside written as \".
std::string QuoteLogText(std::string_view text);

}  // namespace engine
