#pragma once
// The engine log. Each world has one; lines go to stderr (unless muted) and to MessageReceived.
// The static helpers write to the current world's log, or only to stderr outside any world.
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace engine {

class Object;

enum class LogType { Info = 0, Warning = 1, Error = 2 };

class Log {
 public:
  // (text, trace, type): trace names the context object when one was given, else empty.
  Event<const std::string&, const std::string&, LogType> MessageReceived;

  void Write(LogType type, std::string_view text, const Object* context = nullptr);
  // Echo to stderr; on by default, tests may turn it off.
  void SetEcho(bool echo) { echo_ = echo; }
  bool Echo() const { return echo_; }

  static void Info(std::string_view text, const Object* context = nullptr);
  static void Warning(std::string_view text, const Object* context = nullptr);
  static void Error(std::string_view text, const Object* context = nullptr);

 private:
  bool echo_ = true;
};

}  // namespace engine
