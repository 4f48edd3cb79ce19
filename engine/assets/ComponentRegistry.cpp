/*
 * Checks the child references in a template component's fields and queues them with their
 * assignments for later, and looks up registered component types by name.
 */
#include "engine/assets/ComponentRegistry.h"

#include <utility>

namespace engine {

// The reader is held by reference and must outlive this object.
ComponentFields::ComponentFields(JsonReader& reader, std::function<bool(std::string_view)> validPath)
    : reader_(reader), validPath_(std::move(validPath)) {}

void ComponentFields::Reference(const char* key, Assign assign) {
  if (!reader_.Ok() || !reader_.Has(key)) return;
  std::string text;
  reader_.Text(key, text);
  if (!reader_.Ok()) return;
  if (text.empty() || text.front() != '@') {
    reader_.FailField(key, "must name a child as \"@Path/To/Child\", not " + JsonReader::Quote(text));
    return;
  }
  // "@Body/Arm" becomes "Body/Arm", and "@" alone an empty path, which the validator must accept
  // too. Without a validator every path is refused.
  std::string path = text.substr(1);
  if (!validPath_ || !validPath_(path)) {
    reader_.FailField(key, "names no child " + JsonReader::Quote(path) + " of this template");
    return;
  }
  pending_.push_back({std::move(path), std::move(assign)});
}

void ComponentFields::ReferenceList(const char* key, Assign assign) {
  if (!reader_.Ok() || !reader_.Has(key)) return;
  const nlohmann::json* list = reader_.List(key, "a list of \"@Path/To/Child\" texts");
  if (!list) return;
  // Paths are gathered first, so one bad entry leaves nothing from the list queued.
  std::vector<std::string> paths;
  for (const nlohmann::json& entry : *list) {
    const std::string* text = entry.is_string() ? entry.get_ptr<const std::string*>() : nullptr;
    if (!text || text->empty() || text->front() != '@') {
      reader_.FailField(key, "must list children as \"@Path/To/Child\", not " + JsonReader::Shown(entry));
      return;
    }
    std::string path = text->substr(1);
    if (!validPath_ || !validPath_(path)) {
      reader_.FailField(key, "names no child " + JsonReader::Quote(path) + " of this template");
      return;
    }
    paths.push_back(std::move(path));
  }
  // The assignment is copied for each path, since several entries share it.
  for (std::string& path : paths) pending_.push_back({std::move(path), assign});
}

// The map's transparent comparison finds a string_view without building a string. The pointer
// survives later registrations, though registering the same type again replaces what it points to.
const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view type) const {
  auto it = entries_.find(type);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace engine
