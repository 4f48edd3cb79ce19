/*
 * Writes varints seven bits at a time, lowest first, and puts a varint byte count ahead of spans
 * and strings.
 */
#include "netcode/WireWriter.h"

namespace netcode {

void WireWriter::VarU32(std::uint32_t value) {
  while (value >= 0x80) {
    // The cast keeps eight bits, the top one set to say more follows: 300 goes out as 0xAC, 0x02.
    U8(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  U8(static_cast<std::uint8_t>(value));
}

void WireWriter::CountedBytes(std::span<const std::uint8_t> bytes) {
  VarU32(static_cast<std::uint32_t>(bytes.size()));
  Bytes(bytes);
}

void WireWriter::Text(std::string_view utf8) {
  VarU32(static_cast<std::uint32_t>(utf8.size()));
  Out().insert(Out().end(), utf8.begin(), utf8.end());
}

}  // namespace netcode
