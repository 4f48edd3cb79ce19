#pragma once
// The component types object templates may name, per world (World::Slot<ComponentRegistry>()).
// The engine keeps the registry; game code registers its own types with a field setter:
//
//   registry.Register<Spin>("Spin", [](Spin& spin, ComponentFields& fields) {
//     fields.Reader().Float("speed", spin.speed, 0.0f, 720.0f);
//     fields.Reference("pivot", [&spin](Entity& target) { spin.pivot = RefTo(&target); });
//   });
//
// A setter reads its fields through the JsonReader (so a field nobody read is refused) and
// asks for references to other objects of the same template by child path. The setter runs
// once on a scratch component when the template is checked, and once on every instance; a
// reference's assignment runs only on instances, after the whole hierarchy exists and before
// any component wakes.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/JsonReader.h"

namespace engine {

class ComponentFields {
 public:
  using Assign = std::function<void(Entity& target)>;
  // `validPath` answers whether a child path names an object of the template.
  ComponentFields(JsonReader& reader, std::function<bool(std::string_view)> validPath);

  JsonReader& Reader() { return reader_; }
  // A text field "@Child/Path" naming an object of the template ("@" alone is the template's
  // root). Absent: nothing happens. Not of that form, or naming no object: refused.
  void Reference(const char* key, Assign assign);
  // A list of such texts; `assign` runs once per entry, in list order. Absent: nothing happens.
  void ReferenceList(const char* key, Assign assign);

  struct Pending {
    std::string path;
    Assign assign;
  };
  std::vector<Pending>& PendingReferences() { return pending_; }

 private:
  JsonReader& reader_;
  std::function<bool(std::string_view)> validPath_;
  std::vector<Pending> pending_;
};

class ComponentRegistry {
 public:
  struct Entry {
    std::function<std::unique_ptr<Component>()> makeScratch;
    std::function<Component&(Entity&)> add;
    std::function<void(Component&, ComponentFields&)> setFields;
  };

  template <class T>
  void Register(std::string type, std::function<void(T&, ComponentFields&)> setFields) {
    Entry entry;
    entry.makeScratch = [] { return std::make_unique<T>(); };
    entry.add = [](Entity& object) -> Component& { return object.Add<T>(); };
    entry.setFields = [set = std::move(setFields)](Component& component, ComponentFields& fields) {
      if (set) set(static_cast<T&>(component), fields);
    };
    entries_[std::move(type)] = std::move(entry);
  }
  // A type without fields.
  template <class T>
  void Register(std::string type) {
    Register<T>(std::move(type), std::function<void(T&, ComponentFields&)>{});
  }

  const Entry* Find(std::string_view type) const;
  bool Has(std::string_view type) const { return Find(type) != nullptr; }

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
