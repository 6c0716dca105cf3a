"""Pop-art lips, rave smiley, lollipop."""
import math

import sdf
from common import mat
from glb_writer import Model, Part
from mesh import (radial_surface, implicit_radius, ellipsoid, decal, merge, lathe, cylinder, circle_poly, surface,
                  TAU, smoothstep)
from png import image_from_function


def lips():
    def lip(upper):
        def inside(p):
            x, y, z = p
            ax = abs(x)
            if ax > 1.0:
                return False
            w = 1 - ax ** 2.2
            if upper:
                top = 0.34 * w - 0.13 * math.exp(-(x / 0.12) ** 2) + 0.08 * math.exp(-((ax - 0.28) / 0.18) ** 2)
                bottom = -0.03 * w
            else:
                top = -0.07 * w
                bottom = -0.42 * w
            if y > top or y < bottom:
                return False
            t = (y - bottom) / max(top - bottom, 1e-6)
            thick = 0.32 * math.sqrt(max(w, 0.0)) * math.sqrt(max(0.0, math.sin(math.pi * t)))
            return abs(z) < thick
        c = (0, 0.14, 0) if upper else (0, -0.24, 0)
        return radial_surface(implicit_radius(inside, c, 1.2, 60), 112, 64, c)
    teeth = ellipsoid(0.55, 0.05, 0.12, 32, 8, (0, -0.05, 0.05))
    teeth.uv = None
    up, low = lip(True), lip(False)
    up.uv = low.uv = None
    return Model("Pop Art Lips", [
        Part("Lips", merge(up, low), mat("Lipstick", (0.9, 0.02, 0.12), 0.2, 0.2), crease=80),
        Part("Teeth", teeth, mat("Teeth", (0.98, 0.98, 0.96), 0.0, 0.3))])


def rave_smiley():
    body = ellipsoid(1.0, 1.0, 0.55, 96, 48)
    body.uv = None

    def z_of(x, y):
        return 0.55 * math.sqrt(max(0.0, 1 - x * x - y * y))
    eye = [(0.1 * math.cos(a), 0.2 * math.sin(a)) for a in [TAU * k / 24 for k in range(24)]]
    smile = []
    for k in range(25):
        a = math.pi * (1.15 + 0.7 * k / 24)
        smile.append((0.62 * math.cos(a), 0.62 * math.sin(a) + 0.05))
    for k in range(24, -1, -1):
        a = math.pi * (1.15 + 0.7 * k / 24)
        smile.append((0.5 * math.cos(a), 0.5 * math.sin(a) + 0.05))
    face = merge(decal([(x - 0.3, y + 0.25) for x, y in eye], z_of, 0.04, 0.01, 0.04),
                 decal([(x + 0.3, y + 0.25) for x, y in eye], z_of, 0.04, 0.01, 0.04),
                 decal(smile, z_of, 0.04, 0.01, 0.04))
    face.uv = None
    return Model("Rave Smiley", [
        Part("Face", body, mat("Smiley_Yellow", (1.0, 0.85, 0.0), 0.0, 0.4), crease=80),
        Part("Features", face, mat("Smiley_Black", (0.02, 0.02, 0.02), 0.0, 0.4), crease=40)])


def lollipop():
    def swirl(u, v):
        x, y = u * 2 - 1, v * 2 - 1
        r = math.hypot(x, y)
        a = math.atan2(y, x)
        t = (a / TAU * 2 + r * 3.0) % 1.0
        cols = [(0.95, 0.1, 0.45), (1.0, 1.0, 1.0), (0.2, 0.6, 1.0), (1.0, 1.0, 1.0)]
        return cols[int(t * 4) % 4]
    tex = image_from_function(256, 256, swirl)
    prof = [(0, -0.16)]
    for k in range(1, 13):
        a = -math.pi / 2 + math.pi * k / 12
        prof.append((0.84 + 0.16 * math.cos(a), 0.16 * math.sin(a)))
    prof.append((0, 0.16))
    candy = lathe(prof, 96).rotate((1, 0, 0), math.pi / 2).translate(0, 0.35, 0)
    candy.uv = [((p[0] + 1) / 2, 1 - (p[1] - 0.35 + 1) / 2) for p in candy.pos]
    stick = cylinder(0.06, 1.3, 20, 0.02, (0, -0.9, -0.0))
    stick.uv = None
    return Model("Lollipop", [
        Part("Candy", candy, mat("Candy_Swirl", (1, 1, 1), 0.0, 0.15, tex), crease=60),
        Part("Stick", stick, mat("Stick", (0.97, 0.96, 0.92), 0.0, 0.6), crease=45)])


MODELS = {
    "lips.glb": lips,
    "rave_smiley.glb": rave_smiley,
    "lollipop.glb": lollipop,
}
