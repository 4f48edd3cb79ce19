/*
 * Draws one icon per spell from a few distance shapes. Each painter joins its shapes into one
 * function, hands it to Silhouette for the shadow, outline and fill, and then lays flat details on
 * top. Joining comes first because an outline follows the combined edge; shapes painted separately
 * would show outlines across one another. Coordinates run from -1 to 1 with y up, and SpellIcons
 * pairs each painter with its name for the caller to run.
 */
#include "SpellIcons.h"

#include <algorithm>
#include <cmath>

namespace icons {
namespace {

constexpr float Pi = 3.14159265358979f;
// The same values as the canvas's outline colour, so dark details match the outline.
constexpr Rgb Ink{0.03f, 0.04f, 0.08f};
constexpr Rgb White{1.0f, 1.0f, 1.0f};

// A flame around a bright core.
void FireOrb(IconCanvas& c) {
  auto flame = [](float x, float y) {
    const float body = Circle(x, y, -0.05f, -0.22f, 0.52f);
    const float tongue = Polygon(x, y, {-0.50f, -0.05f, 0.30f, 0.88f, 0.45f, -0.10f});
    const float lick = Polygon(x, y, {-0.55f, -0.20f, -0.42f, 0.50f, 0.05f, 0.10f});
    // The smooth joins melt the round body and the two pointed tongues into one flame; a plain
    // union would leave sharp creases where they meet.
    return SmoothUnion(SmoothUnion(body, tongue, 0.18f), lick, 0.14f);
  };
  c.Silhouette(flame, {1.0f, 0.47f, 0.12f});
  c.Detail([](float x, float y) { return SmoothUnion(Circle(x, y, -0.05f, -0.28f, 0.28f),
                                                     Polygon(x, y, {-0.25f, -0.2f, 0.12f, 0.35f, 0.2f, -0.25f}), 0.1f); },
           {1.0f, 0.86f, 0.35f});
  c.Detail([](float x, float y) { return Circle(x, y, -0.12f, -0.22f, 0.09f); }, White, 0.9f);
}

// A burst pushing outward: a core and two broken rings.
void Repulse(IconCanvas& c) {
  auto burst = [](float x, float y) {
    float d = Circle(x, y, 0, 0, 0.22f);
    for (int k = 0; k < 4; ++k) {
      // Each arc starts 0.28 radians after a diagonal and ends 0.28 before the next, which leaves
      // four gaps on the diagonals. The first, for k = 0, runs from about -29 to 29 degrees.
      const float a = Pi / 2.0f * static_cast<float>(k) - Pi / 4.0f + 0.28f;
      d = Union(d, Arc(x, y, 0, 0, 0.52f, 0.075f, a, a + Pi / 2.0f - 0.56f));
      // The outer arcs start 0.05 radians earlier and end 0.10 later than the inner ones, so their
      // gaps are narrower in angle, though wider in length at this radius.
      d = Union(d, Arc(x, y, 0, 0, 0.82f, 0.075f, a - 0.05f, a + Pi / 2.0f - 0.46f));
    }
    return d;
  };
  c.Silhouette(burst, {0.36f, 0.72f, 1.0f});
  c.Detail([](float x, float y) { return Circle(x, y, -0.05f, 0.05f, 0.08f); }, White, 0.85f);
}

// A four-point sparkle with the dashes it left behind.
void Blink(IconCanvas& c) {
  auto spark = [](float x, float y) {
    const float cx = 0.32f, cy = 0.12f;
    // Eight corners alternate between far tips and near waist points at 0.16, which pulls the
    // sides inward. The tips reach 0.70 up and down but 0.62 sideways, which keeps the right one
    // at x = 0.94, inside the canvas.
    float d = Polygon(x, y, {cx, cy + 0.70f, cx + 0.16f, cy + 0.16f, cx + 0.62f, cy, cx + 0.16f, cy - 0.16f,
                             cx, cy - 0.70f, cx - 0.16f, cy - 0.16f, cx - 0.62f, cy, cx - 0.16f, cy + 0.16f});
    d = Union(d, Segment(x, y, -0.85f, 0.40f, -0.40f, 0.40f, 0.07f));
    d = Union(d, Segment(x, y, -0.90f, 0.05f, -0.28f, 0.05f, 0.07f));
    d = Union(d, Segment(x, y, -0.78f, -0.30f, -0.45f, -0.30f, 0.07f));
    d = Union(d, Circle(x, y, -0.48f, -0.66f, 0.09f));
    return d;
  };
  c.Silhouette(spark, {1.0f, 0.36f, 0.86f});
  c.Detail([](float x, float y) { return Circle(x, y, 0.32f, 0.12f, 0.11f); }, White, 0.9f);
}

// A heraldic shield with a raised rim and a crest.
void OrvelleShield(IconCanvas& c) {
  auto shield = [](float x, float y) {
    return Polygon(x, y, {-0.70f, 0.72f, 0.0f, 0.86f, 0.70f, 0.72f, 0.66f, 0.0f, 0.40f, -0.52f, 0.0f, -0.88f,
                          -0.40f, -0.52f, -0.66f, 0.0f});
  };
  c.Silhouette(shield, {1.0f, 0.80f, 0.22f});
  // Dividing the coordinates by 0.74 shrinks the shield, and multiplying the result by 0.74 turns
  // it back into true distance, so the line keeps its width. The absolute value less 0.035 leaves
  // a band 0.07 wide along that smaller edge, and y + 0.03 lowers it slightly.
  c.Detail([&](float x, float y) { return std::fabs(shield(x / 0.74f, (y + 0.03f) / 0.74f) * 0.74f) - 0.035f; }, Ink,
           0.8f);
  c.Detail([](float x, float y) { return Polygon(x, y, {0.0f, 0.45f, 0.22f, 0.05f, 0.0f, -0.40f, -0.22f, 0.05f}); },
           {1.0f, 0.96f, 0.75f});
}

// A jagged bolt.
void ElectricShock(IconCanvas& c) {
  auto bolt = [](float x, float y) {
    // The outline is concave, with notches at the middle on both sides. Polygon copes with that
    // because it counts edge crossings.
    return Polygon(x, y, {0.18f, 0.92f, -0.58f, -0.02f, -0.08f, -0.02f, -0.34f, -0.92f, 0.62f, 0.20f, 0.10f, 0.20f,
                          0.46f, 0.92f});
  };
  c.Silhouette(bolt, {0.95f, 1.0f, 0.25f});
  c.Detail([](float x, float y) { return Segment(x, y, 0.16f, 0.70f, -0.30f, 0.10f, 0.05f); }, White, 0.8f);
}

// A clock face inside an arrow turning back.
void TimeRewind(IconCanvas& c) {
  auto rewind = [](float x, float y) {
    // The arc runs from -63 to 207 degrees, three quarters of a circle, and leaves its gap at the
    // lower left for the arrowhead.
    float d = Arc(x, y, 0, 0, 0.70f, 0.11f, -Pi * 0.35f, Pi * 1.15f);
    // Arrowhead at the arc's counter-clockwise end, pointing on around the circle.
    const float a = Pi * 1.15f;
    const float ex = 0.70f * std::cos(a), ey = 0.70f * std::sin(a);
    const float tx = std::sin(a), ty = -std::cos(a);  // clockwise tangent: the way back
    const float nx = std::cos(a), ny = std::sin(a);
    // The base spans the ring radially from 0.40 to 1.00. The tip subtracts the clockwise tangent
    // and so lies counter-clockwise of the end: from (-0.62, -0.32) it goes to about (-0.45,
    // -0.66), into the gap.
    d = Union(d, Polygon(x, y, {ex + nx * 0.30f, ey + ny * 0.30f, ex - tx * 0.38f, ey - ty * 0.38f,
                                ex - nx * 0.30f, ey - ny * 0.30f}));
    // The face ends at 0.42 and the ring begins at 0.59. The 0.17 between them is exactly two
    // outline widths, so the outlines meet and fill the space with dark.
    d = Union(d, Circle(x, y, 0, 0, 0.42f));
    return d;
  };
  c.Silhouette(rewind, {0.86f, 0.90f, 0.98f});
  c.Detail([](float x, float y) {
    return Union(Segment(x, y, 0, 0, 0, 0.28f, 0.055f), Segment(x, y, 0, 0, -0.20f, -0.12f, 0.055f));
  }, Ink, 0.9f);
  // Painted after the hands and fully opaque, so it covers the point where they join.
  c.Detail([](float x, float y) { return Circle(x, y, 0, 0, 0.06f); }, Ink);
}

// A spiral drawing everything in.
void GravityWell(IconCanvas& c) {
  auto spiral = [](float x, float y) {
    const float r = std::hypot(x, y);
    const float a = std::atan2(y, x);
    constexpr float pitch = 0.30f;  // radius gained per turn
    // Larger than any distance on the canvas, so the first turn accepted replaces it.
    float best = 10.0f;
    for (int turn = -1; turn < 4; ++turn) {
      // The spiral crosses a given direction once per turn, so each turn is tried and the nearest
      // kept. On the positive x axis the angle is 0 and along is turn + 0.5, giving radii -0.05,
      // 0.25, 0.55, 0.85 and 1.15; the first and last are skipped as out of range.
      const float along = (a + Pi) / (2.0f * Pi) + static_cast<float>(turn);
      const float sr = 0.10f + along * pitch;
      if (sr < 0.08f || sr > 0.86f) continue;
      best = std::min(best, std::fabs(r - sr));
    }
    // The arm thickens outward: its half width is 0.045 at the centre and 0.105 from r = 0.8 on.
    float d = best - 0.075f * std::clamp(0.6f + r, 0.6f, 1.4f);
    d = Union(d, Circle(x, y, 0, 0, 0.17f));
    // The maximum intersects the spiral with a disc of radius 0.92, which keeps the arm clear of
    // the canvas edge.
    return std::max(d, r - 0.92f);
  };
  c.Silhouette(spiral, {0.55f, 0.42f, 1.0f});
  c.Detail([](float x, float y) { return Circle(x, y, 0, 0, 0.08f); }, Ink);
}

// An orb and the zigzag path of its bounces.
void RicochetOrb(IconCanvas& c) {
  auto bounce = [](float x, float y) {
    // Each leg starts where the last one ended, and the round ends of the segments close the
    // corners.
    float d = Segment(x, y, -0.88f, 0.62f, -0.52f, -0.62f, 0.075f);
    d = Union(d, Segment(x, y, -0.52f, -0.62f, -0.10f, 0.52f, 0.075f));
    d = Union(d, Segment(x, y, -0.10f, 0.52f, 0.16f, -0.02f, 0.075f));
    // The path stops 0.41 from the orb's centre, just beyond its radius of 0.38, but the round end
    // of the last leg reaches into it and the two join.
    d = Union(d, Circle(x, y, 0.46f, -0.30f, 0.38f));
    return d;
  };
  c.Silhouette(bounce, {0.30f, 0.95f, 0.45f});
  // Set up and to the left of the orb's centre, on the side from which the silhouette is lit.
  c.Detail([](float x, float y) { return Circle(x, y, 0.34f, -0.18f, 0.12f); }, White, 0.85f);
}

// Two arrows trading places across a rift.
void RiftSwap(IconCanvas& c) {
  auto swap = [](float x, float y) {
    float d = Segment(x, y, -0.72f, 0.36f, 0.36f, 0.36f, 0.10f);
    // The head's base at x = 0.30 lies behind the shaft's end at 0.36, so they overlap without a
    // seam. The second arrow is the first turned half a circle about the centre, with both signs
    // reversed.
    d = Union(d, Polygon(x, y, {0.30f, 0.72f, 0.88f, 0.36f, 0.30f, 0.00f}));
    d = Union(d, Segment(x, y, 0.72f, -0.36f, -0.36f, -0.36f, 0.10f));
    d = Union(d, Polygon(x, y, {-0.30f, -0.72f, -0.88f, -0.36f, -0.30f, 0.00f}));
    return d;
  };
  c.Silhouette(swap, {0.80f, 0.64f, 1.0f});
  c.Detail([](float x, float y) {
    // Five joined strokes run from top to bottom. Detail is not clipped to the silhouette, so the
    // crack also shows between and beyond the arrows.
    float d = Segment(x, y, 0.02f, 0.95f, -0.10f, 0.55f, 0.035f);
    d = Union(d, Segment(x, y, -0.10f, 0.55f, 0.08f, 0.15f, 0.035f));
    d = Union(d, Segment(x, y, 0.08f, 0.15f, -0.08f, -0.20f, 0.035f));
    d = Union(d, Segment(x, y, -0.08f, -0.20f, 0.08f, -0.58f, 0.035f));
    d = Union(d, Segment(x, y, 0.08f, -0.58f, -0.02f, -0.95f, 0.035f));
    return d;
  }, Ink, 0.9f);
}

// One orb breaking into three.
void Splitter(IconCanvas& c) {
  auto split = [](float x, float y) {
    float d = Circle(x, y, -0.46f, 0.0f, 0.36f);
    d = Union(d, Circle(x, y, 0.50f, 0.56f, 0.20f));
    d = Union(d, Circle(x, y, 0.66f, 0.0f, 0.20f));
    d = Union(d, Circle(x, y, 0.50f, -0.56f, 0.20f));
    // Each bridge begins inside the large orb and ends inside a small one. The smooth join of 0.06
    // rounds the corners where they meet, so the pieces look as if they were still pulling apart.
    d = SmoothUnion(d, Segment(x, y, -0.20f, 0.14f, 0.38f, 0.48f, 0.055f), 0.06f);
    d = SmoothUnion(d, Segment(x, y, -0.10f, 0.0f, 0.50f, 0.0f, 0.055f), 0.06f);
    d = SmoothUnion(d, Segment(x, y, -0.20f, -0.14f, 0.38f, -0.48f, 0.055f), 0.06f);
    return d;
  };
  c.Silhouette(split, {1.0f, 0.55f, 0.70f});
  c.Detail([](float x, float y) { return Circle(x, y, -0.56f, 0.10f, 0.11f); }, White, 0.85f);
}

// A rock falling on a target, trailing fire.
void Meteor(IconCanvas& c) {
  auto meteor = [](float x, float y) {
    float d = Polygon(x, y, {-0.62f, -0.12f, -0.30f, 0.12f, 0.04f, 0.02f, 0.14f, -0.30f, -0.04f, -0.62f,
                             -0.40f, -0.66f, -0.66f, -0.44f});
    // The three trails start in or at the rock and fan out to the upper right. The middle one is
    // the widest, and the smooth joins let them flow out of the hard-edged polygon.
    d = SmoothUnion(d, Segment(x, y, -0.10f, -0.05f, 0.80f, 0.84f, 0.13f), 0.12f);
    d = SmoothUnion(d, Segment(x, y, -0.34f, 0.06f, 0.28f, 0.86f, 0.07f), 0.10f);
    d = SmoothUnion(d, Segment(x, y, 0.06f, -0.30f, 0.86f, 0.30f, 0.07f), 0.10f);
    return d;
  };
  c.Silhouette(meteor, {1.0f, 0.25f, 0.18f});
  // Two half-transparent dark spots let the red shading show through as craters; the warm streak
  // after them runs along the middle trail.
  c.Detail([](float x, float y) { return Circle(x, y, -0.24f, -0.28f, 0.11f); }, Ink, 0.55f);
  c.Detail([](float x, float y) { return Circle(x, y, -0.42f, -0.40f, 0.07f); }, Ink, 0.55f);
  c.Detail([](float x, float y) { return Segment(x, y, 0.10f, 0.12f, 0.62f, 0.66f, 0.04f); }, {1.0f, 0.8f, 0.4f}, 0.9f);
}

}  // namespace

const std::vector<SpellIcon>& SpellIcons() {
  // Built on the first call and kept for the life of the program, so callers may hold the
  // reference. A new painter must be listed here to be found; the order is the one callers see.
  static const std::vector<SpellIcon> all = {
      {"FireOrb", FireOrb},         {"Repulse", Repulse},         {"Blink", Blink},
      {"OrvelleShield", OrvelleShield}, {"ElectricShock", ElectricShock}, {"TimeRewind", TimeRewind},
      {"GravityWell", GravityWell}, {"RicochetOrb", RicochetOrb}, {"RiftSwap", RiftSwap},
      {"Splitter", Splitter},       {"Meteor", Meteor},
  };
  return all;
}

}  // namespace icons
