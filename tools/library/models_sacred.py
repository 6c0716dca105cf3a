"""Sacred-geometry line figures: the lines are the point, so every model asks
for the full wireframe; flat figures ask for a front video projection."""
import math

from common import mat
from glb_writer import Model, Part
from mesh import (torus, tube, merge, sphere, polyhedron_solid, icosahedron, dodecahedron, edges_of, TAU, sub, norm,
                  length, subdivide_to)

FLAT = {"prismaloom_wire": "full", "prismaloom_logo": "none", "prismaloom_video_map": "front"}
SOLID = {"prismaloom_wire": "full", "prismaloom_logo": "none"}


def ring(cx, cy, r, thickness=0.018, nu=72, nv=8, z=0.0):
    return torus(r, thickness, nu, nv).rotate((1, 0, 0), math.pi / 2).translate(cx, cy, z)


def line(a, b, r=0.01, sides=8):
    return tube([a, b], r, sides)


def _part(name, meshes, colour, metal=0.6, rough=0.3, emissive=None):
    m = merge(*meshes)
    m.uv = None
    return Part(name, m, mat(name, colour, metal, rough, emissive=emissive), crease=60)


def seed_of_life():
    r = 0.42
    rings = [ring(0, 0, r)]
    for k in range(6):
        a = math.pi / 2 + k * math.pi / 3
        rings.append(ring(r * math.cos(a), r * math.sin(a), r))
    rings.append(ring(0, 0, 2 * r, 0.025))
    return Model("Seed of Life", [_part("Gold_Lines", rings, (1.0, 0.8, 0.3), emissive=(0.2, 0.15, 0.02))],
                 extras=FLAT)


def flower_of_life():
    r = 0.29
    centres = {(0.0, 0.0)}
    for ring_k in range(1, 3):
        for k in range(6):
            a = k * math.pi / 3
            b = a + 2 * math.pi / 3
            for j in range(ring_k):
                x = ring_k * r * math.cos(a) + j * r * math.cos(b)
                y = ring_k * r * math.sin(a) + j * r * math.sin(b)
                centres.add((round(x, 6), round(y, 6)))
    rings = [ring(x, y, r, 0.012, 64, 6) for x, y in sorted(centres)]
    rings += [ring(0, 0, 3 * r, 0.02, 96, 8), ring(0, 0, 3 * r + 0.05, 0.012, 96, 6)]
    return Model("Flower of Life", [_part("Light_Lines", rings, (0.75, 0.9, 1.0), emissive=(0.1, 0.15, 0.2))],
                 extras=FLAT)


def metatrons_cube():
    s = 0.21
    centres = [(0.0, 0.0, 0.0)]
    for d in (2 * s, 4 * s):
        for k in range(6):
            a = math.pi / 2 + k * math.pi / 3
            centres.append((d * math.cos(a), d * math.sin(a), 0.0))
    circles = [ring(c[0], c[1], s, 0.012, 56, 6) for c in centres]
    lines = []
    for i in range(len(centres)):
        for j in range(i + 1, len(centres)):
            lines.append(line(centres[i], centres[j], 0.007, 6))
    return Model("Metatron's Cube", [_part("Circles", circles, (0.95, 0.8, 0.35), emissive=(0.2, 0.15, 0.02)),
                                     _part("Lines", lines, (0.7, 0.85, 1.0), emissive=(0.1, 0.15, 0.2))],
                 extras=FLAT)


def sri_yantra():
    R = 0.62
    # (apex y, base y, half width) of the nine interlocking triangles
    down = [(-1.0, 0.62, 0.78), (-0.78, 0.42, 0.62), (-0.55, 0.3, 0.46), (-0.36, 0.16, 0.32), (-0.2, 0.06, 0.2)]
    up = [(1.0, -0.45, 0.9), (0.72, -0.3, 0.7), (0.5, -0.16, 0.5), (0.3, -0.02, 0.3)]
    tris = []
    for k, (apex, base, hw) in enumerate(down + up):
        pts = [(0.0, apex * R, 0.0), (hw * R, base * R, 0.0), (-hw * R, base * R, 0.0)]
        tris.append(tube(pts + [pts[0]], 0.012, 6, closed=False))
    circles = [ring(0, 0, R * 1.06, 0.014), ring(0, 0, R * 1.3, 0.014), ring(0, 0, R * 1.36, 0.012)]
    petals = []
    for count, rad, size in ((8, R * 1.18, 0.11), (16, R * 1.33, 0.07)):
        for k in range(count):
            a = TAU * k / count
            pts = []
            for j in range(13):
                t = math.pi * j / 12
                w = size * math.sin(t)
                rr = rad - size + 2 * size * (1 - math.cos(t)) / 2
                pts.append((rr * math.cos(a) - w * math.sin(a) * 0.8, rr * math.sin(a) + w * math.cos(a) * 0.8, 0))
            for j in range(12, -1, -1):
                t = math.pi * j / 12
                w = -size * math.sin(t)
                rr = rad - size + 2 * size * (1 - math.cos(t)) / 2
                pts.append((rr * math.cos(a) - w * math.sin(a) * 0.8, rr * math.sin(a) + w * math.cos(a) * 0.8, 0))
            petals.append(tube(pts[:-1], 0.008, 5, closed=True))
    # square gates
    g = R * 1.55
    gate = []
    for k in range(4):
        a = k * math.pi / 2
        c, s_ = math.cos(a), math.sin(a)

        def rot(x, y):
            return (x * c - y * s_, x * s_ + y * c, 0.0)
        pts = [(-g, g), (-0.22, g), (-0.22, g + 0.12), (0.22, g + 0.12), (0.22, g), (g, g)]
        gate.append(tube([rot(x, y) for x, y in pts], 0.014, 6))
    bindu = sphere(0.035, 16, 8)
    return Model("Sri Yantra", [_part("Triangles", tris + [bindu], (1.0, 0.55, 0.15), emissive=(0.25, 0.1, 0.0)),
                                _part("Lotus", petals + circles, (1.0, 0.3, 0.45), emissive=(0.2, 0.05, 0.1)),
                                _part("Gates", gate, (0.95, 0.85, 0.4), emissive=(0.15, 0.12, 0.02))],
                 extras=FLAT)


def _tetra(scale, flip):
    v = [(1, 1, 1), (-1, -1, 1), (-1, 1, -1), (1, -1, -1)]
    if flip:
        v = [(-x, -y, -z) for x, y, z in v]
    v = [(x * scale / math.sqrt(3), y * scale / math.sqrt(3), z * scale / math.sqrt(3)) for x, y, z in v]
    return v, [(0, 1, 2), (0, 3, 1), (0, 2, 3), (1, 3, 2)]


def merkaba():
    parts = []
    from mesh import rot_matrix, mat_apply
    upright = rot_matrix((1, 0, -1), math.acos(1 / math.sqrt(3)))  # one apex up, the other down
    for flip, name, colour in ((False, "Sun_Tetrahedron", (1.0, 0.8, 0.3)), (True, "Earth_Tetrahedron",
                                                                              (0.6, 0.8, 1.0))):
        v, f = _tetra(1.0, flip)
        v = [mat_apply(upright, p) for p in v]
        solid = polyhedron_solid(v, f, 1024)
        edges = [line(v[a], v[b], 0.02, 10) for a, b in edges_of(f)]
        edges += [sphere(0.035, 12, 6, p) for p in v]
        parts.append(Part(name, solid, mat(name, colour, 0.3, 0.25, alpha=0.55), crease=0))
        parts.append(_part(name + "_Edges", edges, colour, 0.9, 0.2))
    return Model("Merkaba", parts, extras=SOLID)


def vector_equilibrium():
    v = []
    for a in (-1, 1):
        for b in (-1, 1):
            v += [(a, b, 0), (a, 0, b), (0, a, b)]
    s = 1 / math.sqrt(2)
    v = [(x * s, y * s, z * s) for x, y, z in v]
    edges = []
    for i in range(12):
        for j in range(i + 1, 12):
            if abs(length(sub(v[i], v[j])) - 1.0) < 1e-6:
                edges.append(line(v[i], v[j], 0.018, 10))
    spokes = [line((0, 0, 0), p, 0.01, 8) for p in v]
    nodes = [sphere(0.05, 14, 8, p) for p in v] + [sphere(0.06, 16, 8)]
    return Model("Vector Equilibrium", [_part("Edges", edges, (0.9, 0.9, 0.95), 0.9, 0.2),
                                        _part("Radial_Lines", spokes, (1.0, 0.75, 0.3), 0.6, 0.3,
                                              emissive=(0.2, 0.12, 0.0)),
                                        _part("Nodes", nodes, (1.0, 0.4, 0.3), 0.5, 0.3)],
                 extras=SOLID)


def platonic_nest():
    solids = []
    iv, ifc = icosahedron()
    dv, dfc = dodecahedron()
    octa = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    ofc = [(0, 2, 4), (0, 4, 3), (0, 3, 5), (0, 5, 2), (1, 4, 2), (1, 3, 4), (1, 5, 3), (1, 2, 5)]
    cv = [(x / math.sqrt(3), y / math.sqrt(3), z / math.sqrt(3)) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    cfc = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    tv, tfc = _tetra(1.0, False)
    spec = [("Icosahedron", iv, ifc, 1.0, (0.4, 0.7, 1.0)), ("Dodecahedron", dv, dfc, 0.8, (0.5, 1.0, 0.6)),
            ("Cube", cv, cfc, 0.62, (1.0, 0.85, 0.3)), ("Octahedron", octa, ofc, 0.48, (1.0, 0.45, 0.3)),
            ("Tetrahedron", tv, tfc, 0.36, (0.9, 0.4, 1.0))]
    for name, v, f, sc, colour in spec:
        pts = [(x * sc, y * sc, z * sc) for x, y, z in v]
        lines = [line(pts[a], pts[b], 0.012, 8) for a, b in edges_of(f)]
        lines += [sphere(0.022, 10, 6, p) for p in pts]
        solids.append(_part(name, lines, colour, 0.6, 0.3, emissive=tuple(c * 0.15 for c in colour)))
    return Model("Platonic Nest", solids, extras=SOLID)


def torus_field():
    R, r = 0.62, 0.5
    lines = []
    for k in range(18):
        off = TAU * k / 18
        pts = []
        for j in range(120):
            t = TAU * j / 120
            th, ph = t, 2 * t + off
            rr = R + r * math.cos(ph)
            pts.append((rr * math.cos(th), r * math.sin(ph), rr * math.sin(th)))
        lines.append(tube(pts, 0.008, 6, closed=True))
    axis = line((0, -0.95, 0), (0, 0.95, 0), 0.015, 10)
    core = sphere(0.08, 20, 10)
    return Model("Torus Field", [_part("Field_Lines", lines, (0.3, 0.9, 1.0), 0.4, 0.3, emissive=(0.05, 0.2, 0.3)),
                                 _part("Axis", [axis, core], (1.0, 0.8, 0.4), 0.6, 0.3, emissive=(0.3, 0.2, 0.05))],
                 extras=SOLID)


MODELS = {
    "seed_of_life.glb": seed_of_life,
    "flower_of_life.glb": flower_of_life,
    "metatrons_cube.glb": metatrons_cube,
    "sri_yantra.glb": sri_yantra,
    "merkaba.glb": merkaba,
    "vector_equilibrium.glb": vector_equilibrium,
    "platonic_nest.glb": platonic_nest,
    "torus_field.glb": torus_field,
}
