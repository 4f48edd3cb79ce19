#pragma once
// A replicated value, declared as a member of a NetComponent:
//   netcode::Replicated<std::int32_t> networkedPhase{this, 0};
// Only the host writes (a client's write of a spawned object is refused with a warning). A write
// equal to the current value sends nothing and raises nothing; otherwise Changed(previous,
// current) fires at once on the host and when the value arrives elsewhere. Several writes within
// one network tick send the last. An owner-only value reaches the owning client alone; every
// other client keeps the default.
#include <utility>

#include "engine/core/Event.h"
#include "netcode/ReplicatedBase.h"
#include "netcode/WireCodec.h"

namespace netcode {

template <class T>
class Replicated final : public ReplicatedBase {
 public:
  using Codec = WireCodec<T>;
  explicit Replicated(NetComponent* owner, T initial = T{}, ReadPermission read = ReadPermission::Everyone)
      : ReplicatedBase(owner, read), value_(initial), staged_(initial) {}

  const T& Value() const { return value_; }
  operator const T&() const { return value_; }

  // False when this peer may not write; true (and nothing sent) for an equal value.
  bool TrySet(const T& value) {
    if (!CanWrite()) return false;
    if (Codec::Equal(value_, value)) return true;
    T previous = std::exchange(value_, value);
    MarkDirty();
    Changed.Invoke(previous, value_);
    return true;
  }
  void Set(const T& value) { TrySet(value); }
  Replicated& operator=(const T& value) {
    TrySet(value);
    return *this;
  }

  engine::Event<const T&, const T&> Changed;

  void Write(WireWriter& writer, bool) const override { Codec::Write(writer, value_); }
  bool ReadStaged(WireReader& reader, bool) override {
    hasStaged_ = Codec::Read(reader, staged_);
    return hasStaged_;
  }
  void CommitStaged(bool raiseEvents) override {
    if (!hasStaged_) return;
    hasStaged_ = false;
    if (Codec::Equal(value_, staged_)) return;
    T previous = std::exchange(value_, staged_);
    if (raiseEvents) Changed.Invoke(previous, value_);
  }
  void DiscardStaged() override { hasStaged_ = false; }
  std::string Tag() const override { return Codec::Tag(); }

 private:
  T value_;
  T staged_;
  bool hasStaged_ = false;
};

}  // namespace netcode
