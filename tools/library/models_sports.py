"""Sports balls, hockey puck and the 8 ball. Panels and seams are painted into
small equirectangular textures; dimples, holes and laces are real geometry."""
import math

from common import mat, sphere_texture, mix, fibonacci_sphere, direction_of_uv
from glb_writer import Model, Part
from mesh import (sphere, surface, lathe, merge, rounded_box, icosphere, icosahedron, dodecahedron, cylinder, tube,
                  dot, norm, cross, TAU, smoothstep, mul)
from png import encode_png

SPHERICAL = {"prismaloom_video_map": "spherical"}


class Canvas:
    """Equirectangular RGB picture matching mesh.sphere() texture coordinates."""
    def __init__(self, w, h, fn):
        self.w, self.h = w, h
        self.px = bytearray(w * h * 3)
        for y in range(h):
            for x in range(w):
                c = fn(direction_of_uv((x + 0.5) / w, (y + 0.5) / h))
                i = 3 * (y * w + x)
                self.px[i:i + 3] = bytes(max(0, min(255, int(v * 255))) for v in c)

    def dot(self, d, radius, colour):
        """Paints a disc of angular radius around direction d."""
        lat = math.asin(max(-1.0, min(1.0, d[1])))
        lon = math.atan2(d[0], d[2])
        v = 0.5 - lat / math.pi
        u = (lon / TAU) % 1.0
        ry = radius / math.pi * self.h
        rx = radius / (TAU * max(0.05, math.cos(lat))) * self.w
        cy, cx = v * self.h, u * self.w
        col = bytes(int(c * 255) for c in colour)
        for y in range(int(cy - ry - 1), int(cy + ry + 2)):
            if y < 0 or y >= self.h:
                continue
            for x in range(int(cx - rx - 1), int(cx + rx + 2)):
                dx = (x + 0.5 - cx) / max(rx, 1e-6)
                dy = (y + 0.5 - cy) / max(ry, 1e-6)
                if dx * dx + dy * dy <= 1.0:
                    i = 3 * (y * self.w + (x % self.w))
                    self.px[i:i + 3] = col

    def png(self):
        return encode_png(self.w, self.h, self.px)


def seam_curve(t, a=0.7):
    """The two-lobed seam of tennis balls and baseballs."""
    b = 1 - a
    c = 2 * math.sqrt(a * b)
    return norm((a * math.cos(t) + b * math.cos(3 * t), a * math.sin(t) - b * math.sin(3 * t), c * math.sin(2 * t)))


def ball_sphere(n=128):
    return sphere(1.0, n, n // 2)


# ------------------------------------------------------------------ football
def football():
    prof = []
    for k in range(41):
        t = k / 40
        y = -1.0 + 2 * t
        prof.append((0.6 * math.sin(math.pi * t) ** 0.8, y))
    prof[0] = (0.0, -1.0)
    prof[-1] = (0.0, 1.0)

    def seam(th, t):
        # four shallow seams along the length
        return 1.0 - 0.012 * sum(math.exp(-((((th - k * math.pi / 2) + math.pi) % TAU - math.pi) / 0.03) ** 2)
                                 for k in range(4))
    body = lathe(prof, 128, radial=seam).rotate((1, 0, 0), math.pi / 2).rotate((0, 1, 0), math.pi / 2)
    body.uv = None
    # laces on top (+Y), along the ball's length (X)
    laces = [rounded_box(0.7, 0.035, 0.05, 0.015, 3).translate(0, 0.6, 0)]
    for k in range(8):
        x = -0.3 + k * 0.6 / 7
        laces.append(rounded_box(0.04, 0.03, 0.2, 0.012, 3).translate(x, 0.605, 0))
    stripes = []
    for s in (1, -1):
        x = s * 0.62
        r = 0.6 * math.sin(math.pi * (x + 1) / 2) ** 0.8
        st = lathe([(0, -0.035), (r + 0.004, -0.035), (r + 0.004, 0.035), (0, 0.035)], 96)
        st.rotate((0, 0, 1), math.pi / 2).translate(x, 0, 0)
        stripes.append(st)
    white = merge(*laces, *stripes)
    white.uv = None
    return Model("Football", [
        Part("Leather", body, mat("Leather", (0.45, 0.2, 0.08), 0.0, 0.7), crease=70),
        Part("Laces", white, mat("Laces", (0.97, 0.97, 0.95), 0.0, 0.6), crease=45)])


# ------------------------------------------------------------------ soccer balls
def soccer_ball():
    iv, _ = icosahedron()
    dv, _ = dodecahedron()

    def colour(d):
        best = max(dot(d, c) for c in iv)
        hexes = sorted((dot(d, c) for c in dv), reverse=True)
        if best > hexes[0]:
            a, b = best, hexes[0]
            col = (0.05, 0.05, 0.06)
        else:
            a, b = hexes[0], max(hexes[1], best)
            col = (0.96, 0.96, 0.96)
        return mix((0.25, 0.25, 0.27), col, smoothstep(0.004, 0.012, a - b))
    tex = sphere_texture(colour, 512, 256)
    return Model("Soccer Ball", [Part("Ball", ball_sphere(), mat("Soccer_Panels", (1, 1, 1), 0.0, 0.4, tex),
                                      crease=80)], extras=SPHERICAL)


def soccer_ball_pro():
    def colour(d):
        a = sorted((abs(d[0]), abs(d[1]), abs(d[2])), reverse=True)
        # curved seams between six propeller-shaped panels
        warp = 0.08 * math.sin(6 * math.atan2(d[1], d[0])) * math.sin(5 * d[2])
        edge = a[0] - a[1] + warp
        corner = a[2] / a[0]
        col = (0.97, 0.97, 0.97)
        if corner > 0.62:
            col = (0.95, 0.7, 0.05) if d[0] * d[1] * d[2] > 0 else (0.05, 0.15, 0.55)
        elif corner > 0.55:
            col = (0.1, 0.1, 0.12)
        return mix((0.35, 0.35, 0.38), col, smoothstep(0.006, 0.02, abs(edge)))
    tex = sphere_texture(colour, 512, 256)
    return Model("Pro Soccer Ball", [Part("Ball", ball_sphere(), mat("Pro_Panels", (1, 1, 1), 0.0, 0.3, tex),
                                          crease=80)], extras=SPHERICAL)


def basketball():
    def colour(d):
        lines = [abs(d[1]), abs(d[0])]
        ang = math.acos(min(1.0, abs(d[2])))
        lines.append(abs(ang - 0.78) * 0.9)
        w = min(lines)
        pebble = 0.03 * math.sin(d[0] * 180) * math.sin(d[1] * 170) * math.sin(d[2] * 190)
        base = (0.85 + pebble, 0.38 + pebble, 0.08)
        return mix((0.06, 0.04, 0.03), base, smoothstep(0.012, 0.02, w))
    tex = sphere_texture(colour, 512, 256)
    return Model("Basketball", [Part("Ball", ball_sphere(), mat("Basketball_Leather", (1, 1, 1), 0.0, 0.75, tex),
                                     crease=80)], extras=SPHERICAL)


def baseball():
    c = Canvas(512, 256, lambda d: (0.97, 0.95, 0.9))
    n = 900
    for k in range(n):
        t = TAU * k / n
        c.dot(seam_curve(t), 0.012, (0.85, 0.82, 0.78))
    for k in range(108):  # red V stitches either side of the seam
        t = TAU * k / 108
        p = seam_curve(t)
        tan = norm(mul(tuple(a - b for a, b in zip(seam_curve(t + 0.01), seam_curve(t - 0.01))), 1.0))
        side = norm(cross(p, tan))
        for s in (1, -1):
            for j in range(6):
                f = 0.012 + j * 0.008
                q = norm(tuple(p[i] + side[i] * s * f + tan[i] * j * 0.006 for i in range(3)))
                c.dot(q, 0.009, (0.8, 0.08, 0.08))
    return Model("Baseball", [Part("Ball", ball_sphere(), mat("Baseball_Hide", (1, 1, 1), 0.0, 0.6, c.png()),
                                   crease=80)], extras=SPHERICAL)


def tennis_ball():
    def fuzz(d):
        n = 0.04 * math.sin(d[0] * 90 + 2 * math.sin(d[1] * 70)) * math.sin(d[2] * 85)
        return (0.8 + n, 0.9 + n, 0.2 + n)
    c = Canvas(512, 256, fuzz)
    for k in range(1400):
        c.dot(seam_curve(TAU * k / 1400, 0.66), 0.028, (0.98, 0.98, 0.95))
    return Model("Tennis Ball", [Part("Ball", ball_sphere(), mat("Tennis_Felt", (1, 1, 1), 0.0, 0.95, c.png()),
                                      crease=80)], extras=SPHERICAL)


def _volley_colour(palette):
    def colour(d):
        ax = [abs(d[0]), abs(d[1]), abs(d[2])]
        k = ax.index(max(ax))
        others = [i for i in range(3) if i != k]
        s = d[others[k % 2]] / ax[k]
        strip = min(2, int((s + 1) * 1.5))
        frac = ((s + 1) * 1.5) % 1.0
        srt = sorted(ax, reverse=True)
        seam = min(srt[0] - srt[1], min(frac, 1 - frac) * 0.3 if 0.02 < (s + 1) * 1.5 < 2.98 else 1.0)
        col = palette[(strip + k) % len(palette)]
        return mix((0.3, 0.3, 0.32), col, smoothstep(0.004, 0.012, seam))
    return colour


def volleyball():
    tex = sphere_texture(_volley_colour([(0.97, 0.97, 0.95), (0.1, 0.25, 0.75), (0.98, 0.8, 0.1)]), 512, 256)
    return Model("Volleyball", [Part("Ball", ball_sphere(), mat("Volleyball_Panels", (1, 1, 1), 0.0, 0.4, tex),
                                     crease=80)], extras=SPHERICAL)


def beach_volleyball():
    tex = sphere_texture(_volley_colour([(1.0, 0.85, 0.1), (0.1, 0.6, 0.95), (0.95, 0.25, 0.45),
                                         (0.98, 0.98, 0.96)]), 512, 256)
    return Model("Beach Volleyball", [Part("Ball", ball_sphere(), mat("Beach_Panels", (1, 1, 1), 0.0, 0.5, tex),
                                           crease=80)], extras=SPHERICAL)


def pickleball():
    holes = fibonacci_sphere(40)
    size = 0.17

    def radius(d):
        best = max(dot(d, h) for h in holes)
        ang = math.acos(min(1.0, best))
        return 1.0 - 0.08 * (1 - smoothstep(size * 0.8, size, ang))

    def colour(d):
        best = max(dot(d, h) for h in holes)
        ang = math.acos(min(1.0, best))
        return mix((0.05, 0.05, 0.02), (0.95, 0.9, 0.1), smoothstep(size * 0.82, size * 0.92, ang))
    m = surface(lambda u, v: mul(direction_of_uv(u, 1 - v), radius(direction_of_uv(u, 1 - v))), 160, 80)
    return Model("Pickleball", [Part("Ball", m, mat("Pickleball_Plastic", (1, 1, 1), 0.0, 0.35,
                                                    sphere_texture(colour, 512, 256)), crease=70)], extras=SPHERICAL)


def golf_ball():
    centres = fibonacci_sphere(330)
    m = icosphere(5)
    size = 0.105
    buckets = {}
    for c in centres:  # coarse grid lookup for the nearest dimples
        key = (int((c[0] + 1) * 5), int((c[1] + 1) * 5), int((c[2] + 1) * 5))
        buckets.setdefault(key, []).append(c)

    def near(p):
        kx, ky, kz = int((p[0] + 1) * 5), int((p[1] + 1) * 5), int((p[2] + 1) * 5)
        out = []
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for dz in (-1, 0, 1):
                    out += buckets.get((kx + dx, ky + dy, kz + dz), [])
        return out
    pos = []
    for p in m.pos:
        best = max((dot(p, c) for c in near(p)), default=0.0)
        ang = math.acos(min(1.0, best))
        x = ang / size
        r = 1.0 - (0.035 * (1 - x * x) if x < 1 else 0.0)
        pos.append(mul(p, r))
    m.pos = pos
    return Model("Golf Ball", [Part("Ball", m, mat("Golf_White", (0.97, 0.97, 0.97), 0.0, 0.35), crease=80)],
                 extras=SPHERICAL)


def hockey_puck():
    body = lathe([(0, -0.25), (0.95, -0.25), (1.0, -0.21), (1.0, 0.21), (0.95, 0.25), (0, 0.25)], 192,
                 radial=lambda th, t: 1.0 - (0.012 * (0.5 + 0.5 * math.cos(90 * th)) if 0.3 < t < 0.7 else 0.0))
    body.uv = None

    def f(u, v):
        r = 0.55 * v
        th = TAU * u
        return (r * math.cos(th), 0.252, r * math.sin(th))
    top = surface(f, 64, 8, closed=False)
    top.uv = [((p[0] + 0.55) / 1.1, (p[2] + 0.55) / 1.1) for p in top.pos]
    if top.tris:
        a, b, c = top.tris[len(top.tris) // 2]
        n = cross(tuple(top.pos[b][i] - top.pos[a][i] for i in range(3)),
                  tuple(top.pos[c][i] - top.pos[a][i] for i in range(3)))
        if n[1] < 0:
            top.flip()
    # the puck lies flat: turn it to face the viewer like a coin
    body.rotate((1, 0, 0), math.pi / 2)
    top.rotate((1, 0, 0), math.pi / 2)
    return Model("Hockey Puck", [
        Part("Puck", body, mat("Rubber", (0.04, 0.04, 0.045), 0.0, 0.6), crease=45),
        Part("Puck_Logo", top, mat("Puck_Logo", (0.12, 0.12, 0.13), 0.0, 0.5), crease=30)])


def eight_ball():
    def colour(d):
        if d[2] < 0.5:
            return (0.02, 0.02, 0.025)
        # tangent-plane coordinates around +Z
        x, y = d[0] / d[2], d[1] / d[2]
        r = math.hypot(x, y)
        if r > 0.42:
            return (0.02, 0.02, 0.025)
        # the digit: two stacked rings
        ink = False
        for cy, rr in ((0.1, 0.085), (-0.1, 0.105)):
            q = math.hypot(x, y - cy)
            if abs(q - rr) < 0.03:
                ink = True
        return (0.02, 0.02, 0.025) if ink else (0.98, 0.98, 0.96)
    tex = sphere_texture(colour, 512, 256)
    return Model("8 Ball", [Part("Ball", ball_sphere(), mat("Eight_Ball", (1, 1, 1), 0.0, 0.1, tex), crease=80)])


MODELS = {
    "football.glb": football,
    "soccer_ball.glb": soccer_ball,
    "soccer_ball_pro.glb": soccer_ball_pro,
    "basketball.glb": basketball,
    "baseball.glb": baseball,
    "volleyball.glb": volleyball,
    "beach_volleyball.glb": beach_volleyball,
    "tennis_ball.glb": tennis_ball,
    "pickleball.glb": pickleball,
    "golf_ball.glb": golf_ball,
    "hockey_puck.glb": hockey_puck,
    "eight_ball.glb": eight_ball,
}
