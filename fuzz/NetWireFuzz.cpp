// The value decoders on their own: varints, texts, byte arrays, fixed-form structs and the
// transform's compact pose. Whatever decodes encodes back to what decodes to the same value.
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "netcode/NetworkTransform.h"
#include "netcode/WireCodec.h"

namespace {

// Three fields of different kinds, passed through one NetworkSerialize so that reading and writing
// share the same field order.
struct Fixed {
  std::int32_t a = 0;
  bool b = false;
  double c = 0;
  template <class S>
  void NetworkSerialize(S& s) {
    s.SerializeValue(a);
    s.SerializeValue(b);
    s.SerializeValue(c);
  }
};

// The first read may stop before the end of the input, so bytes left over are ignored there. The
// second read must use up exactly what Write produced. Values are compared and not bytes, which
// leaves room for an input that is not in the writer's own form.
template <class T>
void RoundTrip(std::span<const std::uint8_t> bytes, const char* name) {
  netcode::WireReader r(bytes);
  T value{};
  if (!netcode::WireCodec<T>::Read(r, value)) return;
  netcode::WireWriter w;
  netcode::WireCodec<T>::Write(w, value);
  netcode::WireReader again(w.Data());
  T second{};
  fuzz::Check(netcode::WireCodec<T>::Read(again, second) && again.AtEnd(), "a decoded value decodes again", name);
  fuzz::Check(netcode::WireCodec<T>::Equal(value, second), "and equals itself", name);
}

}  // namespace

// Each decoder gets its own reader from the first byte, so one input exercises all of them and a
// refusal by one does not stop the rest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  RoundTrip<std::uint32_t>(bytes, "u32");
  RoundTrip<std::int32_t>(bytes, "i32");
  RoundTrip<netcode::Text64>(bytes, "text64");
  RoundTrip<std::string>(bytes, "text");
  RoundTrip<std::u16string>(bytes, "text16");
  RoundTrip<std::vector<std::uint8_t>>(bytes, "bytes");
  RoundTrip<Fixed>(bytes, "fixed");
  RoundTrip<glm::quat>(bytes, "rotation");
  {
    netcode::WireReader r(bytes);
    std::uint32_t count = 0;
    if (r.Count(count, 1u << 20)) fuzz::Check(count <= r.Remaining(), "a count never exceeds the bytes left");
  }
  {
    netcode::WireReader r(bytes);
    std::uint32_t packed = 0;
    if (r.U32(packed)) {
      const engine::Quat q = netcode::QuantisedPose::UnpackRotation(packed);
      fuzz::Check(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w),
                  "every packed rotation unpacks finite");
      // The tolerance allows for float rounding: a length of 0.9995 passes, 0.998 does not.
      fuzz::Check(std::fabs(glm::length(glm::vec4(q.x, q.y, q.z, q.w)) - 1.0f) < 1e-3f, "and of unit length");
    }
  }
  return 0;
}
