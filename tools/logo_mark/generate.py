#!/usr/bin/env python3
"""Generates model/shapes/logo_mark_data.cpp, the built-in logo mark.

The mark is a stencil "P" moving right: a stem with three speed lines on its
left, and, across a narrow gap, a D-shaped bowl whose counter is a triangle
(a prism, and the play sign). It is extruded along Z with rounded side walls:

  * outline: 70 points in three loops (stem with speed lines 16, bowl 51,
    counter 3); 21 of them are sharp corners, the rest lie on the bowl's arc;
  * front cap (normal +Z) and back cap (normal -Z): the outline triangulated
    by ear clipping (the counter bridged into the bowl), then improved by
    Delaunay edge flips that keep the outline's edges: 68 triangles each;
  * side walls of three rows (front, middle, back); the middle row bulges out
    by kBulge along the corner mitre so the walls read as rounded. A smooth
    point has one column, a sharp corner two (one per wall), so that walls
    meet at a crease: 3 * (70 + 21) = 273 vertices, 4 * 70 = 280 triangles;
  * totals: 2 * 70 + 273 = 413 vertices, 2 * 68 + 280 = 416 triangles
    (walls of two rows always give an even vertex count; with three rows the
    counts pin the outline to 70 points, 21 sharp, one more part than holes);
  * the speed lines' length is solved so that the mark has the box's
    proportions, then the result is fitted to x -1..1, y -0.65964..0.65964, z -0.1666..0.1666;
    uvs are the front projection u = (x + 1) / 2, v = (y + 0.65964) / 1.31928;
    colours run linearly from (41, 223, 255) to (244, 45, 142) along a
    direction rising 25 degrees to the right, so per-vertex interpolation
    reproduces the gradient exactly.

Usage: generate.py OUTPUT.cpp      (plain Python 3, no packages)
"""

import math
import struct
import sys

kHalfDepth = 0.1666
kHalfHeight = 0.65964
kBulge = 0.022            # middle row's outward offset, final units
kColourFrom = (41, 223, 255)
kColourTo = (244, 45, 142)
kGradientAngle = math.radians(25.0)
kSlant = 0.16             # italic shear: x += kSlant * y

# ---------------------------------------------------------------- outline --


def stem_loop(ray_length):
    """Stem with three speed lines on its left; counter-clockwise, all sharp."""
    s0, s1 = -0.18, 0.18          # stem's left and right edges
    top, bottom = 0.66, -0.66
    # Speed lines taper from 0.11 thick at the stem to 0.03 at their ends.
    rays = [(0.40, 1.0), (0.12, 0.8), (-0.16, 0.6)]  # (centre y, relative length)
    pts = [(s1, bottom), (s1, top), (s0, top)]
    for centre, length in rays:
        left = s0 - ray_length * length
        pts += [(s0, centre + 0.055), (left, centre + 0.015), (left, centre - 0.015), (s0, centre - 0.055)]
    pts.append((s0, bottom))
    return [(x, y, True) for x, y in pts]


def bowl_loops():
    """The bowl (counter-clockwise) and its triangular counter (clockwise)."""
    gap = 0.10
    left = 0.18 + gap
    top, bottom = 0.66, -0.14
    radius = (top - bottom) / 2.0
    cy = (top + bottom) / 2.0
    cx = left + 0.52                 # where the straight strokes meet the arc
    arc_points = 49
    bowl = [(left, bottom, True)]
    for k in range(arc_points):      # bottom of the arc round to its top
        a = -math.pi / 2 + math.pi * k / (arc_points - 1)
        bowl.append((cx + radius * math.cos(a), cy + radius * math.sin(a), False))
    bowl.append((left, top, True))
    stroke = 0.19
    tri_left = left + stroke
    tri_top, tri_bottom = top - stroke - 0.02, bottom + stroke + 0.02
    apex = tri_left + (tri_top - tri_bottom) * 0.92
    counter = [(tri_left, tri_top, True), (apex, cy, True), (tri_left, tri_bottom, True)]
    return bowl, counter


def outline(ray_length):
    """Parts as (outer loop, [hole loops]); points are (x, y, sharp)."""
    bowl, counter = bowl_loops()
    parts = [(stem_loop(ray_length), []), (bowl, [counter])]

    def shear(loop):
        return [(x + kSlant * y, y, s) for x, y, s in loop]

    return [(shear(outer), [shear(h) for h in holes]) for outer, holes in parts]


# ---------------------------------------------------------- triangulation --


def signed_area(pts):
    """Positive for a counter-clockwise loop (y up)."""
    return 0.5 * sum(pts[i - 1][0] * pts[i][1] - pts[i][0] * pts[i - 1][1] for i in range(len(pts)))


def cross2(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def segments_cross(p, q, r, s):
    """Proper crossing of segments pq and rs (shared end points do not count)."""
    if p in (r, s) or q in (r, s):
        return False
    d1, d2 = cross2(p, q, r), cross2(p, q, s)
    d3, d4 = cross2(r, s, p), cross2(r, s, q)
    return (d1 > 0) != (d2 > 0) and (d3 > 0) != (d4 > 0) and d1 * d2 < 0 and d3 * d4 < 0


def bridge_holes(outer_ids, hole_ids_list, xy, all_edges):
    """One polygon (ids, may repeat) from an outer loop and its holes."""
    poly = list(outer_ids)
    for hole in hole_ids_list:
        best = None
        for hi, h in enumerate(hole):
            for pi, o in enumerate(poly):
                seg = (xy[h], xy[o])
                if any(segments_cross(seg[0], seg[1], xy[a], xy[b]) for a, b in all_edges):
                    continue
                d = math.dist(*seg)
                if best is None or d < best[0]:
                    best = (d, hi, pi)
        _, hi, pi = best
        rotated = hole[hi:] + hole[:hi]
        poly = poly[:pi + 1] + rotated + [rotated[0], poly[pi]] + poly[pi + 1:]
    return poly


def inside_triangle(p, a, b, c):
    """Inside or on the border: a point on the cut would leave a sliver behind."""
    return cross2(a, b, p) >= -1e-12 and cross2(b, c, p) >= -1e-12 and cross2(c, a, p) >= -1e-12


def ear_clip(poly, xy):
    """Counter-clockwise polygon (ids, may repeat at bridges) to triangles."""
    poly = list(poly)
    tris = []
    while len(poly) > 3:
        best = None
        n = len(poly)
        for i in range(n):
            a, b, c = poly[i - 1], poly[i], poly[(i + 1) % n]
            pa, pb, pc = xy[a], xy[b], xy[c]
            if cross2(pa, pb, pc) <= 1e-12:
                continue
            if any(inside_triangle(xy[v], pa, pb, pc) for v in poly if xy[v] not in (pa, pb, pc)):
                continue
            angles = [angle_at(pa, pb, pc), angle_at(pb, pc, pa), angle_at(pc, pa, pb)]
            score = min(angles)
            if best is None or score > best[0]:
                best = (score, i)
        if best is None:
            raise RuntimeError("no ear found")
        i = best[1]
        n = len(poly)
        tris.append((poly[i - 1], poly[i], poly[(i + 1) % n]))
        del poly[i]
    tris.append(tuple(poly))
    return tris


def angle_at(p, a, b):
    """Angle at p between a and b."""
    ux, uy = a[0] - p[0], a[1] - p[1]
    vx, vy = b[0] - p[0], b[1] - p[1]
    return math.atan2(abs(ux * vy - uy * vx), ux * vx + uy * vy)


def delaunay_flips(tris, xy, fixed_edges):
    """Lawson flips of the edges not on the outline until the mesh is Delaunay."""
    tris = [list(t) for t in tris]
    changed = True
    while changed:
        changed = False
        edge_owner = {}
        for ti, t in enumerate(tris):
            for k in range(3):
                edge_owner.setdefault(frozenset((t[k], t[(k + 1) % 3])), []).append(ti)
        for edge, owners in edge_owner.items():
            if len(owners) != 2 or edge in fixed_edges:
                continue
            t1, t2 = tris[owners[0]], tris[owners[1]]
            a, b = tuple(edge)
            c = next(v for v in t1 if v not in edge)
            d = next(v for v in t2 if v not in edge)
            opposite = angle_at(xy[c], xy[a], xy[b]) + angle_at(xy[d], xy[a], xy[b])
            if opposite <= math.pi + 1e-9:
                continue
            # Flip a-b to c-d; keep counter-clockwise order.
            n1 = [c, d, a] if cross2(xy[c], xy[d], xy[a]) > 0 else [d, c, a]
            n2 = [c, d, b] if cross2(xy[c], xy[d], xy[b]) > 0 else [d, c, b]
            if cross2(xy[n1[0]], xy[n1[1]], xy[n1[2]]) <= 1e-12 or cross2(xy[n2[0]], xy[n2[1]], xy[n2[2]]) <= 1e-12:
                continue
            tris[owners[0]], tris[owners[1]] = n1, n2
            changed = True
            break
    return [tuple(t) for t in tris]


# ------------------------------------------------------------- extrusion --


def norm2(x, y):
    length = math.hypot(x, y)
    return (x / length, y / length)


def build(ray_length, bulge, depth_scale):
    """Mesh in outline units: positions, normals, triangles (before fitting)."""
    parts = outline(ray_length)
    xy, sharp, loops = [], [], []
    tris_2d = []
    fixed = set()
    for outer, holes in parts:
        assert signed_area(outer) > 0, "outer loops run counter-clockwise"
        part_loops = []
        for loop in [outer] + holes:
            ids = list(range(len(xy), len(xy) + len(loop)))
            xy += [(x, y) for x, y, _ in loop]
            sharp += [s for _, _, s in loop]
            part_loops.append(ids)
        for h in part_loops[1:]:
            assert signed_area([xy[i] for i in h]) < 0, "holes run clockwise"
        loops += part_loops
        edges = [(ids[k], ids[(k + 1) % len(ids)]) for ids in part_loops for k in range(len(ids))]
        fixed |= {frozenset(e) for e in edges}
        poly = bridge_holes(part_loops[0], part_loops[1:], xy, edges)
        tris_2d += delaunay_flips(ear_clip(poly, xy), xy, fixed)

    positions, normals, triangles = [], [], []
    h = kHalfDepth / depth_scale

    def vertex(p, n):
        positions.append(p)
        normals.append(n)
        return len(positions) - 1

    count = len(xy)
    front = [vertex((x, y, h), (0.0, 0.0, 1.0)) for x, y in xy]
    back = [vertex((x, y, -h), (0.0, 0.0, -1.0)) for x, y in xy]
    for a, b, c in tris_2d:
        triangles.append((front[a], front[b], front[c]))
    for a, b, c in tris_2d:
        triangles.append((back[a], back[c], back[b]))

    # Profile of the wall: the circle through (0, h), (bulge, 0), (0, -h);
    # its normal at the front edge leans forward by `tilt`.
    centre = (bulge * bulge - h * h) / (2.0 * bulge)
    tilt = math.atan2(h, -centre)
    cos_t, sin_t = math.cos(tilt), math.sin(tilt)
    for ids in loops:
        n = len(ids)
        edge_normals = []
        for k in range(n):
            (px, py), (qx, qy) = xy[ids[k]], xy[ids[(k + 1) % n]]
            edge_normals.append(norm2(qy - py, -(qx - px)))  # right of travel = outside
        columns_in, columns_out = [], []
        for k in range(n):
            before, after = edge_normals[k - 1], edge_normals[k]
            dot = before[0] * after[0] + before[1] * after[1]
            mitre = ((before[0] + after[0]) / (1.0 + dot), (before[1] + after[1]) / (1.0 + dot))
            x, y = xy[ids[k]]
            middle = (x + bulge * mitre[0], y + bulge * mitre[1], 0.0)

            def column(nx, ny):
                return (vertex((x, y, h), (nx * cos_t, ny * cos_t, sin_t)),
                        vertex(middle, (nx, ny, 0.0)),
                        vertex((x, y, -h), (nx * cos_t, ny * cos_t, -sin_t)))

            if sharp[ids[k]]:
                columns_in.append(column(*before))
                columns_out.append(column(*after))
            else:
                smooth = norm2(before[0] + after[0], before[1] + after[1])
                c = column(*smooth)
                columns_in.append(c)
                columns_out.append(c)
        for k in range(n):
            a, b = columns_out[k], columns_in[(k + 1) % n]
            for row in range(2):
                # Seen from outside, a is on the left and the front row on top.
                quad = (a[row], a[row + 1], b[row + 1], b[row])
                triangles.append((quad[0], quad[1], quad[2]))
                triangles.append((quad[0], quad[2], quad[3]))
    return positions, normals, triangles


def fitted(ray_length):
    """Builds, then maps the bounds onto the target box; returns the mesh and
    the width-to-height ratio before the mapping."""
    # Bulge and depth are in final units; one pass to find the scale first.
    positions, _, _ = build(ray_length, kBulge, 1.0)
    xs = [p[0] for p in positions]
    ys = [p[1] for p in positions]
    scale = 2.0 * kHalfHeight / (max(ys) - min(ys))
    positions, normals, triangles = build(ray_length, kBulge / scale, scale)
    xs = [p[0] for p in positions]
    ys = [p[1] for p in positions]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    ratio = (x1 - x0) / (y1 - y0)
    sx = 2.0 / (x1 - x0)
    sy = 2.0 * kHalfHeight / (y1 - y0)
    out_p, out_n = [], []
    for (x, y, z), (nx, ny, nz) in zip(positions, normals):
        fx = (x - x0) / (x1 - x0) * 2.0 - 1.0
        fy = (y - y0) / (y1 - y0) * (2.0 * kHalfHeight) - kHalfHeight
        fz = kHalfDepth if z > 0 else (-kHalfDepth if z < 0 else 0.0)
        out_p.append((fx, fy, fz))
        # Normals follow the inverse transpose of the (nearly uniform) scale.
        mx, my, mz = nx / sx, ny / sy, nz / scale if nz else 0.0
        length = math.sqrt(mx * mx + my * my + mz * mz)
        out_n.append((mx / length, my / length, mz / length))
    return out_p, out_n, triangles, ratio


def make_mesh():
    target = 1.0 / kHalfHeight
    ray = 0.5
    for _ in range(40):  # the speed lines' length sets the width
        _, _, _, ratio = fitted(ray)
        ray += (target - ratio) * 1.32 * 0.9
    positions, normals, triangles, ratio = fitted(ray)
    assert abs(ratio - target) < 1e-6, ratio
    return positions, normals, triangles


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def finish(positions, normals, triangles):
    """Rounds to float, adds uvs and colours, checks the mesh."""
    positions = [tuple(f32(c) for c in p) for p in positions]
    normals = [tuple(f32(c) for c in n) for n in normals]
    uvs = [(f32(f32(x + 1.0) / 2.0), f32(f32(y + f32(kHalfHeight)) / f32(2.0 * kHalfHeight))) for x, y, _ in positions]
    gx, gy = math.cos(kGradientAngle), math.sin(kGradientAngle)
    ts = [x * gx + y * gy for x, y, _ in positions]
    t0, t1 = min(ts), max(ts)
    colours = []
    for t in ts:
        f = (t - t0) / (t1 - t0)
        colours.append(tuple(int(math.floor(a + (b - a) * f + 0.5)) for a, b in zip(kColourFrom, kColourTo)) + (255,))
    assert len(positions) == 413 and len(triangles) == 416
    for a, b, c in triangles:
        pa, pb, pc = positions[a], positions[b], positions[c]
        u = [pb[i] - pa[i] for i in range(3)]
        v = [pc[i] - pa[i] for i in range(3)]
        cr = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        s = [normals[a][i] + normals[b][i] + normals[c][i] for i in range(3)]
        assert sum(cr[i] * cr[i] for i in range(3)) > 1e-10, "degenerate triangle"
        assert sum(cr[i] * s[i] for i in range(3)) > 0, "triangle wound against its normals"
    return positions, normals, uvs, colours


def number(v):
    text = "%.9g" % v
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def write_cpp(path, positions, normals, uvs, colours, triangles):
    def rows(values, per_line):
        lines = []
        for i in range(0, len(values), per_line):
            lines.append("    " + ", ".join(values[i:i + per_line]) + ",")
        return "\n".join(lines)

    with open(path, "w") as out:
        out.write("""// The logo mark's mesh: a stencil "P" with three speed lines and a triangular
// counter, extruded along Z with rounded side walls (front and back caps of 70
// outline points and 68 triangles each, walls of three rows), fitted to x -1..1,
// y -0.65964..0.65964, z -0.1666..0.1666. Generated by tools/logo_mark/generate.py,
// which describes the construction; edit that and run it again rather than
// editing these numbers.
#include "model/shapes/logo_mark_data.h"

namespace pl::shapes {

""")
        out.write("const float kLogoMarkPositions[kLogoMarkVertexCount * 3] = {\n")
        out.write(rows([number(c) for p in positions for c in p], 6) + "\n};\n\n")
        out.write("const float kLogoMarkNormals[kLogoMarkVertexCount * 3] = {\n")
        out.write(rows([number(c) for n in normals for c in n], 6) + "\n};\n\n")
        out.write("const float kLogoMarkUVs[kLogoMarkVertexCount * 2] = {\n")
        out.write(rows([number(c) for uv in uvs for c in uv], 8) + "\n};\n\n")
        out.write("// R, G, B, A per vertex.\n")
        out.write("const uint8_t kLogoMarkColors[kLogoMarkVertexCount * 4] = {\n")
        out.write(rows([str(c) for col in colours for c in col], 16) + "\n};\n\n")
        out.write("const uint16_t kLogoMarkIndices[kLogoMarkTriangleCount * 3] = {\n")
        out.write(rows([str(i) for t in triangles for i in t], 15) + "\n};\n\n")
        out.write("}  // namespace pl::shapes\n")


def main():
    positions, normals, triangles = make_mesh()
    positions, normals, uvs, colours = finish(positions, normals, triangles)
    write_cpp(sys.argv[1], positions, normals, uvs, colours, triangles)


if __name__ == "__main__":
    main()
