#pragma once
// UTF-8 to and from two-byte text (the status broadcast's wire form). Malformed input never
// fails: each bad sequence or unpaired surrogate becomes U+FFFD.
#include <string>
#include <string_view>

namespace game {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace game
