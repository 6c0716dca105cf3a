"""Head, hands, skull and eyeball."""
import math

import sdf
from common import mat, skin, sphere_texture, mix, Rng
from glb_writer import Model, Part, Joint, Channel, quat_axis_angle
from png import image_from_function
from mesh import (surface, radial_surface, implicit_radius, capsule, rounded_box, merge, lathe, sphere, tube, rot_matrix,
                  mat_apply, add, mul, norm, cross, TAU, smoothstep, ellipsoid, bezier)


def cap_shell(r_out, r_in, angle, segments=64, rings=12):
    """Closed spherical cap around +Z: outer radius r_out, inner r_in, half angle."""
    prof = []
    for k in range(rings + 1):  # inner surface from its pole outward
        a = angle * k / rings
        prof.append((r_in * math.sin(a), r_in * math.cos(a)))
    for k in range(rings, -1, -1):
        a = angle * k / rings
        prof.append((r_out * math.sin(a), r_out * math.cos(a)))
    prof[0] = (0.0, r_in)
    prof[-1] = (0.0, r_out)
    return lathe(prof, segments).rotate((1, 0, 0), math.pi / 2)


# ------------------------------------------------------------------ head
def _head_shape():
    """Signed distance of a sculpted head with short hair: (whole, hair, lips)."""
    E, C, S = sdf.ellipsoid, sdf.capsule, sdf.sphere
    skull = E((0, 0.3, -0.12), (0.72, 0.8, 0.88))
    face = sdf.union(
        0.1,
        E((0, -0.08, 0.24), (0.58, 0.62, 0.58)),                         # face mass
        E((0.36, -0.04, 0.5), (0.2, 0.15, 0.17)), E((-0.36, -0.04, 0.5), (0.2, 0.15, 0.17)),  # cheekbones
        C((0.56, -0.22, -0.02), (0.2, -0.74, 0.44), 0.12), C((-0.56, -0.22, -0.02), (-0.2, -0.74, 0.44), 0.12),
        E((0, -0.78, 0.5), (0.2, 0.14, 0.15)),                           # chin
        C((0, -0.45, -0.18), (0, -0.92, -0.12), 0.34),                   # short neck
    )
    brow = C((-0.4, 0.3, 0.64), (0.4, 0.3, 0.64), 0.075)
    head = sdf.union(0.12, skull, face)
    head = sdf.union(0.08, head, brow, E((0, 0.22, 0.68), (0.16, 0.1, 0.08)))
    # eye sockets under the brow, then the eyes and their upper lids back in them
    head = sdf.subtract(0.07, head, S((0.27, 0.1, 0.8), 0.15), S((-0.27, 0.1, 0.8), 0.15))
    lids = [E((s * 0.27, 0.165, 0.655), (0.145, 0.07, 0.13)) for s in (1, -1)]
    lids += [E((s * 0.27, 0.02, 0.655), (0.12, 0.03, 0.1)) for s in (1, -1)]
    head = sdf.union(0.025, head, *lids)
    nose = sdf.union(0.05,
                     C((0, 0.16, 0.76), (0, -0.14, 0.93), 0.055),
                     S((0, -0.19, 0.93), 0.078),
                     E((0.085, -0.22, 0.85), (0.07, 0.055, 0.06)), E((-0.085, -0.22, 0.85), (0.07, 0.055, 0.06)))
    head = sdf.union(0.05, head, nose)
    head = sdf.subtract(0.02, head, S((0.06, -0.27, 0.88), 0.03), S((-0.06, -0.27, 0.88), 0.03))  # nostrils
    lips = sdf.union(0.04, E((0, -0.43, 0.76), (0.18, 0.045, 0.065)), E((0, -0.525, 0.745), (0.15, 0.05, 0.07)))
    head = sdf.union(0.04, head, lips)
    head = sdf.subtract(0.015, head, E((0, -0.476, 0.82), (0.17, 0.01, 0.065)))  # parting of the lips
    ears = []
    for s in (1, -1):
        ear = sdf.subtract(0.03, E((s * 0.7, 0.02, -0.1), (0.1, 0.24, 0.15)), E((s * 0.79, 0.0, -0.08), (0.05, 0.15, 0.09)))
        ears.append(ear)
    head = sdf.union(0.06, head, *ears)
    cap = E((0, 0.33, -0.14), (0.765, 0.84, 0.93))

    def combed(p):  # shallow strands swept back from the forehead
        return cap(p) + 0.007 * math.sin(70 * math.atan2(p[0], p[2] + 0.4) + 6 * p[1])
    hair = sdf.intersect(0.06, combed, sdf.half_space((0, 1, -0.55), 0.18))
    return sdf.union(0.04, head, hair), hair, lips


def head():
    whole, hair, lips = _head_shape()
    centre = (0, -0.1, 0.05)
    radius = sdf.traced_radius(whole, centre, 1.6)

    def f(u, v):
        # denser rows and columns on the face than at the back and the poles
        s = 2 * u - 1
        th = math.pi * (0.5 * s + 0.5 * s * abs(s))
        ph = math.pi * (v - 0.4 * math.sin(TAU * v) / TAU)
        d = (math.sin(ph) * math.sin(th), -math.cos(ph), math.sin(ph) * math.cos(th))
        r = radius(d)
        return (centre[0] + d[0] * r, centre[1] + d[1] * r, centre[2] + d[2] * r)
    nu, nv = 128, 110
    m = surface(f, nu, nv, True)

    # paint hair, brows and lips in the surface's own parameter space
    skin, hair_c, lip_c, brow_c = (0.87, 0.7, 0.58), (0.2, 0.12, 0.07), (0.72, 0.44, 0.41), (0.3, 0.18, 0.1)
    brows = ((0.27, 0.33, 0.71), (-0.27, 0.33, 0.71))

    def colour(u, v):
        p = f(u, 1.0 - v)
        col = mix(hair_c, skin, smoothstep(0.008, 0.025, hair(p)))
        for b in brows:  # eyebrows: flat arcs over the sockets
            dx, dy, dz = (p[0] - b[0]) / 0.15, (p[1] - b[1] - 0.02 * (1 - ((p[0] - b[0]) / 0.15) ** 2)) / 0.03, (p[2] - b[2]) / 0.2
            if dx * dx + dy * dy + dz * dz < 1.0:
                col = mix(col, brow_c, 0.85)
        t = lips(p)
        if t < 0.03:
            col = mix(lip_c, col, smoothstep(0.0, 0.03, t))
        return col
    tex = image_from_function(160, 160, colour)

    def eye_colour(d):
        a = math.acos(max(-1.0, min(1.0, d[2])))
        if a < 0.2:
            return (0.03, 0.02, 0.02)
        if a < 0.46:
            return mix((0.2, 0.32, 0.45), (0.35, 0.5, 0.62), smoothstep(0.2, 0.46, a))
        return (0.95, 0.93, 0.9)
    eyes = merge(*(sphere(0.122, 24, 12, (s * 0.27, 0.085, 0.655)) for s in (1, -1)))
    return Model("Head", [Part("Head", m, mat("Head_Skin", (1, 1, 1), 0.0, 0.55, tex)),
                          Part("Eyes", eyes, mat("Eyes", (1, 1, 1), 0.0, 0.2, sphere_texture(eye_colour, 128, 64)))])


# ------------------------------------------------------------------ hands
def _digit(points, radius, sides=16):
    """One finger as a single tube through its joint points: corners rounded,
    knuckles swelling at the joints, a domed tip."""
    path = list(points)
    for _ in range(3):  # corner cutting: bent joints become smooth arcs
        out = [path[0]]
        for a, b in zip(path, path[1:]):
            out.append(add(mul(a, 0.75), mul(b, 0.25)))
            out.append(add(mul(a, 0.25), mul(b, 0.75)))
        out.append(path[-1])
        path = out
    dense = [path[0]]
    for a, b in zip(path, path[1:]):  # even spacing so the swellings stay round
        n = max(1, int(math.dist(a, b) / 0.02))
        dense += [add(mul(a, 1 - k / n), mul(b, k / n)) for k in range(1, n + 1)]
    seg = [math.dist(a, b) for a, b in zip(points, points[1:])]
    total = sum(seg)
    joints_t = [sum(seg[:k]) / total for k in range(1, len(seg))]
    tip = min(0.95, radius / total)

    def r(t):
        swell = 1.0 + 0.12 * sum(math.exp(-((t - j) / 0.04) ** 2) for j in joints_t)
        base = radius * (1.0 - 0.16 * t) * swell
        if t > 1.0 - tip:
            x = (t - (1.0 - tip)) / tip
            base *= math.sqrt(max(0.0, 1.0 - x * x))
        return base
    return tube(dense, r, sides)


def _finger_points(base, lengths, spread, curls):
    d = mat_apply(rot_matrix((0, 0, 1), spread), (0, 1, 0))
    side = mat_apply(rot_matrix((0, 0, 1), spread), (1, 0, 0))
    pts = [add(base, mul(d, -0.12)), base]  # starts inside the palm
    for l, c in zip(lengths, curls):
        d = mat_apply(rot_matrix(side, c), d)
        pts.append(add(pts[-1], mul(d, l)))
    return pts


def _thumb_points(base, direction, bend_axis, lengths, bends):
    d = norm(direction)
    pts = [add(base, mul(d, -0.1)), base]
    for l, b in zip(lengths, bends):
        d = mat_apply(rot_matrix(bend_axis, b), d)
        pts.append(add(pts[-1], mul(d, l)))
    return pts


def hand_model(name, extended):
    """Right hand, palm toward +Z, thumb on +X. extended: which of
    (thumb, index, middle, ring, pinky) point up/out; the others curl into the palm."""
    palm = rounded_box(0.82, 0.88, 0.32, 0.15, 12)
    # narrower toward the wrist, slightly cupped
    palm.pos = [(p[0] * (0.84 + 0.16 * smoothstep(-0.44, 0.2, p[1])), p[1], p[2] - 0.08 * p[0] * p[0])
                for p in palm.pos]
    pieces = [palm,
              ellipsoid(0.2, 0.3, 0.12, 24, 12, (0.24, -0.16, 0.1)),     # ball of the thumb
              ellipsoid(0.15, 0.32, 0.1, 20, 10, (-0.27, -0.08, 0.08)),   # heel of the palm, little-finger side
              ellipsoid(0.4, 0.12, 0.1, 24, 10, (0.0, 0.33, 0.08)),       # pad under the fingers
              ellipsoid(0.3, 0.2, 0.15, 24, 10, (0.0, -0.45, -0.01))]     # wrist joint
    xs = (0.27, 0.09, -0.1, -0.28)
    lens = ((0.4, 0.25, 0.19), (0.44, 0.28, 0.2), (0.41, 0.26, 0.19), (0.32, 0.2, 0.16))
    spreads = (-0.16, 0.08, 0.0, 0.12)
    for k in range(4):
        up = extended[k + 1]
        curls = (0.05, 0.08, 0.06) if up else (1.35, 1.45, 0.95)
        spread = spreads[k] if up else 0.0
        if up and name == "Love You Hand":
            spread = (-0.2, 0, 0, 0.25)[k]
        radius = (0.1, 0.102, 0.097, 0.085)[k]
        if not extended[k + 1]:
            pieces.append(sphere(radius * 1.1, 16, 8, (xs[k], 0.41, -0.06)))  # knuckle on the back
        pieces.append(_digit(_finger_points((xs[k], 0.4, 0.0), lens[k], spread, curls), radius))
        if extended[k + 1]:
            pieces.append(sphere(radius * 1.08, 16, 8, (xs[k], 0.41, -0.05)))
    if extended[0]:
        pts = _thumb_points((0.34, -0.16, 0.06), (0.9, 0.45, 0.2), (0, 0, 1), (0.28, 0.22, 0.18), (0.0, 0.25, 0.2))
    else:  # folded across the curled fingers
        pts = _thumb_points((0.34, -0.18, 0.1), (0.2, 0.7, 0.7), (0, 1, 0), (0.24, 0.2, 0.17), (0.0, -1.1, -0.3))
    pieces.append(_digit(pts, 0.115))
    pieces.append(capsule((0, -0.45, -0.01), (0, -1.2, -0.01), 0.22, 24, 6))
    m = merge(*pieces)
    m.uv = None
    joints = [Joint("Arm", None, (0, -1.3, 0)), Joint("Wrist", 0, (0, 0.85, 0))]
    skin(m, lambda p: [(0, 1 - smoothstep(-0.65, -0.3, p[1])), (1, smoothstep(-0.65, -0.3, p[1]))])
    times = [0.0, 0.4, 0.8, 1.2, 1.6]
    arm = [quat_axis_angle((0, 0, 1), a) for a in (0.0, 0.3, 0.0, -0.3, 0.0)]
    wrist = [quat_axis_angle((0, 0, 1), a) for a in (0.0, -0.15, 0.0, 0.15, 0.0)]
    anim = [("Wave", [Channel(0, "rotation", times, arm), Channel(1, "rotation", times, wrist)])]
    part = Part("Hand", m, mat("Hand_Skin", (0.9, 0.72, 0.6), 0.0, 0.55), crease=70)
    return Model(name, [part], joints=joints, animations=anim)


def peace_hand():
    return hand_model("Peace Hand", (False, True, True, False, False))


def love_you_hand():
    return hand_model("Love You Hand", (True, True, False, False, True))


# ------------------------------------------------------------------ skull
def skull(nu=128, nv=88):
    E = sdf.ellipsoid
    base = sdf.union(0.1,
                     E((0, 0.2, -0.1), (0.7, 0.72, 0.85)),
                     E((0, -0.18, 0.3), (0.5, 0.5, 0.48)),
                     E((0.42, -0.2, 0.33), (0.17, 0.14, 0.25)), E((-0.42, -0.2, 0.33), (0.17, 0.14, 0.25)),
                     E((0, -0.5, 0.42), (0.3, 0.2, 0.3)))
    cut = sdf.subtract(0.05, base,
                       E((0.24, -0.04, 0.66), (0.19, 0.17, 0.22)), E((-0.24, -0.04, 0.66), (0.19, 0.17, 0.22)),
                       E((0, -0.3, 0.76), (0.08, 0.12, 0.13)),
                       E((0.74, -0.12, 0.1), (0.14, 0.24, 0.3)), E((-0.74, -0.12, 0.1), (0.14, 0.24, 0.3)))
    cranium = radial_surface(implicit_radius(sdf.inside(cut), (0, 0, 0), 1.3, 40), nu, nv)
    jaw_path = bezier((-0.48, -0.3, 0.0), (-0.45, -0.85, 0.1), (-0.35, -0.8, 0.55), (0.0, -0.8, 0.6), 12)
    jaw_path = jaw_path + [(-p[0], p[1], p[2]) for p in reversed(jaw_path[:-1])]
    jaw = tube(jaw_path, lambda t: 0.075 + 0.03 * math.sin(math.pi * t), 16)
    chin = ellipsoid(0.2, 0.09, 0.1, 24, 12, (0, -0.83, 0.58))
    teeth = []
    for row, y in ((0, -0.66), (1, -0.76)):
        for k in range(10):
            a = -1.15 + 2.3 * (k + 0.5) / 10
            x, z = 0.27 * math.sin(a), 0.38 + 0.3 * math.cos(a)
            t = rounded_box(0.07, 0.11, 0.08, 0.025, 4).rotate((0, 1, 0), a)
            teeth.append(t.translate(x, y, z))
    bone = mat("Bone", (0.92, 0.88, 0.78), 0.0, 0.6)
    hollow = mat("Eye_Socket_Hollow", (0.03, 0.02, 0.02), 0.0, 0.9)
    nose_hollow = mat("Nose_Hollow", (0.03, 0.02, 0.02), 0.0, 0.9)
    sockets = merge(ellipsoid(0.16, 0.14, 0.1, 24, 12, (0.24, -0.04, 0.54)),
                    ellipsoid(0.16, 0.14, 0.1, 24, 12, (-0.24, -0.04, 0.54)))
    nose = ellipsoid(0.065, 0.1, 0.07, 20, 10, (0, -0.3, 0.66))
    return Model("Skull", [Part("Cranium", cranium, bone), Part("Jaw", merge(jaw, chin), bone),
                           Part("Teeth", merge(*teeth), mat("Teeth", (0.96, 0.94, 0.86), 0.0, 0.4), crease=40),
                           Part("Eye_Sockets", sockets, hollow), Part("Nose_Cavity", nose, nose_hollow)])


# ------------------------------------------------------------------ eyeball
def eyeball():
    rng = Rng(7)
    veins = []
    for _ in range(14):  # wavy red lines running from the back toward the iris
        a = rng.uniform(0, TAU)
        veins.append((a, rng.uniform(2, 5), rng.uniform(0, TAU)))

    def white(d):
        base = (0.97, 0.95, 0.93)
        # faint pink toward the back, thin veins crawling forward
        back = smoothstep(0.4, -0.6, d[2])
        col = mix(base, (0.95, 0.78, 0.76), back * 0.6)
        ang = math.atan2(d[1], d[0])
        for a, f, ph in veins:
            if d[2] > 0.55:
                break
            off = ang - a - 0.15 * math.sin(f * d[2] * 3 + ph)
            off = (off + math.pi) % TAU - math.pi
            w = 0.02 * (0.55 - d[2])
            if abs(off) < w:
                col = mix(col, (0.75, 0.1, 0.1), 0.8)
        return col
    ball = sphere(1.0, 96, 48)
    sclera = mat("Sclera", (1, 1, 1), 0.0, 0.25, sphere_texture(white, 256, 128))
    iris = cap_shell(1.012, 0.96, 0.44, 64, 10)

    def streaks(u, v):
        t = 0.75 + 0.25 * math.sin(u * TAU * 37) * math.sin(u * TAU * 11 + 1.0)
        ring = 0.55 + 0.45 * smoothstep(0.3, 0.5, v)
        return (t * ring, t * ring, t * ring)
    from png import image_from_function
    iris_mat = mat("Iris", (0.25, 0.55, 0.95), 0.0, 0.35, image_from_function(128, 64, streaks))
    pupil = cap_shell(1.018, 0.97, 0.18, 48, 6)
    return Model("Eyeball", [Part("Sclera", ball, sclera), Part("Iris", iris, iris_mat),
                             Part("Pupil", pupil, mat("Pupil", (0.01, 0.01, 0.01), 0.0, 0.15))],
                 extras={"prismaloom_video_map": "spherical"})


MODELS = {
    "head.glb": head,
    "peace_hand.glb": peace_hand,
    "love_you_hand.glb": love_you_hand,
    "skull.glb": skull,
    "eyeball.glb": eyeball,
}
