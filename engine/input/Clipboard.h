#pragma once
// The system clipboard of one world (a world slot: Clipboard::Current()). The platform installs
// the system's clipboard as the backend; without one (headless, tests) the text is kept in
// memory, so copy and paste still work inside the game.
#include <functional>
#include <string>

namespace engine {

class Clipboard {
 public:
  static Clipboard& Current();

  std::string GetText() const;
  void SetText(const std::string& text);

  // Both functions, or neither (empty functions go back to memory).
  void SetBackend(std::function<std::string()> read, std::function<void(const std::string&)> write);
  bool HasBackend() const { return static_cast<bool>(read_) && static_cast<bool>(write_); }

 private:
  std::string memory_;
  std::function<std::string()> read_;
  std::function<void(const std::string&)> write_;
};

}  // namespace engine
