#pragma once
// The reader side of `--control`: a thread reads lines from a file descriptor (standard input)
// and keeps them for the main thread, which takes them with Take() between frames. A line
// longer than MaxControlLineBytes is dropped whole (the reader skips to its end) and reported
// as an error line instead, so no later command is read out of the middle of it. End of input
// or a read error only stops reading. The destructor stops and joins the thread.
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace game {

struct ControlInboxLine {
  std::string text;
  bool tooLong = false;
};

class ControlInbox {
 public:
  explicit ControlInbox(int fd);
  ~ControlInbox();
  ControlInbox(const ControlInbox&) = delete;
  ControlInbox& operator=(const ControlInbox&) = delete;

  // The lines read since the last call, oldest first.
  std::deque<ControlInboxLine> Take();
  bool Ended() const { return ended_.load(); }

 private:
  void ReadLoop();
  void Push(ControlInboxLine line);

  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::mutex mutex_;
  std::deque<ControlInboxLine> lines_;
  std::thread reader_;
};

}  // namespace game
