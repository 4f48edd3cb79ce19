#pragma once
// The authority's projectile ledger: live projectile records by id, and the generation of the
// ledger. Every clear starts a new generation; since projectile ids restart at 1 after a clear,
// a projectile that carries its generation can tell a newer projectile with its own id from
// itself, so a late release never touches it.
#include <cstdint>
#include <unordered_map>

#include "game/contracts/GameplayRecords.h"

namespace game {

class ProjectileLedger {
 public:
  using Map = std::unordered_map<std::int64_t, ProjectileSpawnResult>;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;

  std::uint64_t Generation() const { return generation_; }

  void clear() {
    entries_.clear();
    ++generation_;
  }
  iterator find(std::int64_t id) { return entries_.find(id); }
  const_iterator find(std::int64_t id) const { return entries_.find(id); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::size_t count(std::int64_t id) const { return entries_.count(id); }
  ProjectileSpawnResult& operator[](std::int64_t id) { return entries_[id]; }
  std::size_t erase(std::int64_t id) { return entries_.erase(id); }
  iterator erase(const_iterator it) { return entries_.erase(it); }

 private:
  Map entries_;
  std::uint64_t generation_ = 1;
};

}  // namespace game
