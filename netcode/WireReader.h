#pragma once
// The one bounded reader every received byte goes through. Each read checks the bytes left; a
// count is checked against a cap and against the bytes left before anything is allocated; a
// varint longer than 5 bytes (or one that overflows 32 bits) fails. After the first failure every
// later read fails too and leaves its output untouched, so a decoder may read a whole message and
// test Ok() once.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace netcode {

class WireReader {
 public:
  explicit WireReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool U8(std::uint8_t& out);
  // Only 0 or 1.
  bool Bool(bool& out);
  bool VarU32(std::uint32_t& out);
  bool VarI32(std::int32_t& out);
  bool U32(std::uint32_t& out) { return Raw(&out, 4); }
  bool U64(std::uint64_t& out) { return Raw(&out, 8); }
  bool I64(std::int64_t& out) { return Raw(&out, 8); }
  bool F32(float& out) { return Raw(&out, 4); }
  bool F64(double& out) { return Raw(&out, 8); }
  // Finite values only.
  bool FiniteF32(float& out);
  bool FiniteF64(double& out);
  // A count no larger than `cap` nor than the bytes left divided by `minElementBytes`.
  bool Count(std::uint32_t& out, std::size_t cap, std::size_t minElementBytes = 1);
  bool CountedBytes(std::vector<std::uint8_t>& out, std::size_t cap);
  // UTF-8 text of at most `capBytes` bytes; invalid UTF-8 fails.
  bool Text(std::string& out, std::size_t capBytes);
  // `size` bytes as a view into the buffer.
  bool Take(std::size_t size, std::span<const std::uint8_t>& out);

  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && position_ == bytes_.size(); }
  std::size_t Remaining() const { return ok_ ? bytes_.size() - position_ : 0; }
  std::size_t Position() const { return position_; }
  // Marks the read as failed (a decoder found a value it refuses).
  bool Fail() {
    ok_ = false;
    return false;
  }

  static bool IsValidUtf8(std::span<const std::uint8_t> bytes);

 private:
  bool Raw(void* out, std::size_t n);
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace netcode
