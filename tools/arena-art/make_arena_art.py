#!/usr/bin/env python3
"""Writes the arena art as object templates, from the arena definitions themselves so the ground
always lies exactly where the gameplay colliders are:

  resources/Arenas/Art/<Arena>/Arena.json   "Region0".."Region3": the ground boxes (named like
                                            their colliders) with flush inlays in the theme's look
  resources/Arenas/Art/<Arena>/Pillar.json  one pillar: its body is the collider's box
  resources/Arenas/Art/Convergence/Platform.json  the fixed platform, exactly its 20 x 20 collider
  resources/Arenas/Themes/Sky/<Theme>.json  the sky material
  resources/Arenas/Themes/Ambient/<Theme>.json  what floats in the Void around the arena
  resources/Menu/OrvelleBackdrop.json       the main menu's turning prop

Everything under a region stays inside that region's footprint; decorations are at most a few
hundredths above the walkable surface, so nothing looks like an obstacle that is not one.
Deterministic: same definitions, same bytes."""
import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
ARENAS = ["EmberCrucible", "MireGarden", "HollowReach", "TempestCrown"]
SURFACE = 0.5  # walkable top of every ground box
PILLAR_HEIGHT = 2.6  # collider height, standing on the surface

# Per theme: accent (emissive inlays), sky, debris colour.
THEMES = {
    "Orvelle": dict(accent=(0.55, 0.28, 0.95), sky=(0.045, 0.03, 0.085),
                    debris=(0.30, 0.26, 0.38)),
    "Lava": dict(accent=(1.0, 0.34, 0.06), sky=(0.075, 0.022, 0.018),
                 debris=(0.22, 0.15, 0.13)),
    "Poison": dict(accent=(0.45, 0.95, 0.18), sky=(0.028, 0.06, 0.036),
                   debris=(0.20, 0.27, 0.18)),
    "Vacuum": dict(accent=(0.50, 0.74, 1.0), sky=(0.012, 0.016, 0.045),
                   debris=(0.30, 0.32, 0.42)),
    "Storm": dict(accent=(1.0, 0.92, 0.45), sky=(0.05, 0.06, 0.08),
                  debris=(0.34, 0.37, 0.44)),
}


def r4(v):
    return round(float(v), 4)


def vec(*v):
    return [r4(x) for x in v]


def clamp01(c):
    return tuple(min(1.0, max(0.0, x)) for x in c)


def mat(name, base, emission=None, shader="Lit"):
    m = {"name": name, "shader": shader, "baseColor": vec(*clamp01(base), 1.0)}
    if emission is not None:
        m["emission"] = vec(*clamp01(emission), 1.0)
    return m


def scaled(c, k):
    return tuple(x * k for x in c)


def node(name, mesh, position, scale, material, rotation=None):
    n = {"name": name, "position": vec(*position)}
    if rotation is not None:
        n["rotation"] = vec(*rotation)
    n["scale"] = vec(*scale)
    n["mesh"] = mesh
    n["material"] = material
    return n


def write(path, doc, compact=False):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        if compact:
            json.dump(doc, f, separators=(",", ":"))
        else:
            json.dump(doc, f, indent=1)
        f.write("\n")



# ---------------------------------------------------------------- merged meshes
# Flat inlays and small ambient pieces are many; each group sharing a material is written as
# one mesh asset so the arena draws in a few dozen calls instead of hundreds.


def euler_matrix(deg):
    """Rotation of Euler degrees applied about z, then x, then y (R = Ry * Rx * Rz)."""
    x, y, z = (math.radians(v) for v in deg)
    cx, sx, cy, sy, cz, sz = math.cos(x), math.sin(x), math.cos(y), math.sin(y), math.cos(z), math.sin(z)
    rz = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]]
    rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]]
    ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]]

    def mul(a, b):
        return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    return mul(ry, mul(rx, rz))


def apply(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


def shape_triangles(mesh):
    """Unit shape as (positions, normals, indices), sized like the engine's primitives."""
    pos, nor, idx = [], [], []

    def quad(a, b, c, d, n):
        base = len(pos)
        pos.extend([a, b, c, d])
        nor.extend([n] * 4)
        idx.extend([base, base + 1, base + 2, base, base + 2, base + 3])
    if mesh == "Cube":
        h = 0.5
        for axis in range(3):
            for sign in (1, -1):
                n = [0, 0, 0]
                n[axis] = sign
                u = [0, 0, 0]
                v = [0, 0, 0]
                u[(axis + 1) % 3] = h
                v[(axis + 2) % 3] = h
                c = [sign * h if i == axis else 0 for i in range(3)]
                corners = [[c[i] - u[i] - v[i] for i in range(3)], [c[i] + u[i] - v[i] for i in range(3)],
                           [c[i] + u[i] + v[i] for i in range(3)], [c[i] - u[i] + v[i] for i in range(3)]]
                if sign < 0:
                    corners.reverse()
                quad(*corners, n)
    elif mesh == "Cylinder":
        sides = 14
        for k in range(sides):
            a0, a1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
            p0 = [0.5 * math.cos(a0), 0.5 * math.sin(a0)]
            p1 = [0.5 * math.cos(a1), 0.5 * math.sin(a1)]
            nm = unit([math.cos((a0 + a1) / 2), 0, math.sin((a0 + a1) / 2)])
            quad([p0[0], -1, p0[1]], [p0[0], 1, p0[1]], [p1[0], 1, p1[1]], [p1[0], -1, p1[1]], nm)
            for y, n in ((1, [0, 1, 0]), (-1, [0, -1, 0])):
                base = len(pos)
                pos.extend([[0, y, 0], [p0[0], y, p0[1]], [p1[0], y, p1[1]]])
                nor.extend([n] * 3)
                idx.extend([base, base + 2, base + 1] if y > 0 else [base, base + 1, base + 2])
    elif mesh == "Sphere":
        rings, segs = 6, 10
        base = len(pos)
        for i in range(rings + 1):
            t = math.pi * i / rings
            for j in range(segs + 1):
                p = 2 * math.pi * j / segs
                n = [math.sin(t) * math.cos(p), math.cos(t), math.sin(t) * math.sin(p)]
                pos.append([0.5 * c for c in n])
                nor.append(n)
        for i in range(rings):
            for j in range(segs):
                a = base + i * (segs + 1) + j
                b = a + segs + 1
                idx.extend([a, a + 1, b, a + 1, b + 1, b])
    else:
        raise ValueError(mesh)
    return pos, nor, idx


def merged_mesh(nodes):
    """One mesh of the given primitive nodes, in the parent's space."""
    verts, norms, indices = [], [], []
    for n in nodes:
        pos, nor, idx = shape_triangles(n["mesh"])
        m = euler_matrix(n.get("rotation", [0, 0, 0]))
        s = n["scale"]
        t = n["position"]
        base = len(verts)
        for p in pos:
            q = apply(m, [p[i] * s[i] for i in range(3)])
            verts.append([r4(q[i] + t[i]) for i in range(3)])
        for v in nor:
            q = unit(apply(m, [v[i] / s[i] for i in range(3)]))
            norms.append([round(c, 5) for c in q])
        indices.extend(base + i for i in idx)
    return {"vertices": verts, "normals": norms, "indices": indices}


def merge(nodes, asset_prefix, keep=()):
    """Nodes grouped by material into one mesh-asset node each; names in `keep` stay as they are."""
    out, groups = [], {}
    for n in nodes:
        if n["name"] in keep or n.get("mesh") not in ("Cube", "Cylinder", "Sphere"):
            out.append(n)
            continue
        groups.setdefault(n["material"]["name"], []).append(n)
    for name, group in groups.items():
        asset = "%s%s" % (asset_prefix, name)
        write(asset + ".json", merged_mesh(group), compact=True)
        out.append({"name": name, "meshAsset": asset, "material": group[0]["material"]})
    return out


# ---------------------------------------------------------------- ground


def ground_boxes(extents, r):
    """The collider boxes of region r, as the gameplay plan builds them."""
    e = extents[r]
    if r == 0:
        return [("Center", (0.0, 0.0, 0.0), (2 * e, 1.0, 2 * e))]
    p = extents[r - 1]
    c = (e + p) / 2
    w = e - p
    return [
        ("North", (0.0, 0.0, c), (2 * e, 1.0, w)),
        ("South", (0.0, 0.0, -c), (2 * e, 1.0, w)),
        ("East", (c, 0.0, 0.0), (w, 1.0, 2 * p)),
        ("West", (-c, 0.0, 0.0), (w, 1.0, 2 * p)),
    ]


def flush(y=0.0):
    """Height of a flat inlay's centre: its top a hair above the surface."""
    return SURFACE + 0.006 + y


def edge_trim(e, inset, width, material, prefix):
    """A glowing line around the square of half-width e, `inset` inside it."""
    out = []
    s = e - inset - width / 2
    length = 2 * (e - inset)
    for i, (x, z, sx, sz) in enumerate([(0, s, length, width), (0, -s, length, width),
                                         (s, 0, width, length - 2 * width), (-s, 0, width, length - 2 * width)]):
        out.append(node("%s%d" % (prefix, i), "Cube", (x, flush(), z), (sx, 0.012, sz), material))
    return out


def ring_band(e_in, e_out):
    """Midline half-width and usable depth of a region ring."""
    return (e_in + e_out) / 2, e_out - e_in


def lava_inlays(extents, r, accent, rng):
    """Ember Crucible: glowing fissures that branch across each ring; a crucible glyph inside."""
    glow = mat("LavaFissure", (0.3, 0.1, 0.05), scaled(accent, 0.9))
    ember = mat("LavaEmberCore", (0.4, 0.14, 0.05), scaled(accent, 1.2))
    out = []
    e = extents[r]
    if r == 0:
        out.append(node("CrucibleRing", "Cylinder", (0, flush(), 0), (2 * e * 0.62, 0.006, 2 * e * 0.62),
                        mat("CrucibleRim", (0.35, 0.2, 0.15), scaled(accent, 0.35))))
        out.append(node("CrucibleInner", "Cylinder", (0, flush(0.005), 0), (2 * e * 0.52, 0.006, 2 * e * 0.52),
                        mat("CrucibleFloor", (0.3, 0.2, 0.17))))
        out.append(node("EmberCore", "Cylinder", (0, flush(0.01), 0), (0.9, 0.006, 0.9), ember))
        for k in range(8):
            a = 2 * math.pi * k / 8 + math.pi / 8
            d = e * 0.75
            out.append(node("Runnel%d" % k, "Cube", (d * math.cos(a), flush(), d * math.sin(a)),
                            (0.9, 0.012, 0.09), glow, rotation=(0, -math.degrees(a), 0)))
        return out
    mid, depth = ring_band(extents[r - 1], e)
    # Fissures cross the ring from its inner to its outer edge, jittered along the sides.
    count = 3 + r
    for side in range(4):
        for k in range(count):
            t = (k + 0.5 + rng.uniform(-0.25, 0.25)) / count * 2 - 1
            along = t * (mid - depth * 0.5)
            length = depth * 0.7
            yaw = rng.uniform(-25, 25)
            x, z = along, mid
            # Rotate the north fissure onto each side.
            cx, cz = [(x, z), (z, -x), (-x, -z), (-z, x)][side]
            base_yaw = [0, 90, 0, 90][side] + yaw
            out.append(node("Fissure%d_%d" % (side, k), "Cube", (cx, flush(), cz), (0.08, 0.012, length), glow,
                            rotation=(0, base_yaw, 0)))
    return out


def poison_inlays(extents, r, accent, rng):
    """Mire Garden: glowing pools and creeping moss veins."""
    pool = mat("MirePool", (0.1, 0.2, 0.08), scaled(accent, 0.24))
    vein = mat("MireVein", (0.15, 0.25, 0.1), scaled(accent, 0.16))
    out = []
    e = extents[r]
    if r == 0:
        out.append(node("HeartPool", "Cylinder", (0, flush(), 0), (2.2, 0.006, 2.2), pool))
        for k in range(6):
            a = 2 * math.pi * k / 6
            d = e * 0.6
            out.append(node("Petal%d" % k, "Cylinder", (d * math.cos(a), flush(), d * math.sin(a)),
                            (0.8, 0.006, 0.8), vein))
        return out
    mid, depth = ring_band(extents[r - 1], e)
    for side in range(4):
        for k in range(1 + r // 2):
            t = rng.uniform(-0.85, 0.85)
            along = t * (mid - depth * 0.5)
            size = depth * rng.uniform(0.35, 0.55)
            x, z = along, mid + rng.uniform(-0.15, 0.15) * depth
            cx, cz = [(x, z), (z, -x), (-x, -z), (-z, x)][side]
            out.append(node("Pool%d_%d" % (side, k), "Cylinder", (cx, flush(), cz), (size, 0.006, size * 0.8),
                            pool, rotation=(0, rng.uniform(0, 180), 0)))
    return out


def vacuum_inlays(extents, r, accent, rng):
    """Hollow Reach: a star map etched into the stone, constellations of glowing studs."""
    star = mat("ReachStar", (0.6, 0.7, 0.9), scaled(accent, 0.9))
    line = mat("ReachLine", (0.4, 0.5, 0.7), scaled(accent, 0.35))
    out = []
    e = extents[r]
    if r == 0:
        out.append(node("Orrery", "Cylinder", (0, flush(), 0), (2 * e * 0.7, 0.006, 2 * e * 0.7),
                        mat("ReachOrrery", (0.5, 0.55, 0.7), scaled(accent, 0.12))))
        for k in range(4):
            a = 2 * math.pi * k / 4 + math.pi / 4
            d = e * 0.55
            out.append(node("Node%d" % k, "Cylinder", (d * math.cos(a), flush(0.005), d * math.sin(a)),
                            (0.32, 0.006, 0.32), star))
        out.append(node("Pole", "Cylinder", (0, flush(0.005), 0), (0.45, 0.006, 0.45), star))
        return out
    mid, depth = ring_band(extents[r - 1], e)
    for side in range(4):
        points = []
        for k in range(3 + r):
            along = (k + 0.5) / (3 + r) * 2 - 1
            along *= mid - depth * 0.5
            across = mid + rng.uniform(-0.28, 0.28) * depth
            points.append((along, across))
        rot = [(lambda x, z: (x, z)), (lambda x, z: (z, -x)), (lambda x, z: (-x, -z)), (lambda x, z: (-z, x))][side]
        for k, (x, z) in enumerate(points):
            cx, cz = rot(x, z)
            out.append(node("Star%d_%d" % (side, k), "Cylinder", (cx, flush(0.005), cz), (0.22, 0.006, 0.22), star))
        for k in range(len(points) - 1):
            (x0, z0), (x1, z1) = points[k], points[k + 1]
            mx, mz = rot((x0 + x1) / 2, (z0 + z1) / 2)
            dx, dz = rot(x1 - x0, z1 - z0)
            length = math.hypot(dx, dz)
            yaw = math.degrees(math.atan2(dx, dz))
            out.append(node("Link%d_%d" % (side, k), "Cube", (mx, flush(), mz), (0.05, 0.012, length), line,
                            rotation=(0, yaw, 0)))
    return out


def storm_inlays(extents, r, accent, rng):
    """Tempest Crown: lightning scars and a crown glyph at the heart."""
    bolt = mat("CrownBolt", (0.5, 0.5, 0.4), scaled(accent, 0.5))
    out = []
    e = extents[r]
    if r == 0:
        crown = mat("CrownGlyph", (0.45, 0.47, 0.5), scaled(accent, 0.4))
        for k in range(5):
            a = 2 * math.pi * k / 5 - math.pi / 2
            d = e * 0.45
            out.append(node("Tine%d" % k, "Cube", (d * math.cos(a), flush(), d * math.sin(a)), (0.16, 0.012, 1.1),
                            crown, rotation=(0, 90 - math.degrees(a), 0)))
        out.append(node("Eye", "Cylinder", (0, flush(), 0), (1.1, 0.006, 1.1), bolt))
        return out
    mid, depth = ring_band(extents[r - 1], e)
    for side in range(4):
        for k in range(1 + r):
            along = rng.uniform(-0.8, 0.8) * (mid - depth * 0.5)
            x, z = along, mid - depth * 0.3
            segments = 3
            seg = depth * 0.6 / segments
            for s in range(segments):
                zig = 28 if s % 2 == 0 else -28
                px, pz = x + (seg * 0.45 * (1 if s % 2 == 0 else -1)) * 0.5, z + seg * (s + 0.5)
                rot = [(px, pz), (pz, -px), (-px, -pz), (-pz, px)][side]
                base_yaw = [0, 90, 0, 90][side]
                out.append(node("Scar%d_%d_%d" % (side, k, s), "Cube", (rot[0], flush(), rot[1]),
                                (0.07, 0.012, seg * 1.1), bolt, rotation=(0, base_yaw + zig, 0)))
    return out


INLAYS = {"Lava": lava_inlays, "Poison": poison_inlays, "Vacuum": vacuum_inlays, "Storm": storm_inlays,
          "Orvelle": vacuum_inlays}


def region_node(extents, r, theme, rng, asset_prefix):
    style = THEMES[theme]
    stone = mat("%sStone" % theme, (0.8, 0.78, 0.74))
    children = [node("%s_Region%d" % (part, r), "Cube", centre, size, stone)
                for part, centre, size in ground_boxes(extents, r)]
    # The seam along the ring's outer edge glows faintly in the theme's colour.
    seam = mat("%sSeam" % theme, (0.5, 0.5, 0.5), scaled(style["accent"], 0.4))
    children += edge_trim(extents[r], 0.1, 0.07, seam, "Seam")
    children += INLAYS[theme](extents, r, style["accent"], rng)
    ground = {c["name"] for c in children[:len(ground_boxes(extents, r))]}
    return {"name": "Region%d" % r, "children": merge(children, "%sRegion%d" % (asset_prefix, r), keep=ground)}


def arena_art(name, arena, theme):
    rng = random.Random(name)
    extents = arena["regionExtents"]
    return {"name": name + "Art",
            "children": [region_node(extents, r, theme, rng, "Arenas/Art/%s/Meshes/" % name)
                         for r in range(len(extents))]}


def pillar(name, arena, theme):
    side = arena.get("obstacleRadius", 0.7) * math.sqrt(2.0)
    style = THEMES[theme]
    stone = mat("%sPillarStone" % theme, (0.75, 0.72, 0.7))
    rune = mat("%sPillarRune" % theme, (0.6, 0.6, 0.6), scaled(style["accent"], 1.1))
    children = [
        node("Body", "Cube", (0, PILLAR_HEIGHT / 2, 0), (side, PILLAR_HEIGHT, side), stone),
        node("Capital", "Cube", (0, PILLAR_HEIGHT + 0.06, 0), (side, 0.12, side), stone),
        node("Crest", "Cube", (0, PILLAR_HEIGHT + 0.42, 0), (side * 0.42, side * 0.42, side * 0.42), rune,
             rotation=(45, 45, 0)),
    ]
    return {"name": name + "Pillar", "children": children}


def fixed_platform():
    """Convergence, the fixed platform of SuddenSkorrun: one 20 x 20 slab (exactly its collider)
    with an Orvelle rune circle and a glowing rim; shown whole, never tinted by the arena view."""
    style = THEMES["Orvelle"]
    accent = style["accent"]
    e = 10.0
    stone = mat("ConvergenceStone", (0.50, 0.47, 0.58))
    rim = mat("ConvergenceRim", (0.4, 0.3, 0.6), scaled(accent, 0.45))
    rune = mat("ConvergenceRune", (0.45, 0.35, 0.65), scaled(accent, 0.6))
    children = [node("Platform", "Cube", (0, 0, 0), (2 * e, 1.0, 2 * e), stone)]
    children += edge_trim(e, 0.12, 0.09, rim, "Rim")
    children += edge_trim(6.0, 0.0, 0.06, rim, "InnerSquare")
    for k in range(16):
        a = 2 * math.pi * k / 16
        d = 3.6
        children.append(node("Rune%d" % k, "Cube", (d * math.cos(a), flush(), d * math.sin(a)), (0.12, 0.012, 1.0),
                             rune, rotation=(0, 90 - math.degrees(a) + (20 if k % 2 else -20), 0)))
    children.append(node("Heart", "Cylinder", (0, flush(), 0), (1.4, 0.006, 1.4), rune))
    for k in range(4):
        a = 2 * math.pi * k / 4 + math.pi / 4
        d = 8.2
        children.append(node("Glyph%d" % k, "Cylinder", (d * math.cos(a), flush(), d * math.sin(a)), (0.9, 0.006, 0.9),
                             rim))
    return {"name": "ConvergencePlatform",
            "children": merge(children, "Arenas/Art/Convergence/Meshes/Platform", keep={"Platform"})}


# ---------------------------------------------------------------- the Void around


def ambient(theme):
    style = THEMES[theme]
    rng = random.Random("Ambient" + theme)
    accent, debris = style["accent"], style["debris"]
    # The sky is the Void's colour; no floor under it (a screen-wide fill costs a software GL frame
    # more than everything else the theme adds).
    children = []
    rock = mat("%sDebris" % theme, debris)
    glow = mat("%sMote" % theme, scaled(accent, 0.5), scaled(accent, 0.8), shader="Unlit")
    # Broken-off chunks of ground drifting well clear of the arena's outer edge.
    for k in range(14):
        a = 2 * math.pi * k / 14 + rng.uniform(-0.15, 0.15)
        d = rng.uniform(17, 27)
        y = rng.uniform(-12, -3)
        s = rng.uniform(0.8, 2.4)
        children.append(node("Debris%d" % k, "Cube", (d * math.cos(a), y, d * math.sin(a)),
                             (s, s * rng.uniform(0.4, 0.8), s * rng.uniform(0.7, 1.2)), rock,
                             rotation=(rng.uniform(-30, 30), rng.uniform(0, 360), rng.uniform(-30, 30))))
    if theme == "Lava":
        for k in range(18):
            a, d = rng.uniform(0, 2 * math.pi), rng.uniform(16, 34)
            s = rng.uniform(0.15, 0.4)
            children.append(node("Ember%d" % k, "Sphere", (d * math.cos(a), rng.uniform(-20, -1), d * math.sin(a)),
                                 (s, s, s), glow))
        pool = mat("LavaMagma", (0.4, 0.08, 0.02), (0.55, 0.12, 0.02), shader="Unlit")
        for k in range(6):
            a, d = rng.uniform(0, 2 * math.pi), rng.uniform(18, 45)
            s = rng.uniform(8, 16)
            children.append(node("Magma%d" % k, "Sphere", (d * math.cos(a), -41.8, d * math.sin(a)), (s, 0.3, s), pool))
    elif theme == "Poison":
        for k in range(16):
            a, d = rng.uniform(0, 2 * math.pi), rng.uniform(16, 32)
            s = rng.uniform(0.2, 0.45)
            children.append(node("Spore%d" % k, "Sphere", (d * math.cos(a), rng.uniform(-14, -1), d * math.sin(a)),
                                 (s, s, s), glow))
        thorn = mat("PoisonThorn", (0.12, 0.22, 0.1), (0.02, 0.06, 0.02))
        for k in range(8):
            a, d = rng.uniform(0, 2 * math.pi), rng.uniform(19, 30)
            h = rng.uniform(4, 9)
            children.append(node("Thorn%d" % k, "Cone", (d * math.cos(a), -10 + h / 2, d * math.sin(a)),
                                 (0.9, h, 0.9), thorn, rotation=(rng.uniform(-12, 12), 0, rng.uniform(-12, 12))))
    elif theme == "Vacuum":
        star = mat("VacuumStar", (0.7, 0.8, 1.0), (0.6, 0.75, 1.0), shader="Unlit")
        for k in range(40):
            a, d = rng.uniform(0, 2 * math.pi), rng.uniform(14, 60)
            s = rng.uniform(0.08, 0.22)
            children.append(node("Star%d" % k, "Sphere", (d * math.cos(a), rng.uniform(-38, -14), d * math.sin(a)),
                                 (s, s, s), star))
        shard = mat("VacuumShard", (0.35, 0.45, 0.7), (0.08, 0.12, 0.25))
        for k in range(8):
            a, d = rng.uniform(0, 2 * math.pi), rng.uniform(16, 26)
            s = rng.uniform(0.6, 1.3)
            children.append(node("Shard%d" % k, "Cube", (d * math.cos(a), rng.uniform(-6, 0), d * math.sin(a)),
                                 (s * 0.4, s * 2.2, s * 0.4), shard,
                                 rotation=(rng.uniform(-40, 40), rng.uniform(0, 360), rng.uniform(-40, 40))))
    elif theme == "Storm":
        cloud = mat("StormCloud", (0.2, 0.23, 0.3))
        for k in range(12):
            a, d = rng.uniform(0, 2 * math.pi), rng.uniform(18, 36)
            s = rng.uniform(5, 10)
            children.append(node("Cloud%d" % k, "Sphere", (d * math.cos(a), rng.uniform(-16, -9), d * math.sin(a)),
                                 (s, s * 0.35, s * 0.7), cloud, rotation=(0, rng.uniform(0, 360), 0)))
        bolt = mat("StormBolt", (0.9, 0.9, 0.6), (0.9, 0.85, 0.45), shader="Unlit")
        for k in range(4):
            a, d = 2 * math.pi * k / 4 + 0.6, rng.uniform(20, 28)
            x, z = d * math.cos(a), d * math.sin(a)
            for s in range(3):
                children.append(node("Bolt%d_%d" % (k, s), "Cube", (x + (0.6 if s % 2 else -0.6), -4 - 2.2 * s, z),
                                     (0.12, 2.6, 0.12), bolt, rotation=(0, 0, 22 if s % 2 else -22)))
    else:
        for k in range(14):
            a, d = rng.uniform(0, 2 * math.pi), rng.uniform(16, 30)
            s = rng.uniform(0.2, 0.4)
            children.append(node("Mote%d" % k, "Sphere", (d * math.cos(a), rng.uniform(-16, -1), d * math.sin(a)),
                                 (s, s, s), glow))
    return {"name": theme + "Ambient", "children": merge(children, "Arenas/Themes/Ambient/Meshes/%s" % theme)}


def sky(theme):
    return {"name": theme + "Sky", "shader": "Unlit", "baseColor": vec(*THEMES[theme]["sky"], 1.0)}


# ---------------------------------------------------------------- the menu's prop


def menu_backdrop():
    """A floating miniature of a collapsing arena: four nested stone rings stepping down, four
    pillars with glowing crests and a rune orb hovering over the heart."""
    accent = (0.35, 0.85, 0.88)
    lilac = (0.6, 0.35, 1.0)
    stone = mat("BackdropStone", (0.36, 0.4, 0.5))
    dark = mat("BackdropUnderside", (0.16, 0.17, 0.24))
    seam = mat("BackdropSeam", (0.3, 0.5, 0.55), scaled(accent, 0.55))
    crest = mat("BackdropCrest", (0.5, 0.4, 0.8), scaled(lilac, 0.9))
    orb = mat("BackdropOrb", (0.4, 0.8, 0.85), scaled(accent, 0.9))
    extents = [1.0, 1.6, 2.3, 3.0]
    children = []
    for r, e in enumerate(extents):
        y = -0.12 * r
        children.append(node("Ring%d" % r, "Cube", (0, y, 0), (2 * e, 0.3, 2 * e), stone))
        children += edge_trim(e, 0.04, 0.05, seam, "Ring%dSeam" % r)
        for c in children[-4:]:
            c["position"][1] = r4(y + 0.156)
    children.append(node("Underside", "Cone", (0, -1.5, 0), (4.6, 2.4, 4.6), dark, rotation=(180, 0, 0)))
    for k in range(4):
        a = 2 * math.pi * k / 4 + math.pi / 4
        d = 1.95
        x, z = d * math.cos(a), d * math.sin(a)
        children.append(node("Pillar%d" % k, "Cube", (x, 0.36, z), (0.28, 0.9, 0.28), stone))
        children.append(node("PillarCrest%d" % k, "Cube", (x, 0.99, z), (0.16, 0.16, 0.16), crest,
                             rotation=(45, 45, 0)))
    children.append(node("RuneOrb", "Sphere", (0, 0.75, 0), (0.5, 0.5, 0.5), orb))
    children.append(node("OrbHalo", "Cylinder", (0, 0.75, 0), (1.0, 0.02, 1.0), crest))
    return {"name": "OrvelleBackdrop", "children": children}


def main():
    for name in ARENAS:
        with open(os.path.join(ROOT, "Arenas", name + ".json")) as f:
            arena = json.load(f)
        theme = os.path.basename(arena["voidTheme"])
        write("Arenas/Art/%s/Arena.json" % name, arena_art(name, arena, theme))
        write("Arenas/Art/%s/Pillar.json" % name, pillar(name, arena, theme))
    write("Arenas/Art/Convergence/Platform.json", fixed_platform())
    for theme in THEMES:
        write("Arenas/Themes/Sky/%s.json" % theme, sky(theme))
        write("Arenas/Themes/Ambient/%s.json" % theme, ambient(theme))
    write("Menu/OrvelleBackdrop.json", menu_backdrop())


if __name__ == "__main__":
    main()
