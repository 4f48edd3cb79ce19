/*
 * Loads JSON documents from files under a root folder and keeps the parsed results in memory.
 * LoadJson answers from documents_ first, then checks the name, reads the file and parses it;
 * Register places a document there directly. Typed assets built from these documents sit in
 * typed_, so replacing a document must also drop the assets made from it.
 */
#include "engine/core/Resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"

namespace engine {
namespace fs = std::filesystem;

Resources::Resources(std::string root) : root_(std::move(root)) {}

bool Resources::IsSafeName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c == ' ' || c == '/';
    if (!ok) return false;
  }
  std::string_view rest = name;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    // Without a slash, find gives npos and substr takes all that is left, so the last part is
    // checked too. "a//b" fails on its empty middle part.
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return true;
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view name, std::string* error) {
  ++documentRequests_;
  if (auto it = documents_.find(name); it != documents_.end()) return it->second;
  auto fail = [&](std::string text) -> std::optional<nlohmann::json> {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  if (!IsSafeName(name)) return fail("refused resource name " + QuoteLogText(name));
  const fs::path file = fs::path(root_) / (std::string(name) + ".json");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("resource \"" + std::string(name) + "\" not found at " + file.string());
  std::stringstream buffer;
  buffer << in.rdbuf();
  try {
    nlohmann::json doc = nlohmann::json::parse(buffer.str());
    // Only a successful parse is cached; after a failure the next LoadJson call tries the file
    // again.
    documents_.emplace(std::string(name), doc);
    return doc;
  } catch (const nlohmann::json::parse_error& ex) {
    // The parser quotes the bytes it stopped at: they are the file's, so escape them, and a
    // long token is cut.
    constexpr std::size_t Longest = 300;
    std::string_view what = ex.what();
    const std::string shown = what.size() > Longest ? EscapeLogText(what.substr(0, Longest)) + "..." : EscapeLogText(what);
    return fail("resource \"" + std::string(name) + "\" is not valid JSON: " + shown);
  }
}

void Resources::Register(std::string name, nlohmann::json doc) {
  // Drops this name's assets of every type, remembered null ones included. This has to come before
  // name is moved from below.
  for (auto it = typed_.begin(); it != typed_.end();) {
    it = it->first.second == name ? typed_.erase(it) : std::next(it);
  }
  documents_[std::move(name)] = std::move(doc);
}

void Resources::ClearCache() {
  // Registered documents and adopted assets go as well; assets still held elsewhere live on
  // through their shared pointers.
  documents_.clear();
  typed_.clear();
}

void Resources::ReportFailure(std::string_view name, const std::string& error) {
  Log::Error("Could not load resource " + QuoteLogText(name) + ": " + error);
}

}  // namespace engine
