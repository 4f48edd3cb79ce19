/*
 * Decodes primitives, counts, byte arrays and text from a borrowed span by moving position_
 * forward. Fixed-size values go through Raw, varints through VarU32, and counted data through
 * Count followed by Take. Each of these checks the remaining bytes before it reads, and outputs
 * are assigned after the checks have passed.
 */
#include "netcode/WireReader.h"

#include <cmath>
#include <cstring>

namespace netcode {

bool WireReader::Raw(void* out, std::size_t n) {
  // Subtracting cannot wrap, since position_ stays within the buffer, while position_ + n could
  // for a huge n.
  if (!ok_ || bytes_.size() - position_ < n) return Fail();
  std::memcpy(out, bytes_.data() + position_, n);
  position_ += n;
  return true;
}

bool WireReader::U8(std::uint8_t& out) { return Raw(&out, 1); }

bool WireReader::Bool(bool& out) {
  std::uint8_t b = 0;
  if (!U8(b)) return false;
  if (b > 1) return Fail();
  out = b == 1;
  return true;
}

// Seven bits per byte, lowest group first, with the top bit meaning that more follow. AC 02 gives
// 0x2C + (2 << 7) = 300. The local `p` keeps position_ in place until the value is complete.
bool WireReader::VarU32(std::uint32_t& out) {
  if (!ok_) return false;
  std::uint32_t value = 0;
  std::size_t p = position_;
  for (int i = 0; i < 5; ++i) {
    if (p >= bytes_.size()) return Fail();
    const std::uint8_t b = bytes_[p++];
    if (i == 4 && (b & 0xF0) != 0) return Fail();  // a fifth byte carries 4 bits at most
    value |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) {
      position_ = p;
      out = value;
      return true;
    }
  }
  return Fail();
}

bool WireReader::VarI32(std::int32_t& out) {
  std::uint32_t u = 0;
  if (!VarU32(u)) return false;
  // Undoes zigzag: the low bit selects a mask of all zeros or all ones. 4 gives 2 ^ 0 = 2, and 3
  // gives 1 ^ 0xFFFFFFFF = -2.
  out = static_cast<std::int32_t>((u >> 1) ^ (~(u & 1) + 1));
  return true;
}

bool WireReader::FiniteF32(float& out) {
  float v = 0;
  if (!F32(v)) return false;
  if (!std::isfinite(v)) return Fail();
  out = v;
  return true;
}

bool WireReader::FiniteF64(double& out) {
  double v = 0;
  if (!F64(v)) return false;
  if (!std::isfinite(v)) return Fail();
  out = v;
  return true;
}

bool WireReader::Count(std::uint32_t& out, std::size_t cap, std::size_t minElementBytes) {
  std::uint32_t n = 0;
  if (!VarU32(n)) return false;
  if (n > cap) return Fail();
  // Widened to 64 bits so the product is not cut to 32. A `minElementBytes` of 0 turns this test
  // off.
  if (minElementBytes > 0 && static_cast<std::uint64_t>(n) * minElementBytes > Remaining()) return Fail();
  out = n;
  return true;
}

bool WireReader::Take(std::size_t size, std::span<const std::uint8_t>& out) {
  if (!ok_ || bytes_.size() - position_ < size) return Fail();
  out = bytes_.subspan(position_, size);
  position_ += size;
  return true;
}

bool WireReader::CountedBytes(std::vector<std::uint8_t>& out, std::size_t cap) {
  std::uint32_t n = 0;
  if (!Count(n, cap)) return false;
  std::span<const std::uint8_t> view;
  if (!Take(n, view)) return false;
  out.assign(view.begin(), view.end());
  return true;
}

bool WireReader::Text(std::string& out, std::size_t capBytes) {
  std::uint32_t n = 0;
  if (!Count(n, capBytes)) return false;
  std::span<const std::uint8_t> view;
  if (!Take(n, view)) return false;
  if (!IsValidUtf8(view)) return Fail();
  out.assign(reinterpret_cast<const char*>(view.data()), view.size());
  return true;
}

// The lead byte gives the number of continuation bytes, and each of those adds six bits: E2 82 AC
// builds 2, then 130, then 0x20AC. Empty input is valid.
bool WireReader::IsValidUtf8(std::span<const std::uint8_t> s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::uint8_t c = s[i];
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      // The bounds test comes first, so a sequence cut off by the end of the input is refused
      // without reading past it.
      if (i + k >= s.size() || (s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace netcode
