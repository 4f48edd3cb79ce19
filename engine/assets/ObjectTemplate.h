#pragma once
// Object templates: a named hierarchy of objects authored as JSON, checked once, cached per world
// and built into a scene as often as wanted (ObjectTemplates::BuildFromTemplate).
//
// The document is the root object; every object reads:
//   "name":       text; required on children, the root defaults to the last part of the
//                 resource name ("Duelist/OrvelleDuelistVisual" -> "OrvelleDuelistVisual")
//   "position":   [x, y, z] local position (default 0)
//   "rotation":   [x, y, z] local Euler angles in degrees, applied about z, then x, then y;
//                 or [x, y, z, w] a quaternion (normalised; not all zero)
//   "scale":      [x, y, z] or one number (default 1)
//   "active":     bool (default true)
//   "mesh":       "Sphere", "Cube", "Cylinder", "Capsule", "Cone" or "Quad": a MeshRenderer
//   "meshAsset":  mesh asset resource name (MeshAsset.h): a MeshRenderer drawing it
//   "material":   { "name": text, "shader": "Lit" | "Unlit", "baseColor": [r, g, b, a],
//                   "emission": [r, g, b, a] }  (colours 0..1; needs "mesh" or "meshAsset")
//   "components": [ { "type": registered type name, "fields": { ... } }, ... ]
//                 (ComponentRegistry.h; a field like "anchor": "@Staff/Head" names another
//                 object of the template by its path from the root, "@" the root itself; a
//                 list of such texts names several)
//   "children":   [ object, ... ]  (at most 64 levels deep)
// Any other key, a value of the wrong shape, an unknown type or a path naming no object
// refuses the whole template: one error naming the template, the object and the field, and
// nothing is built. Each object's material is shared by every instance of the template.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/MeshAsset.h"
#include "engine/render/PrimitiveMesh.h"

namespace engine {

class Entity;
class Resources;
class Scene;
class Transform;

class ObjectTemplate {
 public:
  struct ComponentSpec {
    std::string type;
    nlohmann::json fields;
    ComponentRegistry::Entry entry;
  };
  struct Node {
    std::string name;
    Vec3 position{0.0f};
    Quat rotation = IdentityRotation();
    Vec3 scale{1.0f};
    bool active = true;
    bool hasMesh = false;
    PrimitiveType mesh = PrimitiveType::Cube;
    std::shared_ptr<const MeshAsset> meshAsset;
    std::shared_ptr<Material> material;
    std::vector<ComponentSpec> components;
    std::vector<Node> children;
  };

  const std::string& Name() const { return name_; }
  const Node& Root() const { return root_; }

  // Null with `error` set when the document is bad; mesh assets load through `resources`.
  static std::shared_ptr<ObjectTemplate> FromJson(const nlohmann::json& doc, const std::string& name,
                                                  const ComponentRegistry& registry, Resources& resources,
                                                  std::string& error);

  // Builds the hierarchy under `parent` (a root when null) inside a scene build scope: every
  // field and reference is set before any of its components wakes.
  Entity& Build(Scene& scene, Transform* parent) const;

 private:
  std::string name_;
  Node root_;
};

// The per-world template cache (World::Slot<ObjectTemplates>()); component types come from the
// world's ComponentRegistry slot.
class ObjectTemplates {
 public:
  // The checked template, or null (the reason logged once as an error). Reads the current
  // world's resources and registry: call it inside that world's scope (BuildFromTemplate does).
  std::shared_ptr<const ObjectTemplate> Load(std::string_view name);
  // Drops every cached template (and remembered failures).
  void ClearCache() { cache_.clear(); }

 private:
  std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> cache_;
};

// Builds template `name` into `scene` under `parent` (a root when null); null when the template
// is missing or broken (logged once per world).
Entity* BuildFromTemplate(Scene& scene, std::string_view name, Transform* parent = nullptr);

// Euler degrees applied about z, then x, then y (the order templates use).
Quat EulerDegreesToRotation(const Vec3& degrees);

}  // namespace engine
