#pragma once
// The per-world stores of a World, found by a key that names their type (the address of the
// type's type_info: one per type in the program, so a lookup is a pointer hash and a compare,
// never a walk over the type's name). Stores are owned here and stay where they are while others
// are added; Clear destroys them newest first, so a store may use older ones while it goes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace engine {

class SlotTable {
 public:
  struct Store {
    virtual ~Store() = default;
  };
  using Key = const std::type_info*;

  template <class T>
  static Key KeyOf() {
    return &typeid(T);
  }

  SlotTable();
  ~SlotTable();
  SlotTable(const SlotTable&) = delete;
  SlotTable& operator=(const SlotTable&) = delete;

  // Null when no store has this key. Runs many times per frame: kept inline and branch-light.
  Store* Find(Key key) const {
    for (std::size_t i = IndexOf(key);; i = (i + 1) & mask_) {
      const Bucket& b = buckets_[i];
      if (b.key == key) return b.store;
      if (b.key == nullptr) return nullptr;
    }
  }
  // Takes `store` under `key` (which must be new) and returns it.
  Store& Add(Key key, std::unique_ptr<Store> store);
  // Destroys every store, newest first. A store created while they go is destroyed too.
  void Clear();
  std::size_t Size() const { return owned_.size(); }

 private:
  struct Bucket {
    Key key = nullptr;
    Store* store = nullptr;
  };
  std::size_t IndexOf(Key key) const {
    // Fibonacci hashing: type_info objects sit close together, the multiply spreads them.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
  }
  void Grow();
  void Place(Key key, Store* store);
  void Remove(Key key);

  std::vector<Bucket> buckets_;  // open addressing, a power of two, at most half full
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
  std::vector<Key> keys_;                     // creation order, parallel to owned_
  std::vector<std::unique_ptr<Store>> owned_;
};

}  // namespace engine
