"""Head, hands, skull and eyeball."""
import math

import sdf
from common import mat, skin, sphere_texture, mix, Rng
from glb_writer import Model, Part, Joint, Channel, quat_axis_angle
from mesh import (radial_surface, implicit_radius, capsule, rounded_box, merge, lathe, sphere, tube, rot_matrix,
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
def head():
    E, C = sdf.ellipsoid, sdf.capsule
    parts = [
        E((0, 0.25, -0.05), (0.72, 0.80, 0.85)),
        E((0, -0.15, 0.2), (0.58, 0.75, 0.62)),
        E((0, -0.62, 0.28), (0.36, 0.28, 0.38)),
        E((0.35, -0.1, 0.45), (0.22, 0.2, 0.2)), E((-0.35, -0.1, 0.45), (0.22, 0.2, 0.2)),
        C((0, 0.12, 0.72), (0, -0.2, 0.86), 0.07), sdf.sphere((0, -0.22, 0.84), 0.09),
        E((0.08, -0.26, 0.78), (0.07, 0.05, 0.06)), E((-0.08, -0.26, 0.78), (0.07, 0.05, 0.06)),
        C((-0.3, 0.24, 0.66), (0.3, 0.24, 0.66), 0.07),
        E((0, -0.45, 0.73), (0.2, 0.05, 0.08)), E((0, -0.56, 0.70), (0.17, 0.055, 0.08)),
        E((0.72, 0.0, -0.05), (0.09, 0.25, 0.16)), E((-0.72, 0.0, -0.05), (0.09, 0.25, 0.16)),
        C((0, -0.5, -0.12), (0, -1.25, -0.12), 0.36),
    ]
    body = sdf.union(0.12, *parts)
    sockets = [sdf.sphere((0.26, 0.07, 0.74), 0.14), sdf.sphere((-0.26, 0.07, 0.74), 0.14)]
    carved = sdf.subtract(0.06, body, *sockets)
    eyes = [sdf.sphere((0.26, 0.06, 0.6), 0.125), sdf.sphere((-0.26, 0.06, 0.6), 0.125)]
    mouth = E((0, -0.505, 0.8), (0.18, 0.012, 0.06))
    shape = sdf.subtract(0.02, sdf.union(0.03, carved, *eyes), mouth)
    m = radial_surface(implicit_radius(sdf.inside(shape), (0, -0.1, 0.05), 1.6, 40), 128, 96, (0, -0.1, 0.05))
    return Model("Head", [Part("Head", m, mat("Head_Skin", (0.86, 0.72, 0.62), 0.0, 0.55))])


# ------------------------------------------------------------------ hands
def finger(base, lengths, radius, spread, curls, sides=14):
    d = mat_apply(rot_matrix((0, 0, 1), spread), (0, 1, 0))
    side = mat_apply(rot_matrix((0, 0, 1), spread), (1, 0, 0))
    pieces = []
    p = base
    for k, (l, c) in enumerate(zip(lengths, curls)):
        d = mat_apply(rot_matrix(side, c), d)
        q = add(p, mul(d, l))
        r = radius * (1.0 - 0.06 * k)
        pieces.append(capsule(p, q, r, sides, 5))
        p = q
    return pieces


def thumb(base, direction, bend_axis, lengths, bends, radius=0.1):
    pieces = []
    d = norm(direction)
    p = base
    for l, b in zip(lengths, bends):
        d = mat_apply(rot_matrix(bend_axis, b), d)
        q = add(p, mul(d, l))
        pieces.append(capsule(p, q, radius, 14, 5))
        p = q
        radius *= 0.94
    return pieces


def hand_model(name, extended):
    """Right hand, palm toward +Z, thumb on +X. extended: which of
    (thumb, index, middle, ring, pinky) point up/out; the others curl into the palm."""
    pieces = [rounded_box(0.82, 0.9, 0.3, 0.13, 12)]
    xs = (0.27, 0.09, -0.1, -0.28)
    lens = ((0.42, 0.26, 0.2), (0.46, 0.29, 0.21), (0.43, 0.27, 0.2), (0.33, 0.21, 0.17))
    spreads = (-0.16, 0.08, 0.0, 0.12)
    for k in range(4):
        up = extended[k + 1]
        curls = (0.05, 0.05, 0.04) if up else (1.45, 1.55, 1.25)
        spread = spreads[k] if up else 0.0
        if up and name == "Love You Hand":
            spread = (-0.2, 0, 0, 0.25)[k]
        pieces += finger((xs[k], 0.42, 0.0), lens[k], 0.085 if k < 3 else 0.075, spread, curls)
    if extended[0]:
        pieces += thumb((0.36, -0.18, 0.05), (0.9, 0.45, 0.15), (0, 0, 1), (0.26, 0.22, 0.18), (0.0, 0.25, 0.2))
    else:  # folded across the curled fingers
        pieces += thumb((0.36, -0.2, 0.08), (0.2, 0.7, 0.7), (0, 1, 0), (0.24, 0.2, 0.17), (0.0, -1.1, -0.3))
    pieces.append(capsule((0, -0.35, -0.01), (0, -1.2, -0.01), 0.22, 24, 6))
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
