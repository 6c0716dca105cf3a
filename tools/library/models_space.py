"""Planet, Earth, full moon, rocket, UFO."""
import math

from common import mat, sphere_texture, mix, Rng, direction_of_uv
from glb_writer import Model, Part
from mesh import (sphere, lathe, torus, extrude, merge, cylinder, ellipsoid, surface, smoothstep, TAU, dot, norm, cross)
from png import encode_png, image_from_function

# Rough continent outlines, (longitude, latitude) in degrees.
CONTINENTS = [
    [(-168, 65), (-140, 70), (-95, 72), (-80, 63), (-65, 60), (-55, 50), (-70, 43), (-76, 35), (-81, 25), (-97, 27),
     (-97, 20), (-87, 21), (-83, 10), (-78, 8), (-92, 15), (-105, 20), (-112, 30), (-118, 34), (-124, 40), (-124, 48),
     (-135, 58), (-150, 60), (-165, 60)],
    [(-55, 60), (-45, 60), (-20, 70), (-20, 80), (-40, 83), (-65, 78), (-55, 70)],
    [(-78, 8), (-60, 10), (-50, 0), (-35, -5), (-40, -22), (-48, -28), (-58, -38), (-65, -45), (-68, -55), (-75, -50),
     (-72, -30), (-70, -18), (-80, -5), (-80, 2)],
    [(-10, 36), (-9, 43), (-2, 48), (-5, 58), (5, 62), (15, 70), (30, 71), (60, 70), (80, 73), (110, 77), (140, 72),
     (179, 68), (179, 62), (160, 60), (140, 52), (135, 43), (122, 40), (122, 30), (110, 20), (105, 10), (100, 14),
     (98, 8), (92, 22), (80, 15), (77, 8), (72, 20), (66, 25), (57, 25), (52, 14), (43, 12), (35, 28), (34, 32),
     (27, 36), (26, 40), (15, 38), (12, 44), (3, 43), (-5, 36)],
    [(-17, 15), (-17, 21), (-10, 30), (-5, 36), (10, 37), (20, 32), (32, 31), (35, 28), (43, 12), (51, 12), (40, -2),
     (40, -15), (35, -24), (20, -35), (15, -28), (12, -15), (9, -1), (8, 4), (-8, 4), (-15, 10)],
    [(114, -22), (122, -18), (130, -12), (137, -12), (142, -11), (146, -19), (153, -27), (150, -37), (140, -38),
     (130, -32), (115, -34)],
    [(-5, 50), (1, 51), (-2, 58), (-6, 57)],
    [(44, -25), (50, -15), (49, -12), (43, -17)],
    [(130, 31), (135, 34), (141, 41), (142, 45), (140, 36)],
    [(95, 5), (105, -6), (115, -8), (120, -3), (118, 5), (108, 2)],
    [(-180, -68), (180, -68), (180, -90), (-180, -90)],
]


def earth_texture(w=512, h=256):
    land = bytearray(w * h)
    for y in range(h):
        lat = 90 - (y + 0.5) * 180 / h
        for poly in CONTINENTS:
            xs = []
            for i in range(len(poly)):
                (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % len(poly)]
                if (y0 <= lat < y1) or (y1 <= lat < y0):
                    xs.append(x0 + (lat - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(w):
                    lon = (x + 0.5) * 360 / w
                    lon = lon - 360 if lon > 180 else lon
                    if a <= lon <= b:
                        land[y * w + x] = 1
    out = bytearray(w * h * 3)
    for y in range(h):
        lat = 90 - (y + 0.5) * 180 / h
        for x in range(w):
            i = y * w + x
            if abs(lat) > 72 or (land[i] and abs(lat) > 62):
                c = (0.93, 0.95, 0.97)
            elif land[i]:
                dry = smoothstep(8, 28, abs(lat)) * (1 - smoothstep(35, 50, abs(lat)))
                c = mix((0.16, 0.45, 0.14), (0.72, 0.6, 0.36), dry)
            else:
                c = mix((0.05, 0.2, 0.5), (0.08, 0.3, 0.6), 1 - abs(lat) / 90)
            out[3 * i:3 * i + 3] = bytes(int(v * 255) for v in c)
    return encode_png(w, h, out)


def earth():
    ball = sphere(1.0, 128, 64)
    atm = sphere(1.03, 64, 32)
    return Model("Earth", [
        Part("Earth", ball, mat("Earth_Surface", (1, 1, 1), 0.0, 0.55, earth_texture()), crease=80),
        Part("Atmosphere", atm, mat("Atmosphere", (0.5, 0.75, 1.0), 0.0, 0.3, alpha=0.18))],
        extras={"prismaloom_video_map": "spherical"})


def planet():
    bands = [(0.82, 0.7, 0.5), (0.7, 0.55, 0.38), (0.9, 0.82, 0.64), (0.75, 0.62, 0.45), (0.86, 0.76, 0.58)]

    def colour(d):
        t = (d[1] + 1) * 0.5 * 9 + 0.35 * math.sin(d[1] * 17)
        k = int(t) % len(bands)
        return mix(bands[k], bands[(k + 1) % len(bands)], smoothstep(0.7, 1.0, t - int(t)))
    ball = sphere(1.0, 96, 48)
    ring_parts = []
    for r0, r1, c in ((1.3, 1.62, (0.8, 0.72, 0.55)), (1.66, 2.05, (0.9, 0.84, 0.68)), (2.1, 2.28, (0.7, 0.62, 0.5))):
        ring = lathe([(r0, -0.012), (r1, -0.012), (r1, 0.012), (r0, 0.012), (r0, -0.012)], 128)
        ring.uv = None
        ring.rotate((1, 0, 0), 0.42).rotate((0, 0, 1), 0.25)
        ring_parts.append((ring, c))
    parts = [Part("Planet", ball, mat("Planet_Bands", (1, 1, 1), 0.0, 0.6, sphere_texture(colour, 64, 256)))]
    for k, (ring, c) in enumerate(ring_parts):
        parts.append(Part("Ring_%d" % (k + 1), ring, mat("Ring_%d" % (k + 1), c, 0.0, 0.6), crease=45))
    return Model("Planet", parts)


def full_moon():
    rng = Rng(42)

    def random_direction():
        z = rng.uniform(-1, 1)
        a = rng.uniform(0, TAU)
        s = math.sqrt(1 - z * z)
        return (s * math.cos(a), z, s * math.sin(a))
    # big craters are real bowls with raised rims; the many small ones are only painted
    craters = [(random_direction(), rng.uniform(0.07, 0.2)) for _ in range(45)]
    small = [(random_direction(), rng.uniform(0.015, 0.06)) for _ in range(260)]

    def radius(d):
        r = 1.0
        for c, size in craters:
            ang = math.acos(max(-1.0, min(1.0, dot(d, c))))
            x = ang / size
            if x < 1.5:
                if x < 1.0:
                    r -= 0.3 * size * (1 - x * x)  # bowl
                r += 0.1 * size * math.exp(-((x - 1.0) / 0.2) ** 2)  # rim
        return r
    # dark lava plains, each a cluster of blobs so the edges are ragged
    maria = []
    for c, s in [((0.3, 0.45, 0.85), 0.42), ((-0.4, 0.3, 0.87), 0.34), ((0.05, -0.1, 1.0), 0.3),
                 ((0.6, -0.05, 0.8), 0.26), ((-0.65, -0.35, 0.68), 0.32), ((-0.15, 0.6, 0.8), 0.2),
                 ((0.35, -0.55, 0.75), 0.2), ((-0.2, -0.65, -0.7), 0.22)]:
        c = norm(c)
        maria.append((c, s))
        for _ in range(4):
            j = random_direction()
            maria.append((norm(tuple(c[i] + 0.55 * s * j[i] for i in range(3))), s * rng.uniform(0.4, 0.7)))

    def base(d):
        dark = 0.0
        ragged = 1.0 + 0.12 * math.sin(d[0] * 17 + 2 * math.sin(d[1] * 13)) * math.sin(d[2] * 15 + 1.0)
        for c, s in maria:
            ang = math.acos(max(-1.0, min(1.0, dot(d, c))))
            dark = max(dark, 1.0 - smoothstep(0.7, 1.05, ang / s * ragged))
        g = 0.8 - 0.42 * dark
        g += 0.05 * math.sin(d[0] * 23 + 1.0) * math.sin(d[1] * 19) * math.sin(d[2] * 29 + 2.0)
        g += 0.03 * math.sin(d[0] * 71) * math.sin(d[1] * 67 + 1.0) * math.sin(d[2] * 73)
        return g

    W, H = 512, 256
    grey = [base(direction_of_uv((x + 0.5) / W, (y + 0.5) / H)) for y in range(H) for x in range(W)]
    rays = [(norm((0.2, -0.75, 0.63)), 0.06), (norm((-0.55, 0.15, 0.82)), 0.05)]

    def paint(c, size, reach, fn):
        """Calls fn(index, x = angle / size) for the texels within reach * size of c."""
        polar = math.acos(max(-1.0, min(1.0, c[1])))
        lon = math.atan2(c[0], c[2]) % TAU
        span = reach * size
        y0, y1 = max(0, int((polar - span) / math.pi * H) - 1), min(H - 1, int((polar + span) / math.pi * H) + 1)
        for y in range(y0, y1 + 1):
            row_polar = (y + 0.5) / H * math.pi
            s = math.sin(row_polar)
            half = W if s < 1e-3 or span / s > math.pi else int(span / s / TAU * W) + 2
            cx = int(lon / TAU * W)
            for x in range(cx - half, cx + half + 1) if half < W // 2 else range(W):
                xi = x % W
                d = direction_of_uv((xi + 0.5) / W, (y + 0.5) / H)
                ang = math.acos(max(-1.0, min(1.0, dot(d, c))))
                if ang < span:
                    fn(y * W + xi, ang / size, d)

    def crater(i, x, d):
        if x < 0.85:
            grey[i] -= 0.07
        elif x < 1.2:
            grey[i] += 0.12 * (1 - abs(x - 1.0) / 0.2) if abs(x - 1.0) < 0.2 else 0.0
    for c, size in craters + small:
        paint(c, size, 1.25, crater)
    for c, size in rays:  # young craters throw bright streaks across the plains
        t1 = norm(cross(c, (0.0, 1.0, 0.0)))
        t2 = cross(c, t1)

        def ray(i, x, d, t1=t1, t2=t2):
            phi = math.atan2(dot(d, t2), dot(d, t1))
            streak = max(0.0, math.cos(7 * phi + 0.6 * math.sin(3 * phi))) ** 6
            grey[i] += (0.3 if x < 1.2 else 0.22 * streak * math.exp(-(x - 1.2) / 3.0))
        paint(c, size, 12.0, ray)
    px = bytearray()
    for g in grey:
        v = max(0, min(255, int(g * 255)))
        px += bytes((v, v, min(255, int(v * 1.02))))
    m = surface(lambda u, v: _scaled(direction_of_uv(u, 1 - v), radius), 160, 80)
    return Model("Full Moon", [Part("Moon", m, mat("Moon_Surface", (1, 1, 1), 0.0, 0.85, encode_png(W, H, px)),
                                    crease=80)],
                 extras={"prismaloom_video_map": "spherical"})


def _scaled(d, radius):
    r = radius(d)
    return (d[0] * r, d[1] * r, d[2] * r)


def rocket():
    body = lathe([(0, -0.9), (0.3, -0.9), (0.36, -0.6), (0.4, 0.0), (0.36, 0.45), (0.3, 0.6)] +
                 [(0.0, 0.6)], 64)
    nose = lathe([(0, 0.6), (0.3, 0.6)] + [(0.3 * math.cos(a) ** 0.8, 0.6 + 0.7 * math.sin(a))
                                             for a in [k * math.pi / 2 / 16 for k in range(1, 16)]] + [(0, 1.3)], 64)
    nozzle = lathe([(0, -0.92), (0.16, -0.92), (0.26, -1.12), (0.22, -1.12), (0.12, -0.95), (0, -0.95)], 48)
    fins = []
    for k in range(4):
        f = extrude([(0.3, -0.2), (0.75, -0.85), (0.7, -1.1), (0.3, -0.85)], 0.05, 0.015, 2)
        f.rotate((0, 1, 0), math.pi / 4 + k * math.pi / 2)
        fins.append(f)
    ring = torus(0.16, 0.035, 40, 10).rotate((1, 0, 0), math.pi / 2).translate(0, 0.15, 0.385)

    def window_f(u, v):
        r = 0.15 * v
        th = TAU * u
        x, y = r * math.cos(th), r * math.sin(th)
        return (x, 0.15 + y, math.sqrt(max(0.0, 0.405 ** 2 - x * x)) + 0.01)
    window = surface(window_f, 40, 6, closed=False).flip()
    window.uv = [((p[0] + 0.15) / 0.3, 1 - (p[1] - 0.0) / 0.3) for p in window.pos]
    for m in (body, nose, nozzle, ring, *fins):
        m.uv = None
    return Model("Rocket", [
        Part("Body", body, mat("Hull_White", (0.92, 0.92, 0.94), 0.3, 0.35), crease=45),
        Part("Nose", merge(nose, *fins), mat("Hull_Red", (0.85, 0.1, 0.1), 0.2, 0.35), crease=45),
        Part("Nozzle", merge(nozzle, ring), mat("Metal", (0.6, 0.6, 0.65), 1.0, 0.3), crease=45),
        Part("Porthole_Screen_1", window, mat("Porthole_Screen_1", (0.3, 0.6, 0.85), 0.0, 0.1), crease=80)])


def ufo():
    saucer = lathe([(0, -0.28), (0.35, -0.3), (0.8, -0.2), (1.2, -0.05), (1.3, 0.0), (1.2, 0.07), (0.8, 0.17),
                    (0.5, 0.22), (0, 0.22)], 96)
    saucer.uv = None
    dome = lathe([(0, 0.2)] + [(0.5 * math.cos(a), 0.2 + 0.45 * math.sin(a))
                               for a in [k * math.pi / 2 / 16 for k in range(17)]], 64)
    base = lathe([(0, -0.42), (0.3, -0.42), (0.38, -0.28), (0, -0.28)], 48)
    base.uv = None
    lights = []
    for k in range(12):
        a = TAU * k / 12
        lights.append(sphere(0.06, 12, 6, (1.05 * math.sin(a), 0.04, 1.05 * math.cos(a))))
    lm = merge(*lights)
    lm.uv = None
    return Model("UFO", [
        Part("Saucer", saucer, mat("Saucer_Metal", (0.7, 0.72, 0.78), 1.0, 0.25), crease=45),
        Part("Dome_Screen_1", dome, mat("Dome_Screen_1", (0.5, 0.9, 0.8), 0.0, 0.1), crease=80),
        Part("Beam_Emitter", base, mat("Emitter", (0.3, 1.0, 0.5), 0.0, 0.3, emissive=(0.2, 0.8, 0.3)), crease=45),
        Part("Lights", lm, mat("Lights", (1.0, 0.9, 0.3), 0.0, 0.3, emissive=(0.9, 0.7, 0.1)))])


MODELS = {
    "planet.glb": planet,
    "earth.glb": earth,
    "full_moon.glb": full_moon,
    "rocket.glb": rocket,
    "ufo.glb": ufo,
}
