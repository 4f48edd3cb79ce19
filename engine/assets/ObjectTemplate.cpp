/*
 * Turns a JSON document into a checked tree of nodes, and that tree into entities as often as
 * asked. Loading walks the document twice: ReadNode fills in names, transforms, meshes and
 * materials, then ReadComponents tries each component's fields on a scratch instance, when the
 * paths they may refer to are known. Building walks the finished tree depth first and puts object
 * references aside until the whole hierarchy exists. Load keeps its results in a cache, refusals
 * included, so a name is read again only after the cache is cleared.
 */
#include "engine/assets/ObjectTemplate.h"

#include <cmath>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

// Compares against the name of each enumerator, which needs the enum to run without gaps from 0 to
// PrimitiveTypeCount - 1. `out` is untouched when nothing matches.
bool ParsePrimitive(std::string_view text, PrimitiveType& out) {
  for (int i = 0; i < PrimitiveTypeCount; ++i) {
    const auto type = static_cast<PrimitiveType>(i);
    if (text == PrimitiveName(type)) {
      out = type;
      return true;
    }
  }
  return false;
}

// Deeper nesting than any model needs is refused before it can exhaust the stack.
constexpr int MaxDepth = 64;

// False means either absent or malformed; the reader's state tells which. `out` is written only on
// success, so an absent key leaves the node's default in place.
bool ReadVec3(JsonReader& reader, const char* key, Vec3& out) {
  std::vector<float> values;
  reader.FloatList(key, values);
  // An absent key has to leave here, or its empty list would be reported below as a vector of the
  // wrong length.
  if (!reader.Ok() || !reader.Has(key)) return false;
  if (values.size() != 3) {
    reader.FailField(key, "must be [x, y, z]");
    return false;
  }
  out = Vec3(values[0], values[1], values[2]);
  return true;
}

// State shared by the two passes over one document. It holds references to the registry and
// resources, so it must not outlive the FromJson call that makes it. ReadNode has to succeed on
// the whole tree before ReadComponents starts.
struct Parser {
  const ComponentRegistry& registry;
  Resources& resources;
  std::string templateName;

  std::string Context(const std::string& path) const {
    return "Object template " + JsonReader::Quote(templateName) + " object " + JsonReader::Quote(path);
  }

  // Relies on node.hasMesh, so it must run after ReadMesh.
  void ReadMaterial(JsonReader& reader, ObjectTemplate::Node& node) {
    const nlohmann::json* raw = reader.Raw("material");
    if (!raw) return;
    if (!raw->is_object()) {
      reader.FailField("material", "must be an object");
      return;
    }
    if (!node.hasMesh) {
      reader.FailField("material", "needs a \"mesh\" or \"meshAsset\" to colour");
      return;
    }
    JsonReader m = reader.Nested(*raw, "material");
    // Starting values for keys the document leaves out: the object's own name, lit, opaque white,
    // no glow.
    std::string name = node.name, shader = "Lit";
    glm::vec4 base(1.0f), emission(0.0f, 0.0f, 0.0f, 1.0f);
    m.Text("name", name);
    m.Text("shader", shader);
    m.Color("baseColor", base);
    m.Color("emission", emission);
    if (m.Ok() && shader != "Lit" && shader != "Unlit") {
      m.FailField("shader", "has the unknown value " + JsonReader::Quote(shader) + " (Lit or Unlit)");
    }
    // The node gets its material only once the nested reader's result is accepted, so a refused
    // one leaves node.material null.
    if (!reader.Adopt(m)) return;
    auto material = std::make_shared<Material>(name, shader == "Unlit" ? MaterialShader::Unlit : MaterialShader::Lit);
    material->SetColor("_BaseColor", Color{base.x, base.y, base.z, base.w});
    // Alpha alone does not count as emission: [0, 0, 0, 1] leaves _EmissionColor unset.
    if (emission.x > 0.0f || emission.y > 0.0f || emission.z > 0.0f) {
      material->SetColor("_EmissionColor", Color{emission.x, emission.y, emission.z, emission.w});
    }
    node.material = std::move(material);
  }

  // Either key sets hasMesh, which ReadMaterial and BuildNode go by. With "meshAsset" alone,
  // node.mesh keeps its Cube default and BuildNode hands both to the renderer.
  void ReadMesh(JsonReader& reader, ObjectTemplate::Node& node) {
    std::string primitive, asset;
    reader.Text("mesh", primitive);
    reader.Text("meshAsset", asset);
    if (!reader.Ok()) return;
    if (!primitive.empty() && !asset.empty()) {
      reader.FailField("meshAsset", "cannot be given with \"mesh\"");
      return;
    }
    if (!primitive.empty()) {
      if (!ParsePrimitive(primitive, node.mesh)) {
        reader.FailField("mesh", "has the unknown value " + JsonReader::Quote(primitive));
        return;
      }
      node.hasMesh = true;
    }
    if (!asset.empty()) {
      std::string why;
      auto doc = resources.LoadJson(asset, &why);
      if (doc) node.meshAsset = MeshAsset::FromJson(*doc, "mesh asset " + JsonReader::Quote(asset), why);
      // Catches both failures at once: the JSON did not load, or it loaded and was not a valid
      // mesh asset. `why` carries the reason from whichever step failed.
      if (!node.meshAsset) {
        reader.FailField("meshAsset", "names a mesh asset that did not load (" + why + ")");
        return;
      }
      node.hasMesh = true;
    }
  }

  void ReadTransform(JsonReader& reader, const nlohmann::json& doc, ObjectTemplate::Node& node) {
    ReadVec3(reader, "position", node.position);
    std::vector<float> rotation;
    reader.FloatList("rotation", rotation);
    if (reader.Ok() && reader.Has("rotation")) {
      if (rotation.size() == 3) {
        node.rotation = EulerDegreesToRotation(Vec3(rotation[0], rotation[1], rotation[2]));
      } else if (rotation.size() == 4) {
        // The constructor takes w first while the document puts it last: [0, 0, 0, 1] becomes
        // Quat(1, 0, 0, 0), the identity.
        const Quat q(rotation[3], rotation[0], rotation[1], rotation[2]);
        const float length = glm::length(q);
        // Dividing by a length near zero would give a meaningless rotation, and squaring huge
        // components can overflow to infinity, so both are refused. Other lengths are scaled to 1:
        // [0, 0, 0, 2] ends as the identity.
        if (!std::isfinite(length) || length < 1e-6f) {
          reader.FailField("rotation", "must not be an all-zero quaternion");
        } else {
          node.rotation = q / length;
        }
      } else {
        reader.FailField("rotation", "must be Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
      }
    }
    // Looks at the raw value first because the key has two shapes: 2 becomes (2, 2, 2), while a
    // list, a wrong shape or an absent key goes to ReadVec3.
    if (reader.Ok() && doc.contains("scale") && doc["scale"].is_number()) {
      float uniform = 1.0f;
      reader.Float("scale", uniform);
      node.scale = Vec3(uniform);
    } else {
      ReadVec3(reader, "scale", node.scale);
    }
    reader.Bool("active", node.active);
  }

  // Reads the object and its children; components are checked afterwards, once every path exists.
  bool ReadNode(const nlohmann::json& doc, const std::string& path, bool isRoot, ObjectTemplate::Node& node,
                std::string& error, int depth = 0) {
    // The root has depth 0, so objects 64 levels below it are accepted and the 65th is refused.
    if (depth > MaxDepth) {
      error = Context(path) + ": field \"children\" nests deeper than " + std::to_string(MaxDepth) + " levels";
      return false;
    }
    if (!doc.is_object()) {
      error = Context(path) + ": must be an object";
      return false;
    }
    JsonReader reader(doc, Context(path));
    if (isRoot) {
      reader.Text("name", node.name);
    } else {
      reader.RequiredText("name", node.name);
      // '/' separates the parts of a reference path, so a name holding one could not be told from
      // two nested objects.
      if (reader.Ok() && node.name.find('/') != std::string::npos) reader.FailField("name", "must not hold '/'");
    }
    ReadTransform(reader, doc, node);
    ReadMesh(reader, node);
    ReadMaterial(reader, node);
    // The result is dropped here: the call marks the key as read, so Finish does not take it for
    // an unknown one.
    reader.Raw("components");  // checked in the second pass
    const nlohmann::json* children = reader.List("children", "a list of objects");
    if (!reader.Finish(error)) return false;
    if (children) {
      for (std::size_t i = 0; i < children->size(); ++i) {
        const nlohmann::json& child = (*children)[i];
        // The name is peeked at before the child is checked, so an error inside it can say where
        // it is; a child without a usable name goes by its index, as in "child 2".
        std::string childName = child.is_object() && child.contains("name") && child["name"].is_string()
                                    ? child["name"].get<std::string>()
                                    : "child " + std::to_string(i);
        const std::string childPath = path.empty() ? childName : path + "/" + childName;
        // One node is added per array entry, in order; ReadComponents depends on these matching
        // indices. The reference to back() stays valid during the recursion, which adds only to
        // the child's own list.
        node.children.emplace_back();
        if (!ReadNode(child, childPath, false, node.children.back(), error, depth + 1)) return false;
      }
    }
    return true;
  }

  // Matches the first part of the path among the children and the rest below the match:
  // "Staff/Head" looks for "Staff", then for "Head" under it. When siblings share a name, the next
  // one is tried if the rest is not found under the first. An empty path is the starting node
  // itself.
  static bool PathExists(const ObjectTemplate::Node& from, std::string_view path) {
    if (path.empty()) return true;
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& child : from.children) {
      if (child.name != head) continue;
      if (slash == std::string_view::npos) return true;
      if (PathExists(child, path.substr(slash + 1))) return true;
    }
    return false;
  }

  // Second pass over the same document. `root` is the complete tree and stays the same through the
  // recursion, so a component can refer to objects above, beside or after its own.
  bool ReadComponents(const nlohmann::json& doc, const std::string& path, const ObjectTemplate::Node& root,
                      ObjectTemplate::Node& node, std::string& error) {
    JsonReader reader(doc, Context(path));
    if (const nlohmann::json* list = reader.List("components", "a list of components")) {
      for (std::size_t i = 0; i < list->size() && reader.Ok(); ++i) {
        const nlohmann::json& item = (*list)[i];
        if (!item.is_object()) {
          reader.FailField("components", "entry " + std::to_string(i) + " must be an object");
          break;
        }
        JsonReader declared = reader.Nested(item, "component " + std::to_string(i));
        ObjectTemplate::ComponentSpec component;
        declared.RequiredText("type", component.type);
        const nlohmann::json* fields = declared.Raw("fields");
        if (declared.Ok() && fields && !fields->is_object()) declared.FailField("fields", "must be an object");
        const ComponentRegistry::Entry* entry = declared.Ok() ? registry.Find(component.type) : nullptr;
        if (declared.Ok() && !entry) declared.FailField("type", "names no registered component type " + JsonReader::Quote(component.type));
        if (!reader.Adopt(declared)) break;
        // A null entry has set an error on `declared` above, and Adopt has then left the loop, so
        // there is an entry to copy here.
        component.entry = *entry;
        // Without "fields" the component still goes through setFields, with an empty object.
        component.fields = fields ? *fields : nlohmann::json::object();
        // Checked on a scratch component, so a bad field refuses the template before any build.
        JsonReader fieldReader(component.fields, Context(path) + " component " + JsonReader::Quote(component.type));
        // Paths are looked up from the template's root, not from the object that holds the
        // component. References collected by this setter are dropped with it; BuildNode collects
        // its own for each build.
        ComponentFields setter(fieldReader, [&root](std::string_view p) { return PathExists(root, p); });
        auto scratch = component.entry.makeScratch();
        component.entry.setFields(*scratch, setter);
        if (!fieldReader.Finish(error)) return false;
        // Must stay after the last use of fieldReader, which was made over component.fields.
        node.components.push_back(std::move(component));
      }
    }
    // Every other key was read in the first pass.
    if (!reader.Ok()) {
      error = reader.Error();
      return false;
    }
    if (const auto* children = doc.contains("children") ? &doc["children"] : nullptr) {
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        auto& child = node.children[i];
        if (!ReadComponents((*children)[i], path.empty() ? child.name : path + "/" + child.name, root, child, error)) {
          return false;
        }
      }
    }
    return true;
  }
};

// Creates the object, then its renderer and components, then its children, so a component's fields
// are set while the objects below it do not exist yet. That is why references go to `pending`
// instead of being assigned here.
Entity& BuildNode(Scene& scene, const ObjectTemplate::Node& node, Transform* parent,
                  std::vector<ComponentFields::Pending>& pending) {
  Entity& object = scene.CreateEntity(node.name, parent);
  Transform& transform = object.GetTransform();
  transform.SetLocalPosition(node.position);
  transform.SetLocalRotation(node.rotation);
  transform.SetLocalScale(node.scale);
  if (!node.active) object.SetActive(false);
  if (node.hasMesh) {
    object.AddWith<MeshRenderer>([&](MeshRenderer& renderer) {
      renderer.SetMesh(node.mesh);
      renderer.SetMeshAsset(node.meshAsset);
      renderer.SetSharedMaterial(node.material);
    });
  }
  for (const auto& declared : node.components) {
    Component& component = declared.entry.add(object);
    JsonReader reader(declared.fields, "Object template component " + JsonReader::Quote(declared.type));
    // Accepts any path, since ReadComponents has already checked the same fields against the tree.
    ComponentFields fields(reader, [](std::string_view) { return true; });
    declared.entry.setFields(component, fields);
    for (auto& reference : fields.PendingReferences()) pending.push_back(std::move(reference));
  }
  for (const auto& child : node.children) BuildNode(scene, child, &transform, pending);
  return object;
}

}  // namespace

// The rightmost factor acts first. For (90, 0, 90) the z turn takes +x to +y and the x turn then
// takes +y to +z; in the opposite order +x would end at +y.
Quat EulerDegreesToRotation(const Vec3& degrees) {
  const Vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.y, Vec3(0, 1, 0)) * glm::angleAxis(r.x, Vec3(1, 0, 0)) * glm::angleAxis(r.z, Vec3(0, 0, 1));
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJson(const nlohmann::json& doc, const std::string& name,
                                                         const ComponentRegistry& registry, Resources& resources,
                                                         std::string& error) {
  auto result = std::make_shared<ObjectTemplate>();
  result->name_ = name;
  const auto slash = name.rfind('/');
  // Set before ReadNode, so a "name" in the document replaces it.
  result->root_.name = slash == std::string::npos ? name : name.substr(slash + 1);
  Parser parser{registry, resources, name};
  if (!parser.ReadNode(doc, "", true, result->root_, error)) return nullptr;
  if (!parser.ReadComponents(doc, "", result->root_, result->root_, error)) return nullptr;
  return result;
}

Entity& ObjectTemplate::Build(Scene& scene, Transform* parent) const {
  // Opened before the first entity is created and closed on return, after the references are
  // assigned, so components do not wake half set up.
  Scene::BuildScope scope(scene);
  std::vector<ComponentFields::Pending> pending;
  Entity& root = BuildNode(scene, root_, parent, pending);
  for (auto& reference : pending) {
    // An empty path stands for the root of this instance; others are searched below it, so two
    // instances of one template do not refer to each other's objects.
    Entity* target = reference.path.empty() ? &root : root.FindChild(reference.path);
    if (target && reference.assign) reference.assign(*target);
  }
  return root;
}

// Failures are cached as null, so a broken template is logged on the first request and quietly
// returns null on later ones until ClearCache.
std::shared_ptr<const ObjectTemplate> ObjectTemplates::Load(std::string_view name) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  World& world = World::Current();
  std::string error;
  std::shared_ptr<const ObjectTemplate> loaded;
  if (auto doc = world.GetResources().LoadJson(name, &error)) {
    loaded = ObjectTemplate::FromJson(*doc, std::string(name), world.Slot<ComponentRegistry>(), world.GetResources(),
                                      error);
  } else {
    // FromJson's errors already name the template through Context; a load error gets the same
    // prefix here.
    error = "Object template " + JsonReader::Quote(name) + ": " + error;
  }
  if (!loaded) Log::Error("Object template refused, nothing built: " + error);
  cache_.emplace(std::string(name), loaded);
  return loaded;
}

Entity* BuildFromTemplate(Scene& scene, std::string_view name, Transform* parent) {
  // Load and whatever wakes during the build look up World::Current(), so the scene's own world
  // has to be current for the whole call.
  World::Scope scope(scene.GetWorld());
  auto found = scene.GetWorld().Slot<ObjectTemplates>().Load(name);
  if (!found) return nullptr;
  // `found` shares ownership, so the template outlives the build even if the cache is cleared
  // meanwhile.
  return &found->Build(scene, parent);
}

}  // namespace engine
