"""Sports balls, hockey puck and the 8 ball. Panels and seams are painted into
small equirectangular textures; dimples, holes and laces are real geometry."""
import math

from common import mat, sphere_texture, mix, fibonacci_sphere, direction_of_uv
from glb_writer import Model, Part
from mesh import (sphere, surface, lathe, merge, rounded_box, icosphere, icosahedron, dodecahedron, cylinder, tube,
                  dot, norm, cross, TAU, smoothstep, mul)
from png import encode_png, image_from_function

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
    # laces on top (+Y), along the ball's length (X): a stitched strip and
    # eight raised cross laces hugging the curve of the ball
    def girth(x):
        return 0.6 * math.sin(math.pi * (x + 1) / 2) ** 0.8
    strip = [(x, girth(x) + 0.012, 0.0) for x in (-0.36 + 0.72 * k / 24 for k in range(25))]
    laces = [tube(strip, 0.024, 10)]
    for k in range(8):
        x = -0.29 + k * 0.58 / 7
        r = girth(x) + 0.018
        arc = [(x, r * math.cos(a), r * math.sin(a)) for a in (-0.2 + 0.4 * j / 10 for j in range(11))]
        laces.append(tube(arc, 0.03, 10))
    stripes = []
    for s in (1, -1):
        x = s * 0.62
        r = 0.6 * math.sin(math.pi * (x + 1) / 2) ** 0.8
        st = lathe([(0, -0.035), (r + 0.004, -0.035), (r + 0.004, 0.035), (0, 0.035)], 96)
        st.rotate((0, 0, 1), math.pi / 2).translate(x, 0, 0)
        stripes.append(st)
    white = merge(*laces, *stripes)
    white.uv = None
    for m in (body, white):  # roll the laces toward the viewer
        m.rotate((1, 0, 0), math.radians(55))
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


def _pro_seam(d):
    """Distance-like measure to the curved seams of a six-panel ball: the
    borders between cube faces, swung into S-curves."""
    a = sorted((abs(d[0]), abs(d[1]), abs(d[2])), reverse=True)
    k = max(range(3), key=lambda i: abs(d[i]))
    u, w = d[(k + 1) % 3] / a[0], d[(k + 2) % 3] / a[0]
    # swing the square face's edges into curves that alternate in/out along each edge
    edge = 1.0 - max(abs(u) + 0.16 * math.sin(math.pi * w), abs(w) - 0.16 * math.sin(math.pi * u))
    return edge * a[0]


def _pro_graphic(d):
    """Bold three-armed swooshes around the eight cube corners, the corners
    alternating between two colour sets. Returns a colour or None."""
    inv = 1.0 / math.sqrt(3.0)
    for sx in (1, -1):
        for sy in (1, -1):
            for sz in (1, -1):
                c = (sx * inv, sy * inv, sz * inv)
                cd = dot(d, c)
                if cd < 0.55:
                    continue
                r = math.acos(min(1.0, cd))
                # tangent frame around the corner
                t1 = norm(cross(c, (0.0, 1.0, 0.0)) if abs(c[1]) < 0.99 else cross(c, (1.0, 0.0, 0.0)))
                t2 = cross(c, t1)
                phi = math.atan2(dot(d, t2), dot(d, t1))
                spiral = math.cos(3 * (phi - 2.6 * r * sx * sy * sz))
                hot = sx * sy * sz > 0
                if r < 0.13:
                    return (0.06, 0.06, 0.08)
                width = 0.05 + 1.1 * (r - 0.13)   # arms taper toward their tips
                if r < 0.8 and spiral > width - 0.03:
                    inner = (0.98, 0.32, 0.04) if hot else (0.05, 0.2, 0.75)
                    outer = (0.98, 0.8, 0.05) if hot else (0.0, 0.75, 0.85)
                    fill = mix(inner, outer, smoothstep(0.15, 0.75, r))
                    # soft-edged black outline around each arm
                    col = mix((0.97, 0.97, 0.97), (0.06, 0.06, 0.08), smoothstep(width - 0.03, width, spiral))
                    col = mix(col, fill, smoothstep(width + 0.06, width + 0.1, spiral))
                    return mix(col, (0.97, 0.97, 0.97), smoothstep(0.76, 0.8, r))
    return None


def soccer_ball_pro():
    def colour(d):
        col = _pro_graphic(d) or (0.97, 0.97, 0.97)
        return mix((0.22, 0.22, 0.25), col, smoothstep(0.004, 0.014, abs(_pro_seam(d))))

    def radius(d):  # shallow grooves along the seams catch the light
        return 1.0 - 0.012 * (1.0 - smoothstep(0.0, 0.02, abs(_pro_seam(d))))
    ball = surface(lambda u, v: mul(direction_of_uv(u, 1 - v), radius(direction_of_uv(u, 1 - v))), 128, 64)
    tex = sphere_texture(colour, 512, 256)
    return Model("Pro Soccer Ball", [Part("Ball", ball, mat("Pro_Panels", (1, 1, 1), 0.0, 0.3, tex),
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


def _puck_emblem(u, v):
    """The printed face: a white ring around a red disc with a white star."""
    x, y = 2 * u - 1, 1 - 2 * v
    r = math.hypot(x, y)
    if r > 0.97:
        return (0.1, 0.1, 0.11)
    if r > 0.84:
        return (0.96, 0.96, 0.94)
    if r > 0.78:
        return (0.1, 0.1, 0.11)
    # five-pointed star: radius of the star outline in this direction
    a = (math.atan2(x, y) % (TAU / 5)) - TAU / 10
    inner, outer = 0.27, 0.62
    t = abs(a) / (TAU / 10)
    edge = outer * inner / (inner + (outer - inner) * t) if t > 0 else outer
    if r < edge * 1.0:
        return (0.97, 0.97, 0.95)
    return (0.82, 0.1, 0.12)


def hockey_puck():
    """A puck tilted back so the default front view shows its printed face
    and the knurled band round its side."""
    half = 0.33
    band = 0.22

    def knurl(th, t):
        y = prof[min(int(round(t * (len(prof) - 1))), len(prof) - 1)][1]
        if abs(y) > band:
            return 1.0
        s = 48 * th / TAU + y / 0.075
        w = 48 * th / TAU - y / 0.075
        g = max(0.0, 1 - abs(s - round(s)) / 0.22, 1 - abs(w - round(w)) / 0.22)
        fade = smoothstep(band, band - 0.02, abs(y))
        return 1.0 - 0.028 * g * fade
    prof = [(0.0, -half), (0.5, -half), (0.93, -half), (0.975, -half + 0.012), (1.0, -half + 0.05)]
    rows = 30
    for k in range(rows + 1):
        prof.append((1.0, -band - 0.01 + (2 * band + 0.02) * k / rows))
    prof += [(1.0, half - 0.05), (0.975, half - 0.012), (0.93, half), (0.5, half), (0.0, half)]
    body = lathe(prof, 288, radial=knurl)
    body.uv = None
    # the logo: a thin printed disc on the top face, texture coordinates 0..1 across it
    lr = 0.8
    logo = lathe([(0.0, half - 0.002), (lr, half - 0.002), (lr, half + 0.006), (0.0, half + 0.006)], 96)
    logo.uv = [((p[0] + lr) / (2 * lr), (p[2] + lr) / (2 * lr)) for p in logo.pos]
    for m in (body, logo):
        m.rotate((1, 0, 0), math.radians(50))
    return Model("Hockey Puck", [
        Part("Puck", body, mat("Rubber", (0.1, 0.1, 0.11), 0.0, 0.45), crease=50),
        Part("Puck_Logo", logo, mat("Puck_Logo", (1, 1, 1), 0.0, 0.5,
                                    image_from_function(256, 256, _puck_emblem)), crease=30)])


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
