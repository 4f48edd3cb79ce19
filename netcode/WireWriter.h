#pragma once
// Appends the layer's encodings to a growing byte buffer: varints (LEB128, at most 5 bytes for
// 32-bit values), zigzag for signed values, raw little-endian fixed-size values.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace netcode {

class WireWriter {
 public:
  WireWriter() = default;
  explicit WireWriter(std::vector<std::uint8_t>& external) : bytes_(&external) {}

  void U8(std::uint8_t value) { Out().push_back(value); }
  void Bool(bool value) { U8(value ? 1 : 0); }
  void VarU32(std::uint32_t value);
  void VarI32(std::int32_t value) { VarU32(ZigZag(value)); }
  void U32(std::uint32_t value) { Raw(&value, 4); }
  void U64(std::uint64_t value) { Raw(&value, 8); }
  void I64(std::int64_t value) { Raw(&value, 8); }
  void F32(float value) { Raw(&value, 4); }
  void F64(double value) { Raw(&value, 8); }
  void Bytes(std::span<const std::uint8_t> bytes) { Out().insert(Out().end(), bytes.begin(), bytes.end()); }
  // Count then bytes.
  void CountedBytes(std::span<const std::uint8_t> bytes);
  void Text(std::string_view utf8);

  std::size_t Size() const { return Out().size(); }
  const std::vector<std::uint8_t>& Data() const { return Out(); }
  std::vector<std::uint8_t>& Data() { return Out(); }
  void Clear() { Out().clear(); }

  // Bytes VarU32 writes for this value.
  static std::size_t VarU32Size(std::uint32_t value) {
    std::size_t n = 1;
    for (; value >= 0x80; value >>= 7) ++n;
    return n;
  }
  static std::uint32_t ZigZag(std::int32_t v) {
    return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
  }

 private:
  // Host byte order is little-endian on every platform the game ships on.
  void Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    Out().insert(Out().end(), b, b + n);
  }
  std::vector<std::uint8_t>& Out() { return bytes_ ? *bytes_ : own_; }
  const std::vector<std::uint8_t>& Out() const { return bytes_ ? *bytes_ : own_; }
  std::vector<std::uint8_t> own_;
  std::vector<std::uint8_t>* bytes_ = nullptr;
};

}  // namespace netcode
