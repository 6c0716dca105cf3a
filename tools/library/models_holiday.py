"""Christmas tree, snowflake, gift."""
import math

from common import mat, Rng
from glb_writer import Model, Part
from mesh import (lathe, cylinder, extrude, star_poly, merge, sphere, rounded_box, torus, tube, bezier, subdivide_to,
                  TAU)


def christmas_tree():
    tiers = []
    for k, (y0, h, r) in enumerate(((-0.55, 0.75, 0.85), (-0.1, 0.65, 0.68), (0.3, 0.6, 0.5), (0.65, 0.5, 0.32))):
        prof = [(0, y0), (r * 0.55, y0 + 0.06), (r, y0), (r * 0.06, y0 + h), (0, y0 + h)]
        tiers.append(lathe(prof, 96, radial=lambda th, t: 1 + 0.06 * math.sin(12 * th) * (1 if t < 0.6 else 0)))
    tree = merge(*tiers)
    tree.uv = None
    trunk = cylinder(0.13, 0.3, 24, 0.02, (0, -0.68, 0))
    trunk.uv = None
    star = extrude(star_poly(5, 0.22, 0.09), 0.08, 0.02, 2).translate(0, 1.3, 0)
    star.uv = None
    rng = Rng(5)
    colours = [(0.9, 0.1, 0.1), (0.1, 0.3, 0.9), (0.95, 0.75, 0.1), (0.8, 0.2, 0.8)]
    balls = [[] for _ in colours]
    for k in range(26):
        y = rng.uniform(-0.5, 0.85)
        # radius of the tier surface at this height, roughly
        r = 0.85 * (1.05 - (y + 0.55) / 1.7) * 0.9
        a = rng.uniform(0, TAU)
        balls[k % 4].append(sphere(0.06, 16, 8, (r * math.sin(a), y, r * math.cos(a))))
    parts = [Part("Tree", tree, mat("Needles", (0.05, 0.45, 0.15), 0.0, 0.7), crease=50),
             Part("Trunk", trunk, mat("Trunk", (0.4, 0.25, 0.12), 0.0, 0.8), crease=45),
             Part("Star", star, mat("Tree_Star", (1.0, 0.85, 0.2), 0.8, 0.25, emissive=(0.4, 0.3, 0.0)), crease=30)]
    for k, c in enumerate(colours):
        bm = merge(*balls[k])
        bm.uv = None
        parts.append(Part("Baubles_%d" % (k + 1), bm, mat("Bauble_%d" % (k + 1), c, 0.8, 0.2)))
    return Model("Christmas Tree", parts)


def snowflake():
    arms = []
    for k in range(6):
        a = k * math.pi / 3
        pieces = [rounded_box(0.09, 1.0, 0.06, 0.03, 4).translate(0, 0.5, 0)]
        for y, l in ((0.35, 0.28), (0.62, 0.2), (0.82, 0.12)):
            for s in (1, -1):
                pieces.append(rounded_box(0.06, l, 0.05, 0.02, 3).translate(0, l / 2, 0)
                              .rotate((0, 0, 1), s * math.pi / 3).translate(0, y, 0))
        arm = merge(*pieces).rotate((0, 0, 1), a)
        arms.append(arm)
    hexagon = extrude([(0.2 * math.cos(t * math.pi / 3), 0.2 * math.sin(t * math.pi / 3)) for t in range(6)],
                      0.08, 0.02, 2)
    hexagon.uv = None
    m = merge(*arms, hexagon)
    m.uv = None
    return Model("Snowflake", [Part("Snowflake", m, mat("Ice", (0.8, 0.92, 1.0), 0.3, 0.15,
                                                        emissive=(0.1, 0.15, 0.2)), crease=40)],
                 extras={"prismaloom_logo": "none"})


def gift():
    box_ = rounded_box(1.3, 1.0, 1.3, 0.04, 10, (0, -0.1, 0))
    lid = rounded_box(1.38, 0.22, 1.38, 0.04, 10, (0, 0.45, 0))
    for m in (box_, lid):
        m.uv = None
    ribbon = [rounded_box(0.24, 1.26, 1.41, 0.02, 4, (0, 0.0, 0)), rounded_box(1.41, 1.26, 0.24, 0.02, 4, (0, 0.0, 0))]
    loops = []
    for s in (1, -1):
        path = bezier((0, 0.58, 0), (s * 0.5, 1.05, 0.1), (s * 0.6, 0.55, -0.1), (0, 0.58, 0), 24)
        loops.append(tube(path[:-1], 0.06, 10, closed=True, section=lambda ph: (math.cos(ph) * 1.6, math.sin(ph) * 0.5)))
    knot = sphere(0.1, 16, 8, (0, 0.6, 0))
    tails = [tube(bezier((0, 0.58, 0), (s * 0.2, 0.6, 0.3), (s * 0.3, 0.5, 0.55), (s * 0.35, 0.3, 0.72), 10), 0.05, 8,
                  section=lambda ph: (math.cos(ph) * 1.6, math.sin(ph) * 0.4)) for s in (1, -1)]
    rib = merge(*ribbon, *loops, knot, *tails)
    rib.uv = None
    # a hanging tag on the front face: the logo spot
    tag = rounded_box(0.42, 0.28, 0.02, 0.03, 6)
    tag.rotate((0, 0, 1), -0.18).translate(0.38, -0.25, 0.665)
    xs = [p[0] for p in tag.pos]
    ys = [p[1] for p in tag.pos]
    tag.uv = [((p[0] - min(xs)) / (max(xs) - min(xs)), 1 - (p[1] - min(ys)) / (max(ys) - min(ys))) for p in tag.pos]
    string = tube([(0.0, 0.3, 0.665), (0.2, 0.0, 0.67), (0.25, -0.15, 0.67)], 0.008, 6)
    rib2 = merge(rib, string)
    rib2.uv = None
    return Model("Gift", [
        Part("Box", merge(box_, lid), mat("Wrapping", (0.1, 0.45, 0.85), 0.1, 0.5), crease=45),
        Part("Ribbon", rib2, mat("Ribbon", (0.95, 0.8, 0.2), 0.6, 0.3), crease=50),
        Part("Gift_Tag_Logo", tag, mat("Gift_Tag_Logo", (0.97, 0.95, 0.9), 0.0, 0.7), crease=30)])


MODELS = {
    "christmas_tree.glb": christmas_tree,
    "snowflake.glb": snowflake,
    "gift.glb": gift,
}
