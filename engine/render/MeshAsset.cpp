/*
 * Turns a JSON description of a mesh into an immutable-by-interface asset, or refuses it with an
 * error. Fields are first read into local lists, then checked against each other, and only after
 * the reader finishes without failure is the asset built. The checks run in order and stop at the
 * first failure, because later ones rely on earlier ones having held.
 */
#include "engine/render/MeshAsset.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/JsonReader.h"

namespace engine {

namespace {

// Allowed deviation of a normal's length from 1: 0.995 passes, 1.02 is refused.
constexpr float NormalLengthTolerance = 0.01f;

}  // namespace

std::shared_ptr<MeshAsset> MeshAsset::FromJson(const nlohmann::json& doc, const std::string& context,
                                               std::string& error) {
  if (!doc.is_object()) {
    error = context + ": must be an object";
    return nullptr;
  }
  JsonReader reader(doc, context);
  std::vector<glm::vec3> positions, normals;
  std::vector<std::int32_t> indices;
  bool doubleSided = false;
  for (const char* key : {"vertices", "normals", "indices"}) {
    if (!reader.Has(key)) reader.FailField(key, "is required");
  }
  reader.Vec3List("vertices", positions);
  reader.Vec3List("normals", normals);
  reader.IntList("indices", indices, 0);
  reader.Bool("doubleSided", doubleSided);
  std::vector<Color> colors;
  if (const nlohmann::json* list = reader.List("colors", "a list of [r, g, b, a] colours")) {
    for (std::size_t i = 0; i < list->size() && reader.Ok(); ++i) {
      // Each entry is wrapped in a small object so that the reader's named-field colour parsing
      // can be used on a list element. Its failure is reported again through the outer reader,
      // with the entry's index.
      const nlohmann::json entry = nlohmann::json::object({{"color", (*list)[i]}});
      JsonReader item(entry, context);
      glm::vec4 c(1.0f);
      if (!(*list)[i].is_array()) {
        reader.FailField("colors", "entry " + std::to_string(i) + " must be [r, g, b, a]");
        break;
      }
      item.Color("color", c);
      if (!item.Ok()) {
        reader.FailField("colors", "entry " + std::to_string(i) + " must be [r, g, b, a], each 0..1");
        break;
      }
      colors.push_back(Color{c.x, c.y, c.z, c.w});
    }
  }
  if (reader.Ok() && positions.size() < 3) reader.FailField("vertices", "must hold at least 3 vertices");
  if (reader.Ok() && normals.size() != positions.size()) {
    reader.FailField("normals", "must hold one normal per vertex (" + std::to_string(positions.size()) + ")");
  }
  for (std::size_t i = 0; reader.Ok() && i < normals.size(); ++i) {
    const float length = glm::length(normals[i]);
    // NaN compares false with everything, so the tolerance test alone would let it through.
    if (!std::isfinite(length) || std::fabs(length - 1.0f) > NormalLengthTolerance) {
      reader.FailField("normals", "entry " + std::to_string(i) + " must have unit length");
    }
  }
  // Zero is divisible by 3, so an empty list needs its own test.
  if (reader.Ok() && (indices.empty() || indices.size() % 3 != 0)) {
    reader.FailField("indices", "must hold three indices per triangle");
  }
  for (std::size_t i = 0; reader.Ok() && i < indices.size(); ++i) {
    // The cast would turn a negative index into a huge one, which fails here too. The size() - 1
    // in the message cannot wrap, as at least 3 vertices are known to exist.
    if (static_cast<std::size_t>(indices[i]) >= positions.size()) {
      reader.FailField("indices", "entry " + std::to_string(i) + " (" + std::to_string(indices[i]) +
                                      ") is past the last vertex (" + std::to_string(positions.size() - 1) + ")");
    }
  }
  // An empty colour list counts as no colours and passes.
  if (reader.Ok() && !colors.empty() && colors.size() != positions.size()) {
    reader.FailField("colors", "must hold one colour per vertex (" + std::to_string(positions.size()) + ")");
  }
  if (!reader.Finish(error)) return nullptr;

  auto asset = std::make_shared<MeshAsset>();
  asset->data_.vertices.reserve(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // Removes the small length error the tolerance allowed; the check above also rules out
    // zero-length normals, which could not be normalized.
    asset->data_.vertices.push_back({positions[i], glm::normalize(normals[i])});
  }
  asset->data_.indices.assign(indices.begin(), indices.end());
  asset->data_.doubleSided = doubleSided;
  asset->colors_ = std::move(colors);
  return asset;
}

}  // namespace engine
