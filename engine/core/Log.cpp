/*
 * Routes a log line to the current world's log, or straight to stderr when there is no world. The
 * static helpers all pass through WriteCurrent; Log::Write then echoes the line and raises
 * MessageReceived, muted or not.
 */
#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/Entity.h"
#include "engine/core/LogText.h"
#include "engine/core/World.h"

namespace engine {
namespace {

const char* Prefix(LogType type) {
  switch (type) {
    case LogType::Warning: return "warning: ";
    case LogType::Error: return "error: ";
    default: return "";
  }
}

// A component is traced by its owner's name; a null context matches neither cast and gives an
// empty trace.
std::string TraceOf(const Object* context) {
  // Names may come from other players.
  if (auto* go = dynamic_cast<const Entity*>(context)) return EscapeLogText(go->Name());
  if (auto* c = dynamic_cast<const Component*>(context)) return EscapeLogText(c->Owner().Name());
  return {};
}

void WriteCurrent(LogType type, std::string_view text, const Object* context) {
  if (World* world = World::CurrentOrNull()) {
    world->GetLog().Write(type, text, context);
  } else {
    // A string_view need not end in a null character, so its length is passed along.
    std::fprintf(stderr, "%s%.*s\n", Prefix(type), static_cast<int>(text.size()), text.data());
  }
}

}  // namespace

void Log::Write(LogType type, std::string_view text, const Object* context) {
  // Handlers take a std::string, and the copy also gives fprintf its terminator.
  const std::string line(text);
  if (echo_) std::fprintf(stderr, "%s%s\n", Prefix(type), line.c_str());
  MessageReceived.Invoke(line, TraceOf(context), type);
}

void Log::Info(std::string_view text, const Object* context) { WriteCurrent(LogType::Info, text, context); }
void Log::Warning(std::string_view text, const Object* context) { WriteCurrent(LogType::Warning, text, context); }
void Log::Error(std::string_view text, const Object* context) { WriteCurrent(LogType::Error, text, context); }

}  // namespace engine
