/*
 * Gives replicated values, lists and remote calls one static interface for encoding any supported
 * type. The codec is picked at compile time from the type, and codecs for optionals and
 * enumerations hand the work to the codec of the type inside, building their tags the same way.
 * Write and Read of a codec must mirror each other in order and width, because apart from counts
 * and presence flags nothing on the wire describes the data. Reads that can fail halfway decode
 * into a local first and assign the output last.
 */
#pragma once
// How each value type travels: WireCodec<T>::Write, Read (false refuses the message), Equal (the
// replicated variables' "unchanged" test; floating values compare bit for bit) and Tag (its name
// in the configuration hash). Integers of 32 bits are varints (signed ones zigzag), 64-bit
// integers and floating values raw little-endian, vectors and rotations their raw components,
// flags one byte, enumerations their underlying type. A type with a member template
// NetworkSerialize(serializer) travels as the fixed little-endian form its fields give (an arena
// snapshot is its 45-byte wire form). Game code may specialise WireCodec for its own types.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "netcode/NetTypes.h"
#include "netcode/Text64.h"
#include "netcode/WireReader.h"
#include "netcode/WireWriter.h"

namespace netcode {

// Declared but not defined, so using a type without a codec fails to compile. `Enable` exists for
// specialisations chosen by a condition, as the enumeration one below is.
template <class T, class Enable = void>
struct WireCodec;

namespace detail {
// Unlike ==, this treats a NaN as equal to the same NaN, so writing it again counts as unchanged,
// and it tells 0.0 from -0.0. It suits types without padding bytes, such as the float and double
// it is used with here.
template <class T>
bool BitEqual(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace detail

template <>
struct WireCodec<bool> {
  static void Write(WireWriter& w, bool v) { w.Bool(v); }
  static bool Read(WireReader& r, bool& v) { return r.Bool(v); }
  static bool Equal(bool a, bool b) { return a == b; }
  static std::string Tag() { return "b"; }
};
template <>
struct WireCodec<std::uint8_t> {
  static void Write(WireWriter& w, std::uint8_t v) { w.U8(v); }
  static bool Read(WireReader& r, std::uint8_t& v) { return r.U8(v); }
  static bool Equal(std::uint8_t a, std::uint8_t b) { return a == b; }
  static std::string Tag() { return "u8"; }
};
template <>
struct WireCodec<std::int8_t> {
  // The cast keeps the bit pattern: -1 travels as 0xFF and Read casts it back to -1.
  static void Write(WireWriter& w, std::int8_t v) { w.U8(static_cast<std::uint8_t>(v)); }
  static bool Read(WireReader& r, std::int8_t& v) {
    std::uint8_t b = 0;
    if (!r.U8(b)) return false;
    v = static_cast<std::int8_t>(b);
    return true;
  }
  static bool Equal(std::int8_t a, std::int8_t b) { return a == b; }
  static std::string Tag() { return "i8"; }
};
template <>
struct WireCodec<std::int32_t> {
  static void Write(WireWriter& w, std::int32_t v) { w.VarI32(v); }
  static bool Read(WireReader& r, std::int32_t& v) { return r.VarI32(v); }
  static bool Equal(std::int32_t a, std::int32_t b) { return a == b; }
  static std::string Tag() { return "i32"; }
};
template <>
struct WireCodec<std::uint32_t> {
  static void Write(WireWriter& w, std::uint32_t v) { w.VarU32(v); }
  static bool Read(WireReader& r, std::uint32_t& v) { return r.VarU32(v); }
  static bool Equal(std::uint32_t a, std::uint32_t b) { return a == b; }
  static std::string Tag() { return "u32"; }
};
template <>
struct WireCodec<std::int64_t> {
  static void Write(WireWriter& w, std::int64_t v) { w.I64(v); }
  static bool Read(WireReader& r, std::int64_t& v) { return r.I64(v); }
  static bool Equal(std::int64_t a, std::int64_t b) { return a == b; }
  static std::string Tag() { return "i64"; }
};
template <>
struct WireCodec<std::uint64_t> {
  static void Write(WireWriter& w, std::uint64_t v) { w.U64(v); }
  static bool Read(WireReader& r, std::uint64_t& v) { return r.U64(v); }
  static bool Equal(std::uint64_t a, std::uint64_t b) { return a == b; }
  static std::string Tag() { return "u64"; }
};
template <>
struct WireCodec<float> {
  static void Write(WireWriter& w, float v) { w.F32(v); }
  static bool Read(WireReader& r, float& v) { return r.F32(v); }
  static bool Equal(float a, float b) { return detail::BitEqual(a, b); }
  static std::string Tag() { return "f32"; }
};
template <>
struct WireCodec<double> {
  static void Write(WireWriter& w, double v) { w.F64(v); }
  static bool Read(WireReader& r, double& v) { return r.F64(v); }
  static bool Equal(double a, double b) { return detail::BitEqual(a, b); }
  static std::string Tag() { return "f64"; }
};

namespace detail {
// Shared body of the vector codecs: N floats taken through V's operator[], in index order. The
// codecs derived from it add just their Tag.
template <class V, int N>
struct FloatTuple {
  static void Write(WireWriter& w, const V& v) {
    for (int i = 0; i < N; ++i) w.F32(v[i]);
  }
  static bool Read(WireReader& r, V& v) {
    // Decoded aside, so a message that ends after the first component leaves `v` whole.
    V t{};
    for (int i = 0; i < N; ++i) {
      if (!r.F32(t[i])) return false;
    }
    v = t;
    return true;
  }
  static bool Equal(const V& a, const V& b) {
    for (int i = 0; i < N; ++i) {
      if (!BitEqual(a[i], b[i])) return false;
    }
    return true;
  }
};
}  // namespace detail

template <>
struct WireCodec<glm::vec2> : detail::FloatTuple<glm::vec2, 2> {
  static std::string Tag() { return "v2"; }
};
template <>
struct WireCodec<glm::vec3> : detail::FloatTuple<glm::vec3, 3> {
  static std::string Tag() { return "v3"; }
};
template <>
struct WireCodec<glm::vec4> : detail::FloatTuple<glm::vec4, 4> {
  static std::string Tag() { return "v4"; }
};
// A rotation as x, y, z, w.
template <>
struct WireCodec<glm::quat> {
  static void Write(WireWriter& w, const glm::quat& q) {
    w.F32(q.x);
    w.F32(q.y);
    w.F32(q.z);
    w.F32(q.w);
  }
  static bool Read(WireReader& r, glm::quat& q) {
    float x = 0, y = 0, z = 0, s = 0;
    if (!r.F32(x) || !r.F32(y) || !r.F32(z) || !r.F32(s)) return false;
    // The glm constructor takes the scalar part first, while the wire carries it last.
    q = glm::quat(s, x, y, z);
    return true;
  }
  // Compares components, not rotations: q and -q turn a vector the same way but count as different
  // here.
  static bool Equal(const glm::quat& a, const glm::quat& b) {
    return detail::BitEqual(a.x, b.x) && detail::BitEqual(a.y, b.y) && detail::BitEqual(a.z, b.z) &&
           detail::BitEqual(a.w, b.w);
  }
  static std::string Tag() { return "q"; }
};

template <>
struct WireCodec<Text64> {
  static void Write(WireWriter& w, const Text64& t) { w.Text(t.View()); }
  static bool Read(WireReader& r, Text64& t) {
    std::string s;
    if (!r.Text(s, Text64::Capacity)) return false;
    Text64 v;
    // Fail() marks the reader itself as failed, so a refusal by TryAssign also shows in Ok() and
    // stops later reads.
    if (!v.TryAssign(s)) return r.Fail();
    t = v;
    return true;
  }
  static bool Equal(const Text64& a, const Text64& b) { return a == b; }
  static std::string Tag() { return "t64"; }
};

// UTF-8 text, at most Limits::MaxTextBytes.
template <>
struct WireCodec<std::string> {
  static void Write(WireWriter& w, const std::string& s) { w.Text(s); }
  static bool Read(WireReader& r, std::string& s) { return r.Text(s, Limits::MaxTextBytes); }
  static bool Equal(const std::string& a, const std::string& b) { return a == b; }
  static std::string Tag() { return "s8"; }
};

// Text of two-byte characters: a count, then each character as two little-endian bytes.
template <>
struct WireCodec<std::u16string> {
  static void Write(WireWriter& w, const std::u16string& s) {
    // The count is in characters, not bytes: a three-character text writes 3 and then six bytes.
    w.VarU32(static_cast<std::uint32_t>(s.size()));
    // Low byte first: 0x20AC goes out as AC, then 20.
    for (char16_t c : s) {
      w.U8(static_cast<std::uint8_t>(c & 0xFF));
      w.U8(static_cast<std::uint8_t>(c >> 8));
    }
  }
  static bool Read(WireReader& r, std::u16string& s) {
    std::uint32_t n = 0;
    // The byte cap is halved because a character takes two bytes. The last argument makes Count
    // compare twice the count with the bytes left, so a count of 10 with 12 bytes remaining is
    // refused before reserve allocates.
    if (!r.Count(n, Limits::MaxTextBytes / 2, 2)) return false;
    std::u16string t;
    t.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint8_t lo = 0, hi = 0;
      if (!r.U8(lo) || !r.U8(hi)) return false;
      t.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    s = std::move(t);
    return true;
  }
  static bool Equal(const std::u16string& a, const std::u16string& b) { return a == b; }
  static std::string Tag() { return "s16"; }
};

// An array of one-byte values, at most Limits::MaxBytesArray.
template <>
struct WireCodec<std::vector<std::uint8_t>> {
  static void Write(WireWriter& w, const std::vector<std::uint8_t>& v) { w.CountedBytes(v); }
  static bool Read(WireReader& r, std::vector<std::uint8_t>& v) { return r.CountedBytes(v, Limits::MaxBytesArray); }
  static bool Equal(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) { return a == b; }
  static std::string Tag() { return "a8"; }
};

// A flag, then the value only when present (an optional array of spell ids).
template <class T>
struct WireCodec<std::optional<T>> {
  // An absent value costs one byte, and Read then resets the output instead of leaving an older
  // value in it.
  static void Write(WireWriter& w, const std::optional<T>& v) {
    w.Bool(v.has_value());
    if (v) WireCodec<T>::Write(w, *v);
  }
  static bool Read(WireReader& r, std::optional<T>& v) {
    bool present = false;
    if (!r.Bool(present)) return false;
    if (!present) {
      v.reset();
      return true;
    }
    T t{};
    if (!WireCodec<T>::Read(r, t)) return false;
    v = std::move(t);
    return true;
  }
  static bool Equal(const std::optional<T>& a, const std::optional<T>& b) {
    // Two absent values are equal. The flags are compared first, so when `a` holds a value `b`
    // does too and both can be dereferenced.
    return a.has_value() == b.has_value() && (!a || WireCodec<T>::Equal(*a, *b));
  }
  static std::string Tag() { return "?" + WireCodec<T>::Tag(); }
};

// One-byte enumerations travel as a single byte and wider ones as a 32-bit varint, zigzag when the
// underlying type is signed. An enumeration over std::uint8_t therefore has the tag "eu8", and
// changing its underlying type can change both the tag and the wire form.
template <class E>
struct WireCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  using U = std::underlying_type_t<E>;
  using Wire = std::conditional_t<sizeof(U) == 1, std::conditional_t<std::is_signed_v<U>, std::int8_t, std::uint8_t>,
                                  std::conditional_t<std::is_signed_v<U>, std::int32_t, std::uint32_t>>;
  static void Write(WireWriter& w, E v) { WireCodec<Wire>::Write(w, static_cast<Wire>(v)); }
  static bool Read(WireReader& r, E& v) {
    Wire x{};
    if (!WireCodec<Wire>::Read(r, x)) return false;
    // The number is not checked against the named enumerators, so code that switches on a received
    // value needs a default case.
    v = static_cast<E>(x);
    return true;
  }
  static bool Equal(E a, E b) { return a == b; }
  static std::string Tag() { return "e" + WireCodec<Wire>::Tag(); }
};

// Types with a NetworkSerialize(serializer) member template: their fields as fixed
// little-endian values (32-bit integers 4 bytes, flags one byte 0 or 1, floating values finite).
namespace detail {
// Takes values by non-const reference because the same NetworkSerialize template also runs with
// FixedReader, which assigns to them. Integers here have a fixed width, unlike the varints of the
// plain integer codecs.
struct FixedWriter {
  WireWriter& w;
  void SerializeValue(std::int32_t& v) { w.U32(static_cast<std::uint32_t>(v)); }
  void SerializeValue(std::uint32_t& v) { w.U32(v); }
  void SerializeValue(std::uint8_t& v) { w.U8(v); }
  void SerializeValue(bool& v) { w.Bool(v); }
  void SerializeValue(float& v) { w.F32(v); }
  void SerializeValue(double& v) { w.F64(v); }
};
// These calls return nothing, so a failure is kept in the reader: the remaining fields are still
// visited, their reads fail as well, and WireCodec::Read tests Ok() at the end. Floating values
// must be finite here, whereas the plain float and double codecs accept any bit pattern.
struct FixedReader {
  WireReader& r;
  void SerializeValue(std::int32_t& v) {
    std::uint32_t u = 0;
    if (r.U32(u)) v = static_cast<std::int32_t>(u);
  }
  void SerializeValue(std::uint32_t& v) { r.U32(v); }
  void SerializeValue(std::uint8_t& v) { r.U8(v); }
  void SerializeValue(bool& v) { r.Bool(v); }
  void SerializeValue(float& v) { r.FiniteF32(v); }
  void SerializeValue(double& v) { r.FiniteF64(v); }
};
// Records the kind and order of the fields instead of their values. A type that serializes an
// int32, a float and a bool gets "{ifb}" once Tag adds the closing brace, so swapping two fields
// of different kinds changes the tag.
struct FixedTagger {
  std::string tag = "{";
  void SerializeValue(std::int32_t&) { tag += "i"; }
  void SerializeValue(std::uint32_t&) { tag += "u"; }
  void SerializeValue(std::uint8_t&) { tag += "c"; }
  void SerializeValue(bool&) { tag += "b"; }
  void SerializeValue(float&) { tag += "f"; }
  void SerializeValue(double&) { tag += "d"; }
};
// Tests the member with FixedWriter alone, but the codec also calls it with FixedReader and
// FixedTagger, so it must accept all three.
template <class T>
concept SelfSerializing = requires(T& t, FixedWriter& w) { t.NetworkSerialize(w); };
}  // namespace detail

template <class T>
  requires detail::SelfSerializing<T>
struct WireCodec<T> {
  static void Write(WireWriter& w, const T& v) {
    // A copy is needed because `v` is const and NetworkSerialize is handed fields it could modify.
    T copy = v;
    detail::FixedWriter fw{w};
    copy.NetworkSerialize(fw);
  }
  static bool Read(WireReader& r, T& v) {
    T t{};
    detail::FixedReader fr{r};
    t.NetworkSerialize(fr);
    if (!r.Ok()) return false;
    v = t;
    return true;
  }
  // Equality is that of the encoded bytes: a member that NetworkSerialize skips does not count as
  // a change, and floating values compare by their bits.
  static bool Equal(const T& a, const T& b) {
    WireWriter wa, wb;
    Write(wa, a);
    Write(wb, b);
    return wa.Data() == wb.Data();
  }
  static std::string Tag() {
    // The tag comes from a default-constructed value, so a field serialized under a condition
    // appears only if the default value meets it.
    T t{};
    detail::FixedTagger tagger;
    t.NetworkSerialize(tagger);
    return tagger.tag + "}";
  }
};

}  // namespace netcode
