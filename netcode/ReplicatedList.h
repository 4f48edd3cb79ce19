/*
 * Keeps the current values in items_ and a list being received in staged_. A change made here
 * passes CanWrite, edits items_ and ends in Touched, which marks the list dirty and raises
 * Changed. A received list goes through ReadStaged into staged_, then either CommitStaged swaps it
 * into items_ or DiscardStaged drops it. The accessors look at items_ alone, so decoding does not
 * disturb them.
 */
#pragma once
// A replicated list of values, declared as a member of a NetComponent. Only the host changes it;
// each tick with a change sends the whole list (lists are short: at most Limits::MaxListCount
// entries, more are refused). Changed fires after each change on the host and after each
// received change elsewhere.
#include <vector>

#include "engine/core/Event.h"
#include "netcode/ReplicatedBase.h"
#include "netcode/WireCodec.h"

namespace netcode {

template <class T>
class ReplicatedList final : public ReplicatedBase {
 public:
  using Codec = WireCodec<T>;
  explicit ReplicatedList(NetComponent* owner, ReadPermission read = ReadPermission::Everyone)
      : ReplicatedBase(owner, read) {}

  std::size_t Count() const { return items_.size(); }
  // Unchecked: `i` must be below Count().
  const T& operator[](std::size_t i) const { return items_[i]; }
  const std::vector<T>& Items() const { return items_; }
  bool Contains(const T& value) const {
    for (const T& t : items_) {
      if (Codec::Equal(t, value)) return true;
    }
    return false;
  }

  bool Add(const T& value) {
    // The cap is the one ReadStaged applies, so a list filled here is not too long for the
    // receiver.
    if (!CanWrite() || items_.size() >= Limits::MaxListCount) return false;
    items_.push_back(value);
    Touched();
    return true;
  }
  bool RemoveAt(std::size_t index) {
    if (!CanWrite() || index >= items_.size()) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    Touched();
    return true;
  }
  bool SetAt(std::size_t index, const T& value) {
    if (!CanWrite() || index >= items_.size()) return false;
    // Success without Touched: an equal value neither marks the list dirty nor raises Changed.
    if (Codec::Equal(items_[index], value)) return true;
    items_[index] = value;
    Touched();
    return true;
  }
  bool Clear() {
    if (!CanWrite()) return false;
    if (items_.empty()) return true;
    items_.clear();
    Touched();
    return true;
  }

  engine::Event<> Changed;

  // The `full` flag is ignored, since a spawn and a delta both carry the count and all items.
  void Write(WireWriter& writer, bool) const override {
    writer.VarU32(static_cast<std::uint32_t>(items_.size()));
    for (const T& t : items_) Codec::Write(writer, t);
  }
  bool ReadStaged(WireReader& reader, bool) override {
    std::uint32_t n = 0;
    if (!reader.Count(n, Limits::MaxListCount)) return false;
    staged_.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
      T t{};
      if (!Codec::Read(reader, t)) return false;
      staged_.push_back(std::move(t));
    }
    hasStaged_ = true;
    return true;
  }
  void CommitStaged(bool raiseEvents) override {
    if (!hasStaged_) return;
    hasStaged_ = false;
    // Lengths are compared first, which keeps staged_[i] in range in the loop.
    bool same = staged_.size() == items_.size();
    for (std::size_t i = 0; same && i < items_.size(); ++i) same = Codec::Equal(items_[i], staged_[i]);
    if (same) return;
    // Swapping avoids copying the elements.
    items_.swap(staged_);
    staged_.clear();
    if (raiseEvents) Changed.Invoke();
  }
  void DiscardStaged() override {
    hasStaged_ = false;
    staged_.clear();
  }
  std::string Tag() const override { return "[" + Codec::Tag() + "]"; }

 private:
  // Marks before raising, so a Changed handler already finds the list dirty.
  void Touched() {
    MarkDirty();
    Changed.Invoke();
  }
  std::vector<T> items_;
  std::vector<T> staged_;
  bool hasStaged_ = false;
};

}  // namespace netcode
