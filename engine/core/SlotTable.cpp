#include "engine/core/SlotTable.h"

#include <utility>

namespace engine {
namespace {
constexpr unsigned InitialBits = 5;  // 32 buckets: a whole game uses a few dozen stores
}  // namespace

SlotTable::SlotTable() : buckets_(std::size_t{1} << InitialBits), mask_(buckets_.size() - 1), shift_(64 - InitialBits) {}

SlotTable::~SlotTable() { Clear(); }

SlotTable::Store& SlotTable::Add(Key key, std::unique_ptr<Store> store) {
  Store& added = *store;
  if ((owned_.size() + 1) * 2 > buckets_.size()) Grow();
  keys_.push_back(key);
  owned_.push_back(std::move(store));
  Place(key, &added);
  return added;
}

void SlotTable::Clear() {
  while (!owned_.empty()) {
    // Out of the table first: the store's destructor finds only stores that still live.
    std::unique_ptr<Store> going = std::move(owned_.back());
    const Key key = keys_.back();
    owned_.pop_back();
    keys_.pop_back();
    Remove(key);
    going.reset();
  }
}

void SlotTable::Grow() {
  std::vector<Bucket> old = std::move(buckets_);
  buckets_.assign(old.size() * 2, Bucket{});
  mask_ = buckets_.size() - 1;
  --shift_;
  for (const Bucket& b : old) {
    if (b.key) Place(b.key, b.store);
  }
}

void SlotTable::Place(Key key, Store* store) {
  std::size_t i = IndexOf(key);
  while (buckets_[i].key != nullptr) i = (i + 1) & mask_;
  buckets_[i] = Bucket{key, store};
}

void SlotTable::Remove(Key key) {
  std::size_t hole = IndexOf(key);
  while (buckets_[hole].key != key) {
    if (buckets_[hole].key == nullptr) return;
    hole = (hole + 1) & mask_;
  }
  // Shift later members of the run back so that no lookup stops early at the hole.
  for (std::size_t j = (hole + 1) & mask_; buckets_[j].key != nullptr; j = (j + 1) & mask_) {
    const std::size_t home = IndexOf(buckets_[j].key);
    const bool staysPut = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (staysPut) continue;
    buckets_[hole] = buckets_[j];
    hole = j;
  }
  buckets_[hole] = Bucket{};
}

}  // namespace engine
