/*
 * Cuts a byte stream into lines on a background thread and passes them on through a queue. The
 * unfinished line lives in ReadLoop's locals, so the mutex is held only for the moment of a Push
 * or a Take.
 */
#include "game/app/ControlInbox.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "game/app/ControlLine.h"

namespace game {

namespace {
// How often the reader looks at the stop flag while no input comes.
constexpr int PollMilliseconds = 50;
}  // namespace

// The thread starts here and uses the other members at once, which works because reader_ is
// declared last.
ControlInbox::ControlInbox(int fd) : fd_(fd), reader_([this] { ReadLoop(); }) {}

ControlInbox::~ControlInbox() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

std::deque<ControlInboxLine> ControlInbox::Take() {
  std::lock_guard lock(mutex_);
  std::deque<ControlInboxLine> out;
  out.swap(lines_);
  return out;
}

void ControlInbox::Push(ControlInboxLine line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

void ControlInbox::ReadLoop() {
  std::string pending;
  bool skipping = false;  // inside a line already reported as too long
  char buffer[512];
  while (!stop_) {
    pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&p, 1, PollMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    // Poll has reported the descriptor ready, so the loop can get back to the stop flag. A result
    // of 0 is end of input.
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        if (!skipping) Push({.text = std::move(pending), .tooLong = false});
        pending.clear();
        skipping = false;
        continue;
      }
      if (skipping) continue;
      pending += c;
      // A line of exactly MaxControlLineBytes still passes; the next byte turns it into an error
      // line, queued in its place among the others.
      if (pending.size() > MaxControlLineBytes) {
        Push({.text = {}, .tooLong = true});
        pending.clear();
        skipping = true;
      }
    }
  }
  // Input may end without a newline, and that last line still counts.
  if (!pending.empty() && !skipping) Push({.text = std::move(pending), .tooLong = false});
  // Set after the last Push, so a caller that sees Ended() and then calls Take() misses nothing.
  ended_ = true;
}

}  // namespace game
