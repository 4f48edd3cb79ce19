/*
 * Hands closures from posting threads to the draining one through a core shared by queue and
 * posters. The mutex guards the pending list and the closed flag, and work runs and is destroyed
 * outside it, so a closure may post again. batch_ has no lock, so one thread at a time may drain.
 */
#include "engine/core/MainThreadQueue.h"

#include <exception>

namespace engine {

bool MainThreadPoster::Post(std::function<void()> work) const {
  if (!core_ || !work) return false;
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->closed) {
      core_->pending.push_back(std::move(work));
      return true;
    }
  }
  // Destroyed here, outside the lock: its captures may post or lock again.
  work = nullptr;
  return false;
}

MainThreadQueue::MainThreadQueue() : core_(std::make_shared<detail::MainThreadQueueCore>()) {}

MainThreadQueue::~MainThreadQueue() {
  // Declared before the lock, so the dropped work is destroyed after unlocking; a capture that
  // posts then finds the queue closed.
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(core_->mutex);
    core_->closed = true;
    dropped.swap(core_->pending);
  }
}

std::size_t MainThreadQueue::Drain(std::size_t limit, const std::function<void(std::exception_ptr)>& onError) {
  std::size_t ran = 0;
  while (ran < limit) {
    batch_.clear();
    {
      std::lock_guard lock(core_->mutex);
      if (core_->pending.empty()) break;
      // With limit 5 and three items, one of which posts another, the passes take 3 and 1, and 4
      // is returned.
      const std::size_t take = std::min(limit - ran, core_->pending.size());
      for (std::size_t i = 0; i < take; ++i) batch_.push_back(std::move(core_->pending[i]));
      core_->pending.erase(core_->pending.begin(), core_->pending.begin() + static_cast<std::ptrdiff_t>(take));
    }
    for (auto& work : batch_) {
      ++ran;
      try {
        work();
      } catch (...) {
        if (onError) onError(std::current_exception());
      }
      // Frees this item's captures before the next item runs.
      work = nullptr;
    }
  }
  batch_.clear();
  return ran;
}

std::size_t MainThreadQueue::PendingCount() const {
  // Items a running Drain has already moved to batch_ are not counted.
  std::lock_guard lock(core_->mutex);
  return core_->pending.size();
}

}  // namespace engine
