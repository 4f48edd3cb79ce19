#pragma once
// Marks which request of the session controller is the current one: a step that resumes after
// a wait compares its id with IsCurrent before it touches anything. Generation 0 is never current.
#include <cstdint>

namespace game {

class OnlineOperationToken {
 public:
  std::int32_t Generation() const { return generation_; }
  std::int32_t Begin() { return ++generation_; }
  bool IsCurrent(std::int32_t generation) const { return generation != 0 && generation == generation_; }
  void Cancel() { ++generation_; }

 private:
  std::int32_t generation_ = 0;
};

}  // namespace game
