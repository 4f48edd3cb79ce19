/*
 * Builds camera-facing ribbon geometry from a polyline. The points are copied into a scratch path,
 * closed if looping, then measured for cumulative length and given a direction each; every path
 * point then yields a vertex pair, and neighbouring pairs are joined by two triangles. Output is
 * appended, so several lines can share one pair of buffers, and a rejected line leaves both
 * untouched because all early returns precede the first push.
 */
#include "engine/render/LineRibbon.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

bool AllFinite(const std::vector<Vec3>& points) {
  return std::all_of(points.begin(), points.end(), [](const Vec3& p) { return IsFinite(p); });
}

// Direction of the line at each point: the mean of the segments meeting there, or the one
// segment at an open end; repeated points borrow their neighbour's direction.
void Tangents(const std::vector<Vec3>& path, bool closed, std::vector<Vec3>& segments, std::vector<Vec3>& tangents) {
  // Needs at least two points, since n - 1 would wrap around on an empty path.
  const std::size_t n = path.size();
  segments.assign(n - 1, Vec3(0.0f));
  for (std::size_t i = 0; i + 1 < n; ++i) segments[i] = SafeNormalize(path[i + 1] - path[i]);
  tangents.assign(n, Vec3(0.0f));
  for (std::size_t i = 0; i < n; ++i) {
    Vec3 sum(0.0f);
    if (i > 0) sum += segments[i - 1];
    if (i + 1 < n) sum += segments[i];
    // A closed path ends with a copy of its first point, so both ends take the mean of the first
    // and last segments. Equal tangents there make the ribbon meet at the seam.
    if (closed && (i == 0 || i + 1 == n)) sum = segments.front() + segments.back();
    tangents[i] = SafeNormalize(sum);
  }
  // Fill gaps (repeated points, reversals) from the nearest defined neighbour.
  for (std::size_t i = 1; i < n; ++i) {
    if (SqrMagnitude(tangents[i]) == 0.0f) tangents[i] = tangents[i - 1];
  }
  // The forward pass cannot fill zeros at the start of the path; this backward pass does.
  // Afterwards a zero first tangent means that all are zero, which the caller relies on.
  for (std::size_t i = n - 1; i-- > 0;) {
    if (SqrMagnitude(tangents[i]) == 0.0f) tangents[i] = tangents[i + 1];
  }
}

Vec3 SideAxis(const Vec3& tangent, const Vec3& toEye) {
  Vec3 side = glm::cross(tangent, toEye);
  // The cross product vanishes when the line points straight at the eye. Up then stands in for the
  // view direction, and Right does so when the line is vertical as well.
  if (SqrMagnitude(side) < 1e-12f) side = glm::cross(tangent, Up);
  if (SqrMagnitude(side) < 1e-12f) side = glm::cross(tangent, Right);
  return SafeNormalize(side);
}

}  // namespace

std::size_t AppendLineRibbon(const std::vector<Vec3>& points, const LineStyle& style, const Vec3& eye,
                             std::vector<LineVertex>& vertices, std::vector<std::uint32_t>& indices) {
  LineRibbonScratch scratch;
  return AppendLineRibbon(points, style, eye, vertices, indices, scratch);
}

std::size_t AppendLineRibbon(const std::vector<Vec3>& points, const LineStyle& style, const Vec3& eye,
                             std::vector<LineVertex>& vertices, std::vector<std::uint32_t>& indices,
                             LineRibbonScratch& scratch) {
  if (points.size() < 2 || !AllFinite(points) || !IsFinite(eye)) return 0;
  if (!std::isfinite(style.startWidth) || !std::isfinite(style.endWidth)) return 0;

  std::vector<Vec3>& path = scratch.path;
  // The points may live in scratch.points but must not be scratch.path, which is overwritten here.
  path.assign(points.begin(), points.end());
  if (style.loop) path.push_back(points.front());
  const std::size_t n = path.size();

  std::vector<float>& along = scratch.along;
  along.assign(n, 0.0f);
  for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Magnitude(path[i] - path[i - 1]);
  const float total = along.back();

  std::vector<Vec3>& tangents = scratch.tangents;
  Tangents(path, style.loop, scratch.segments, tangents);
  if (SqrMagnitude(tangents.front()) == 0.0f) return 0;  // every point in one place

  const auto first = static_cast<std::uint32_t>(vertices.size());
  for (std::size_t i = 0; i < n; ++i) {
    // With points at distances 0, 1 and 4, t is 0, 0.25 and 1, so a width going from 1 to 3 is 1.5
    // at the middle point. The index fraction avoids dividing by a near-zero length.
    const float t = total > 1e-6f ? along[i] / total : float(i) / float(n - 1);
    const float width = std::max(0.0f, style.startWidth + (style.endWidth - style.startWidth) * t);
    const Color color = LerpUnclamped(style.startColor, style.endColor, t);
    const Vec3 side = SideAxis(tangents[i], eye - path[i]) * (width * 0.5f);
    vertices.push_back({path[i] - side, color});
    vertices.push_back({path[i] + side, color});
  }
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    // Point i owns vertices a and a + 1, the next point a + 2 and a + 3. With first = 10 and i =
    // 1, a is 12 and the triangles are 12, 13, 14 and 13, 15, 14.
    const std::uint32_t a = first + 2 * i;
    for (std::uint32_t k : {a, a + 1, a + 2, a + 1, a + 3, a + 2}) indices.push_back(k);
  }
  return 2 * n;
}

}  // namespace engine
