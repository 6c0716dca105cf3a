"""Heart, peace sign, disco ball, star, diamond, lightning bolt, mushroom."""
import math

from common import mat, Rng, fibonacci_sphere
from glb_writer import Model, Part
from mesh import (radial_surface, implicit_radius, torus, superellipse_section, rounded_box, merge, Mesh, sphere,
                  extrude, star_poly, subdivide_to, polyhedron_solid, lathe, cylinder, ellipsoid, look_frame, add, mul,
                  norm, TAU, subdivide)


def heart():
    def inside(p):
        x, y, z = p[0], p[2] * 1.6, p[1] + 0.1  # formula is z up, y depth
        a = x * x + 2.25 * y * y + z * z - 1
        return a * a * a - x * x * z ** 3 - 0.1125 * y * y * z ** 3 < 0
    m = radial_surface(implicit_radius(inside, (0, 0.0, 0), 1.6, 48), 128, 96)
    m.scale(0.9)
    return Model("Heart", [Part("Heart", m, mat("Heart_Red", (0.85, 0.04, 0.12), 0.1, 0.3), crease=80)])


def peace_sign():
    ring = torus(0.85, 0.0, 96, 16, superellipse_section(0.12, 0.11, 5)).rotate((1, 0, 0), math.pi / 2)
    bars = [rounded_box(0.2, 1.72, 0.2, 0.08, 8)]
    for s in (1, -1):
        b = rounded_box(0.2, 0.95, 0.2, 0.08, 8).translate(0, -0.47, 0).rotate((0, 0, 1), s * math.pi / 4)
        bars.append(b)
    m = merge(ring, *bars)
    m.uv = None
    return Model("Peace Sign", [Part("Peace_Sign", m, mat("Peace_Chrome", (0.85, 0.87, 0.9), 0.9, 0.2), crease=45)])


def disco_ball():
    core = sphere(0.96, 48, 24)
    tiles = []
    rows = 34
    for j in range(rows):
        ph0 = math.pi * j / rows
        ph1 = math.pi * (j + 1) / rows
        phm = 0.5 * (ph0 + ph1)
        ring = max(4, int(round(2 * rows * math.sin(phm))))
        for i in range(ring):
            th0 = TAU * i / ring
            th1 = TAU * (i + 1) / ring
            g = 0.12  # grout gap as a fraction of the tile
            a0, a1 = ph0 + (ph1 - ph0) * g / 2, ph1 - (ph1 - ph0) * g / 2
            b0, b1 = th0 + (th1 - th0) * g / 2, th1 - (th1 - th0) * g / 2

            def pt(ph, th, r):
                return (r * math.sin(ph) * math.sin(th), -r * math.cos(ph), r * math.sin(ph) * math.cos(th))
            # flat tile: its four corners on a plane tangent at the tile's centre
            c = pt(0.5 * (a0 + a1), 0.5 * (b0 + b1), 1.0)
            n = norm(c)
            corners = []
            for ph, th in ((a0, b0), (a0, b1), (a1, b1), (a1, b0)):
                q = pt(ph, th, 1.0)
                t = 1.0 / max(0.5, q[0] * n[0] + q[1] * n[1] + q[2] * n[2])
                corners.append(mul(q, t))
            inner = [mul(q, 0.95) for q in corners]
            pos = corners + inner
            tris = [(0, 1, 2), (0, 2, 3), (4, 6, 5), (4, 7, 6)]
            for k in range(4):
                a, b = k, (k + 1) % 4
                tris += [(a, a + 4, b + 4), (a, b + 4, b)]
            t = Mesh(pos, tris).drop_degenerate()
            t.orient_outward()
            tiles.append(t)
    mirrors = merge(*tiles)
    mirrors.flat = True
    cap = merge(cylinder(0.1, 0.1, 16, 0.02, (0, 1.0, 0)),
                lathe([(0, 1.05), (0.05, 1.05), (0.05, 1.18), (0, 1.18)], 12))
    cap.uv = None
    return Model("Disco Ball", [
        Part("Mirrors", mirrors, mat("Mirror_Tiles", (0.9, 0.92, 0.95), 1.0, 0.08), crease=0),
        Part("Core", core, mat("Grout", (0.08, 0.08, 0.09), 0.2, 0.8)),
        Part("Cap", cap, mat("Cap", (0.7, 0.7, 0.72), 1.0, 0.3), crease=45)],
        extras={"prismaloom_logo": "none", "prismaloom_video_map": "spherical"})


def _faceted_extrude(outline, depth, rim):
    """Outline (CCW) extruded into a faceted solid: a thin side band of height
    rim, then each face rises to a central apex (depth/2 in front and behind)."""
    n = len(outline)
    pos = [(x, y, rim / 2) for x, y in outline] + [(x, y, -rim / 2) for x, y in outline]
    pos += [(0, 0, depth / 2), (0, 0, -depth / 2)]
    f, b = 2 * n, 2 * n + 1
    tris = []
    for i in range(n):
        j = (i + 1) % n
        tris += [(i, j, f), (j + n, i + n, b), (i, i + n, j + n), (i, j + n, j)]
    m = Mesh(pos, tris)
    m.orient_outward()
    m.flat = True
    return m


def star():
    m = _faceted_extrude(star_poly(5, 1.0, 0.42), 0.5, 0.12)
    subdivide_to(m, 2000)
    return Model("Star", [Part("Star", m, mat("Star_Gold", (1.0, 0.78, 0.15), 0.9, 0.25), crease=0)])


def diamond():
    """Round brilliant cut: table, 8 star, 8 kite and 16 upper girdle facets on
    the crown; girdle band; 8 main and 16 lower girdle facets down to the
    culet. Every edge is shared by exactly two facets."""
    deg = TAU / 8
    table_r, table_y = 0.56, 0.36
    star_r, star_y = 0.78, 0.27
    girdle_y = 0.03
    lower_r, lower_y = 0.55, -0.5
    culet_y = -0.88

    def ring(r, y, count, offset=0.0):
        return [(r * math.cos(TAU * (k + offset) / count), y, r * math.sin(TAU * (k + offset) / count))
                for k in range(count)]
    verts = (ring(table_r, table_y, 8) + ring(star_r, star_y, 8, 0.5) + ring(1.0, girdle_y, 16) +
             ring(1.0, -girdle_y, 16) + ring(lower_r, lower_y, 8, 0.5) + [(0.0, culet_y, 0.0)])
    T, S, G, H, Q, C = 0, 8, 16, 32, 48, 56
    faces = [[T + i for i in range(8)]]
    for i in range(8):
        j, p = (i + 1) % 8, (i - 1) % 8
        faces.append([T + i, T + j, S + i])                       # star facet
        faces.append([T + i, S + p, G + 2 * i, S + i])             # kite (bezel) facet
        faces.append([S + i, G + 2 * i, G + 2 * i + 1])           # upper girdle facets
        faces.append([S + i, G + 2 * i + 1, G + (2 * i + 2) % 16])
        faces.append([C, Q + p, H + 2 * i, Q + i])                 # pavilion main facet
        faces.append([Q + i, H + 2 * i, H + 2 * i + 1])           # lower girdle facets
        faces.append([Q + i, H + 2 * i + 1, H + (2 * i + 2) % 16])
    for k in range(16):
        faces.append([G + k, G + (k + 1) % 16, H + (k + 1) % 16, H + k])  # girdle band
    m = polyhedron_solid(verts, faces, 2400)
    return Model("Diamond", [Part("Diamond", m, mat("Diamond", (0.82, 0.92, 1.0), 0.6, 0.05), crease=0)])


def lightning_bolt():
    outline = [(0.15, 1.0), (-0.45, -0.05), (-0.02, -0.05), (-0.25, -1.0), (0.5, 0.2), (0.06, 0.2), (0.38, 1.0)]
    m = extrude(outline, 0.25, 0.05, 3)
    m.uv = None
    subdivide_to(m, 2000)
    return Model("Lightning Bolt", [Part("Bolt", m, mat("Bolt_Yellow", (1.0, 0.85, 0.05), 0.3, 0.3,
                                                        emissive=(0.25, 0.2, 0.0)), crease=40)])


def mushroom():
    cap_prof = []
    for k in range(33):
        a = math.pi / 2 * k / 32
        cap_prof.append((1.0 * math.sin(a) ** 0.9, 0.25 + 0.75 * math.cos(a)))
    cap_prof = list(reversed(cap_prof))  # rim -> top
    under = [(0.0, 0.32), (0.3, 0.3), (0.6, 0.26), (0.9, 0.2)]
    prof = under + [(1.02, 0.22)] + cap_prof[1:]
    prof[-1] = (0.0, 1.0)
    cap = lathe(prof, 96, radial=lambda th, t: 1.0 + (0.015 * math.sin(48 * th) if t < 0.12 else 0.0))
    cap.uv = None
    stem = lathe([(0, -0.9), (0.38, -0.9), (0.42, -0.8), (0.36, -0.4), (0.3, 0.0), (0.28, 0.3), (0.0, 0.3)], 48)
    stem.uv = None
    spots = []
    rng = Rng(11)
    for d in fibonacci_sphere(40):
        if d[1] < 0.35:
            continue
        r = rng.uniform(0.08, 0.14)
        # the cap is roughly the unit sphere's upper part lifted to y 0.25..1
        p = (d[0], 0.25 + 0.75 * d[1], d[2])
        s, u, f = look_frame(norm((d[0], d[1] / 0.75, d[2])))
        spot = ellipsoid(r, r, 0.035, 16, 8)
        spot.pos = [add(p, add(add(mul(s, q[0]), mul(u, q[1])), mul(f, q[2]))) for q in spot.pos]
        spot.orient_outward()
        spots.append(spot)
    return Model("Mushroom", [
        Part("Cap", cap, mat("Cap_Red", (0.85, 0.08, 0.06), 0.0, 0.4), crease=50),
        Part("Spots", merge(*spots), mat("Spots", (0.98, 0.96, 0.9), 0.0, 0.6)),
        Part("Stem", stem, mat("Stem", (0.95, 0.92, 0.82), 0.0, 0.7), crease=50)])


MODELS = {
    "heart.glb": heart,
    "peace_sign.glb": peace_sign,
    "disco_ball.glb": disco_ball,
    "star.glb": star,
    "diamond.glb": diamond,
    "lightning_bolt.glb": lightning_bolt,
    "mushroom.glb": mushroom,
}
