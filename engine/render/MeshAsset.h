#pragma once
// A mesh authored as data, for shapes no built-in mesh makes. Loaded by resource name
// (Resources::Load<MeshAsset>) and drawn by a MeshRenderer like the built-in meshes; the GL
// device uploads each asset once, on first draw.
//
// JSON:
//   {
//     "vertices":   [[x, y, z], ...],          required, at least 3, finite
//     "normals":    [[x, y, z], ...],          required, one per vertex, unit length (±1 %)
//     "indices":    [i0, i1, i2, ...],         required, three per triangle, each < vertex count;
//                                              counter-clockwise seen from outside
//     "colors":     [[r, g, b, a], ...],       optional, one per vertex, each 0..1; drawn times
//                                              the material's base colour (white without)
//     "doubleSided": false                     optional: open shapes drawn from both sides
//   }
// A bad asset is refused whole, with a message naming the field.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/PrimitiveMesh.h"

namespace engine {

class MeshAsset {
 public:
  const MeshData& Data() const { return data_; }
  // Empty when the asset gives none.
  const std::vector<Color>& Colors() const { return colors_; }
  std::size_t TriangleCount() const { return data_.indices.size() / 3; }

  // Null with `error` set when the data is bad; `context` names the asset in the message.
  static std::shared_ptr<MeshAsset> FromJson(const nlohmann::json& doc, const std::string& context,
                                             std::string& error);
  static std::shared_ptr<MeshAsset> FromJson(const nlohmann::json& doc, std::string& error) {
    return FromJson(doc, "Mesh asset", error);
  }

 private:
  MeshData data_;
  std::vector<Color> colors_;
};

}  // namespace engine
