#pragma once
// The world's queue of work for its main thread. Any thread may post; the frame drains it (the
// world's TaskScheduler pumps it at the start of every frame). Worker threads hold a
// MainThreadPoster, which outlives the world safely: once the world is gone, a post is dropped
// (the work is destroyed on the posting thread, never run).
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

namespace detail {
struct MainThreadQueueCore {
  std::mutex mutex;
  std::vector<std::function<void()>> pending;
  bool closed = false;
};
}  // namespace detail

class MainThreadPoster {
 public:
  MainThreadPoster() = default;
  explicit MainThreadPoster(std::shared_ptr<detail::MainThreadQueueCore> core) : core_(std::move(core)) {}

  // Returns false (and drops the work) when the queue's world is gone or none was given.
  bool Post(std::function<void()> work) const;

 private:
  std::shared_ptr<detail::MainThreadQueueCore> core_;
};

class MainThreadQueue {
 public:
  MainThreadQueue();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  MainThreadPoster Poster() const { return MainThreadPoster(core_); }
  bool Post(std::function<void()> work) const { return Poster().Post(std::move(work)); }

  // Runs what was posted, including work posted while draining, up to `limit` items (so work
  // that keeps re-posting itself cannot hold the frame forever). Returns how many ran. An
  // exception from one item is passed to `onError` and the others still run.
  std::size_t Drain(std::size_t limit, const std::function<void(std::exception_ptr)>& onError);
  std::size_t PendingCount() const;

 private:
  std::shared_ptr<detail::MainThreadQueueCore> core_;
  std::vector<std::function<void()>> batch_;  // reused between drains
};

}  // namespace engine
