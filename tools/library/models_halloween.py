"""Pumpkin, jack-o'-lantern, ghost, bat, Frankenstein's monster, Dracula, skeleton."""
import math

import sdf
from common import mat, skin
from glb_writer import Model, Part, Joint, Channel, quat_axis_angle
from mesh import (lathe, tube, bezier, merge, decal, surface_depth, radial_surface, implicit_radius, rounded_box,
                  cylinder, capsule, ellipsoid, sphere, extrude, torus, surface, smoothstep, TAU, add, mul)
from models_body import skull as skull_model


# ------------------------------------------------------------------ pumpkin
def _pumpkin_radius(th, y):
    """Outer radius of the pumpkin at angle th and height y (-0.75..0.75)."""
    t = max(0.0, 1.0 - (y / 0.75) ** 2)
    base = 1.0 * math.sqrt(t) * (1.0 - 0.12 * y)
    rib = 1.0 - 0.07 * abs(math.cos(4 * th)) ** 0.6
    return base * rib


def _pumpkin_body():
    prof = []
    n = 48
    for k in range(n + 1):
        a = -math.pi / 2 + math.pi * k / n
        y = 0.75 * math.sin(a)
        prof.append((1.0, y))
    # radius is taken from _pumpkin_radius; dents at both poles
    def f(u, v):
        th = u * TAU
        y = 0.75 * math.sin(-math.pi / 2 + math.pi * v)
        r = _pumpkin_radius(th, y)
        dent = 0.16 * math.exp(-(r / 0.25) ** 2)
        yy = y - dent if y > 0 else y + dent * 0.7
        return (r * math.sin(th), yy, r * math.cos(th))
    return surface(f, 128, 64)


def _stem():
    path = bezier((0, 0.5, 0), (0, 0.85, 0), (0.05, 0.95, 0.02), (0.18, 1.02, 0.06), 10)
    return tube(path, lambda t: 0.09 - 0.035 * t, 10,
                section=lambda ph: (math.cos(ph) * (1 + 0.12 * math.cos(5 * ph)),
                                    math.sin(ph) * (1 + 0.12 * math.cos(5 * ph))))


def pumpkin():
    return Model("Pumpkin", [
        Part("Pumpkin", _pumpkin_body(), mat("Pumpkin_Skin", (0.95, 0.45, 0.05), 0.0, 0.5)),
        Part("Stem", _stem(), mat("Stem", (0.35, 0.45, 0.15), 0.0, 0.8))])


def jack_o_lantern():
    def inside(p):
        r = math.hypot(p[0], p[2])
        if abs(p[1]) >= 0.75:
            return False
        return r < _pumpkin_radius(math.atan2(p[0], p[2]), p[1])
    depth = surface_depth(inside, 1.3, 40)
    eye = [(-0.42, 0.05), (-0.12, 0.05), (-0.27, 0.35)]
    holes = [eye, [(-x, y) for x, y in reversed(eye)],
             [(-0.08, -0.12), (0.08, -0.12), (0.0, 0.02)]]
    mouth = [(-0.55, -0.2), (-0.35, -0.28), (-0.28, -0.2), (-0.2, -0.3), (0.2, -0.3), (0.28, -0.2), (0.35, -0.28),
             (0.55, -0.2), (0.4, -0.45), (0.15, -0.55), (0.1, -0.45), (-0.1, -0.45), (-0.15, -0.55), (-0.4, -0.45)]
    holes.append(mouth)
    carved = merge(*[decal(h, depth, 0.03, 0.004, 0.05) for h in holes])
    carved.uv = None
    return Model("Jack-o'-Lantern", [
        Part("Pumpkin", _pumpkin_body(), mat("Pumpkin_Skin", (0.95, 0.45, 0.05), 0.0, 0.5)),
        Part("Stem", _stem(), mat("Stem", (0.35, 0.45, 0.15), 0.0, 0.8)),
        Part("Carved_Face", carved, mat("Carved_Hollow", (0.12, 0.03, 0.0), 0.0, 0.9,
                                       emissive=(0.35, 0.12, 0.0)), crease=30)])


# ------------------------------------------------------------------ ghost
def ghost():
    def f(u, v):
        th = u * TAU
        # v: 0 bottom hem (inside), 0.08 hem edge, 1 head top
        hem = -0.95 + 0.09 * math.sin(7 * th)
        if v < 0.1:  # hollow underside, a shallow dome back up inside the hem
            t = v / 0.1
            r = 0.62 * t
            y = hem * t - 0.6 * (1 - t)
            return (r * math.sin(th), y, r * math.cos(th))
        t = (v - 0.1) / 0.9
        y = hem + (0.95 - hem) * t
        # body widens toward the hem, round head on top
        head = math.sqrt(max(0.0, 1 - ((y - 0.35) / 0.6) ** 2)) * 0.55 if y > 0.35 else 0.55
        flare = 0.55 + 0.12 * smoothstep(0.0, -0.95, y)
        r = head if y > 0.35 else flare
        r *= 1 + 0.05 * math.sin(7 * th) * smoothstep(-0.4, -0.95, y)
        return (r * math.sin(th), y, r * math.cos(th))
    body = surface(f, 96, 64)
    arms = [capsule((0.45, 0.05, 0.05), (0.82, -0.15, 0.25), 0.12, 14, 5),
            capsule((-0.45, 0.05, 0.05), (-0.82, -0.15, 0.25), 0.12, 14, 5)]
    sheet = merge(body, *arms)
    sheet.uv = None

    def head_z(x, y):
        return math.sqrt(max(0.0, 0.55 ** 2 * max(0.0, 1 - ((y - 0.35) / 0.6) ** 2 if y > 0.35 else 1) - x * x))
    eye = [(0.09 * math.cos(a), 0.14 * math.sin(a)) for a in [TAU * k / 20 for k in range(20)]]
    face = [decal([(x - 0.18, y + 0.38) for x, y in eye], head_z, 0.03, 0.004, 0.03),
            decal([(x + 0.18, y + 0.38) for x, y in eye], head_z, 0.03, 0.004, 0.03),
            decal([(0.1 * math.cos(a), 0.13 * math.sin(a) + 0.1) for a in [TAU * k / 20 for k in range(20)]],
                  head_z, 0.03, 0.004, 0.03)]
    face = merge(*face)
    face.uv = None
    joints = [Joint("Float", None, (0, 0, 0)), Joint("Body", 0, (0, 0.2, 0)), Joint("Hem", 1, (0, -0.8, 0))]

    def weights(p):
        h = smoothstep(-0.2, -0.8, p[1])
        return [(1, 1 - h), (2, h)]
    skin(sheet, weights)
    skin(face, weights)
    times = [0.0, 0.5, 1.0, 1.5, 2.0]
    bob = [(0, 0, 0), (0, 0.08, 0), (0, 0, 0), (0, -0.08, 0), (0, 0, 0)]
    sway = [quat_axis_angle((0, 0, 1), a) for a in (0.0, 0.08, 0.0, -0.08, 0.0)]
    hem = [quat_axis_angle((0, 0, 1), a) for a in (0.0, -0.12, 0.0, 0.12, 0.0)]
    anim = [("Float", [Channel(0, "translation", times, bob), Channel(1, "rotation", times, sway),
                       Channel(2, "rotation", times, hem)])]
    return Model("Ghost", [Part("Sheet", sheet, mat("Ghost_Sheet", (0.95, 0.96, 1.0), 0.0, 0.6), crease=80),
                           Part("Face", face, mat("Ghost_Face", (0.02, 0.02, 0.03), 0.0, 0.4))],
                 joints=joints, animations=anim)


# ------------------------------------------------------------------ bat
def bat():
    body = ellipsoid(0.17, 0.3, 0.16, 28, 16, (0, -0.05, 0))
    head = ellipsoid(0.14, 0.13, 0.13, 24, 12, (0, 0.3, 0.02))
    ears = [extrude([(-0.06, 0), (0.06, 0), (0.0, 0.2)], 0.03, 0.01, 2).translate(0.07, 0.38, 0.0)
            .rotate((0, 0, 1), -0.25),
            extrude([(-0.06, 0), (0.06, 0), (0.0, 0.2)], 0.03, 0.01, 2).translate(-0.07, 0.38, 0.0)
            .rotate((0, 0, 1), 0.25)]
    for e in ears:
        e.uv = None
    # right wing outline (x > 0), scalloped trailing edge
    tips = [(0.25, 0.1), (0.6, 0.32), (1.0, 0.42), (1.35, 0.3), (1.55, 0.05)]
    low = [(1.55, 0.05), (1.25, -0.1), (1.05, -0.35), (0.75, -0.2), (0.5, -0.45), (0.25, -0.25)]
    outline = list(tips)
    for (x0, y0), (x1, y1) in zip(low, low[1:]):
        for k in range(1, 7):
            t = k / 6
            sag = 0.09 * math.sin(math.pi * t)
            outline.append((x0 + (x1 - x0) * t, y0 + (y1 - y0) * t + sag))
    outline = [outline[0]] + outline[1:]
    wing_r = extrude(outline, 0.025, 0.008, 2)
    wing_r.uv = None
    wing_l = wing_r.mirrored_x()
    bones = []
    for sign in (1, -1):
        bones.append(tube([(sign * x, y, 0) for x, y in [(0.2, 0.1), (0.6, 0.32), (1.0, 0.42)]], 0.032, 8))
        for a, b in (((1.0, 0.42), (1.55, 0.05)), ((1.0, 0.42), (1.05, -0.35)), ((1.0, 0.42), (0.5, -0.45))):
            # start just past the wrist so the finger bones do not share the arm bone's end cap
            ln = math.hypot(b[0] - a[0], b[1] - a[1])
            s0 = (a[0] + (b[0] - a[0]) * 0.03 / ln, a[1] + (b[1] - a[1]) * 0.03 / ln)
            bones.append(tube([(sign * s0[0], s0[1], 0), (sign * b[0], b[1], 0)], 0.022, 8))
    eyes = [sphere(0.025, 10, 6, (0.05, 0.33, 0.13)), sphere(0.025, 10, 6, (-0.05, 0.33, 0.13))]
    bat_mesh = merge(body, head, *ears)
    membrane = merge(wing_r, wing_l)
    bone_mesh = merge(*bones)
    for m in (bat_mesh, membrane, bone_mesh):
        m.uv = None
    joints = [Joint("Body", None, (0, 0, 0)), Joint("Wing_R", 0, (0.2, 0.1, 0)), Joint("Tip_R", 1, (0.8, 0.3, 0)),
              Joint("Wing_L", 0, (-0.2, 0.1, 0)), Joint("Tip_L", 3, (-0.8, 0.3, 0))]

    def weights(p):
        ax = abs(p[0])
        w1 = smoothstep(0.15, 0.3, ax)
        w2 = smoothstep(0.85, 1.1, ax)
        r, t = (1, 2) if p[0] > 0 else (3, 4)
        return [(0, 1 - w1), (r, w1 * (1 - w2)), (t, w1 * w2)]
    for m in (bat_mesh, membrane, bone_mesh):
        skin(m, weights)
    eye_mesh = merge(*eyes)
    skin(eye_mesh, lambda p: [(0, 1.0)])
    times = [0.0, 0.2, 0.4, 0.6]
    up, down = 0.75, -0.55

    def flap(sign, a0, a1):
        return [quat_axis_angle((0, 0, 1), sign * a) for a in (a0, a1, a0 * 0.2 + a1 * 0.8, a0)]
    anim = [("Flap", [Channel(1, "rotation", [0, 0.25, 0.45, 0.6], flap(1, up, down)),
                      Channel(2, "rotation", [0, 0.25, 0.45, 0.6], flap(1, 0.35, -0.4)),
                      Channel(3, "rotation", [0, 0.25, 0.45, 0.6], flap(-1, up, down)),
                      Channel(4, "rotation", [0, 0.25, 0.45, 0.6], flap(-1, 0.35, -0.4)),
                      Channel(0, "translation", [0, 0.25, 0.45, 0.6],
                              [(0, 0, 0), (0, 0.06, 0), (0, -0.02, 0), (0, 0, 0)])])]
    # membrane a lighter purple-grey than the furry body so the wings read on dark backgrounds
    return Model("Bat", [Part("Bat", bat_mesh, mat("Bat_Fur", (0.3, 0.22, 0.2), 0.0, 0.8), crease=50),
                         Part("Wings", membrane, mat("Bat_Wing", (0.4, 0.31, 0.44), 0.0, 0.55), crease=50),
                         Part("Wing_Bones", bone_mesh, mat("Bat_Bones", (0.66, 0.58, 0.62), 0.0, 0.5), crease=50),
                         Part("Eyes", eye_mesh, mat("Bat_Eyes", (0.9, 0.15, 0.1), 0.0, 0.3,
                                                     emissive=(0.6, 0.05, 0.0)))],
                 joints=joints, animations=anim)


# ------------------------------------------------------------------ Frankenstein's monster
def frankenstein():
    head = rounded_box(1.0, 1.25, 0.95, 0.22, 16)
    jaw = rounded_box(0.86, 0.4, 0.8, 0.16, 8, (0, -0.55, 0.04))
    brow = rounded_box(0.9, 0.14, 0.2, 0.06, 6, (0, 0.12, 0.45))
    nose = ellipsoid(0.09, 0.16, 0.1, 16, 10, (0, -0.12, 0.5))
    ears = [ellipsoid(0.07, 0.18, 0.1, 14, 8, (0.52, -0.05, 0)), ellipsoid(0.07, 0.18, 0.1, 14, 8, (-0.52, -0.05, 0))]
    neck = cylinder(0.32, 0.6, 28, 0.05, (0, -0.85, -0.05))
    skin_mesh = merge(head, jaw, brow, nose, *ears, neck)
    skin_mesh.uv = None
    # flat-top hair with a jagged fringe
    fringe = [(-0.52, 0.0)]
    for k in range(9):
        x0 = -0.52 + k * 1.04 / 9
        fringe += [(x0 + 0.058, -0.2 - 0.05 * (k % 2)), (x0 + 1.04 / 9, 0.0)]
    fringe += [(0.52, 0.12), (-0.52, 0.12)]
    hair_front = extrude(fringe, 0.08, 0.02, 2).translate(0, 0.52, 0.46)
    hair_top = rounded_box(1.06, 0.16, 1.0, 0.06, 8, (0, 0.64, 0))
    hair = merge(hair_front, hair_top)
    hair.uv = None
    bolts = merge(cylinder(0.07, 0.3, 16, 0.02).rotate((0, 0, 1), math.pi / 2).translate(0.42, -0.9, -0.05),
                  cylinder(0.07, 0.3, 16, 0.02).rotate((0, 0, 1), math.pi / 2).translate(-0.42, -0.9, -0.05),
                  cylinder(0.11, 0.06, 6).rotate((0, 0, 1), math.pi / 2).translate(0.56, -0.9, -0.05),
                  cylinder(0.11, 0.06, 6).rotate((0, 0, 1), math.pi / 2).translate(-0.56, -0.9, -0.05))
    bolts.uv = None
    eyes = merge(ellipsoid(0.09, 0.05, 0.05, 16, 8, (0.2, -0.01, 0.47)),
                 ellipsoid(0.09, 0.05, 0.05, 16, 8, (-0.2, -0.01, 0.47)))
    stitches = [rounded_box(0.34, 0.025, 0.03, 0.01, 2, (0.05, 0.3, 0.48))]
    for k in range(5):
        stitches.append(rounded_box(0.02, 0.1, 0.03, 0.008, 2, (-0.08 + k * 0.065, 0.3, 0.485)))
    mouth = rounded_box(0.4, 0.03, 0.03, 0.012, 2, (0, -0.42, 0.45))
    dark = merge(eyes, *stitches, mouth)
    dark.uv = None
    return Model("Frankenstein", [
        Part("Head", skin_mesh, mat("Monster_Skin", (0.45, 0.62, 0.38), 0.0, 0.6), crease=40),
        Part("Hair", hair, mat("Hair", (0.06, 0.06, 0.06), 0.0, 0.8), crease=40),
        Part("Bolts", bolts, mat("Bolts", (0.6, 0.6, 0.62), 0.9, 0.35), crease=40),
        Part("Features", dark, mat("Features", (0.05, 0.05, 0.05), 0.0, 0.6), crease=40)])


# ------------------------------------------------------------------ Dracula
def dracula():
    E = sdf.ellipsoid
    shape = sdf.union(0.1, E((0, 0.1, 0), (0.55, 0.7, 0.6)), E((0, -0.35, 0.18), (0.38, 0.42, 0.42)),
                      sdf.capsule((0, 0.0, 0.55), (0, -0.25, 0.66), 0.06),
                      E((0.2, 0.16, 0.48), (0.13, 0.04, 0.08)), E((-0.2, 0.16, 0.48), (0.13, 0.04, 0.08)),
                      sdf.capsule((0, -0.4, -0.1), (0, -1.0, -0.1), 0.27))
    head = radial_surface(implicit_radius(sdf.inside(shape), (0, -0.1, 0.05), 1.4, 40), 112, 80, (0, -0.1, 0.05))
    ears = [extrude([(0, 0), (0.32, 0.28), (0.04, -0.22)], 0.04, 0.015, 2).translate(0.45, 0.05, -0.02),
            extrude([(0, 0), (-0.32, 0.28), (-0.04, -0.22)], 0.04, 0.015, 2).translate(-0.45, 0.05, -0.02)]
    face = merge(head, *ears)
    face.uv = None

    # slicked-back hair: a shell over the top of the head with a widow's peak
    def hair_f(u, v):
        th = -math.pi + TAU * u  # azimuth from the front (+Z)
        front = math.cos(th)
        reach = math.pi * (0.62 - 0.36 * max(0.0, front) ** 1.5 + 0.12 * math.exp(-(th / 0.22) ** 2))
        a = reach * v
        return (0.6 * math.sin(a) * math.sin(th), 0.12 + 0.74 * math.cos(a), 0.64 * math.sin(a) * math.cos(th))
    hair = _shell(hair_f, 48, 24, 0.04)
    fangs = merge(*[capsule((s * 0.07, -0.52, 0.52), (s * 0.065, -0.64, 0.5), 0.02, 8, 3) for s in (1, -1)])
    mouth = rounded_box(0.26, 0.03, 0.03, 0.012, 2, (0, -0.5, 0.55))

    def collar_f(u, v):
        ph = math.pi * (-0.62 + 1.24 * u)  # around the back of the neck
        r = 0.42 + 0.5 * v ** 1.3
        return (r * math.sin(ph), -0.95 + 1.4 * v, -0.1 - r * math.cos(ph))
    collar = _shell(collar_f, 40, 12, 0.035)
    cape = merge(collar)
    lining = mat("Cape_Lining", (0.55, 0.02, 0.05), 0.0, 0.4)
    return Model("Dracula", [
        Part("Head", face, mat("Pale_Skin", (0.88, 0.86, 0.84), 0.0, 0.55), crease=60),
        Part("Hair", hair, mat("Hair", (0.04, 0.04, 0.05), 0.0, 0.35), crease=60),
        Part("Fangs", fangs, mat("Fangs", (1, 1, 1), 0.0, 0.3)),
        Part("Mouth", mouth, mat("Mouth", (0.4, 0.02, 0.03), 0.0, 0.5)),
        Part("Collar", cape, lining, crease=60)])


def _shell(fn, nu, nv, thickness):
    """Closed thin solid from an open patch: the patch, a copy pushed inward
    along its normals, and the rim walls."""
    from mesh import Mesh, sub, cross, norm
    grid = [[fn(i / nu, j / nv) for i in range(nu + 1)] for j in range(nv + 1)]
    inner = []
    for j in range(nv + 1):
        row = []
        for i in range(nu + 1):
            a = grid[j][min(i + 1, nu)]
            b = grid[j][max(i - 1, 0)]
            c = grid[min(j + 1, nv)][i]
            d = grid[max(j - 1, 0)][i]
            n = norm(cross(sub(a, b), sub(c, d)))
            row.append(sub(grid[j][i], mul(n, thickness)))
        inner.append(row)
    pos = [p for row in grid for p in row] + [p for row in inner for p in row]
    off = (nu + 1) * (nv + 1)
    W = nu + 1
    tris = []
    for j in range(nv):
        for i in range(nu):
            a = j * W + i
            b, c, d = a + 1, a + W + 1, a + W
            tris += [(a, b, c), (a, c, d), (a + off, c + off, b + off), (a + off, d + off, c + off)]
    ring = [j * W for j in range(nv + 1)] + [nv * W + i for i in range(1, nu + 1)] + \
           [j * W + nu for j in range(nv - 1, -1, -1)] + [i for i in range(nu - 1, 0, -1)]
    for k in range(len(ring)):
        a, b = ring[k], ring[(k + 1) % len(ring)]
        tris += [(a, b + off, a + off), (a, b, b + off)]
    m = Mesh(pos, tris).drop_degenerate()
    m.orient_outward()
    return m


# ------------------------------------------------------------------ skeleton
def skeleton():
    sk = skull_model(64, 44)
    head = merge(*[p.mesh for p in sk.parts if p.name in ("Cranium", "Jaw", "Teeth")])
    head.uv = None
    head.scale(0.26).translate(0, 1.55, 0)
    hollows = merge(*[p.mesh for p in sk.parts if p.name in ("Eye_Sockets", "Nose_Cavity")])
    hollows.uv = None
    hollows.scale(0.26).translate(0, 1.55, 0)
    bones = []

    def bone(a, b, r):
        bones.append(capsule(a, b, r, 10, 3))
        bones.append(sphere(r * 1.6, 10, 6, a))
        bones.append(sphere(r * 1.6, 10, 6, b))
    # spine
    for k in range(14):
        y = 0.2 + k * 0.085
        bones.append(ellipsoid(0.05, 0.03, 0.045, 10, 6, (0, y, -0.08)))
    bones.append(capsule((0, 0.2, -0.08), (0, 1.4, -0.08), 0.022, 8, 2))
    # ribs
    for k in range(7):
        y = 1.2 - k * 0.075
        w = 0.24 - 0.01 * abs(k - 2)
        for s in (1, -1):
            path = bezier((0, y, -0.08), (s * w, y + 0.02, -0.1), (s * w * 1.1, y - 0.06, 0.12), (s * 0.05, y - 0.12, 0.14),
                          10)
            bones.append(tube(path, 0.016, 6))
    bones.append(capsule((0, 1.18, 0.14), (0, 0.8, 0.12), 0.025, 8, 2))  # sternum
    # collarbones and shoulders, arms
    for s in (1, -1):
        bone((s * 0.04, 1.27, 0.05), (s * 0.28, 1.3, -0.02), 0.018)
        bone((s * 0.3, 1.27, -0.04), (s * 0.36, 0.82, -0.02), 0.024)   # humerus
        bone((s * 0.36, 0.8, -0.02), (s * 0.4, 0.4, 0.08), 0.019)      # forearm
        bones.append(ellipsoid(0.04, 0.07, 0.02, 10, 6, (s * 0.41, 0.32, 0.1)))  # hand
        for f in range(4):
            bones.append(capsule((s * (0.39 + 0.012 * f), 0.27, 0.1), (s * (0.38 + 0.02 * f), 0.17, 0.11), 0.008, 6, 2))
        bone((s * 0.12, 0.1, -0.05), (s * 0.14, -0.52, -0.04), 0.03)   # femur
        bone((s * 0.14, -0.55, -0.04), (s * 0.14, -1.12, -0.08), 0.024)  # shin
        bones.append(ellipsoid(0.05, 0.03, 0.12, 10, 6, (s * 0.14, -1.16, 0.0)))  # foot
    # pelvis
    pelvis = torus(0.16, 0.04, 28, 8).scale(1.2, 1.0, 0.8).rotate((1, 0, 0), 0.4).translate(0, 0.12, -0.05)
    bones.append(pelvis)
    for s in (1, -1):
        bones.append(ellipsoid(0.12, 0.1, 0.04, 16, 8, (s * 0.13, 0.2, -0.08)))
    body = merge(head, *bones)
    body.uv = None
    return Model("Skeleton", [Part("Bones", body, mat("Bone", (0.92, 0.88, 0.78), 0.0, 0.6), crease=60),
                              Part("Skull_Hollows", hollows, mat("Skull_Hollow", (0.03, 0.02, 0.02), 0.0, 0.9))])


MODELS = {
    "pumpkin.glb": pumpkin,
    "jack-o-lantern.glb": jack_o_lantern,
    "ghost.glb": ghost,
    "bat.glb": bat,
    "frankenstein.glb": frankenstein,
    "dracula.glb": dracula,
    "skeleton.glb": skeleton,
}
