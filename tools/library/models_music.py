"""Music note, vinyl record, headphones, microphone, speaker, retro TV."""
import math

from common import mat
from glb_writer import Model, Part
from mesh import (ellipsoid, rounded_box, merge, lathe, torus, cylinder, tube, arc_points, superellipse_section,
                  sphere, surface, capsule, bezier, TAU)


def music_note():
    heads = [ellipsoid(0.3, 0.21, 0.18, 40, 20).rotate((0, 0, 1), 0.45).translate(-0.55, -0.75, 0),
             ellipsoid(0.3, 0.21, 0.18, 40, 20).rotate((0, 0, 1), 0.45).translate(0.55, -0.55, 0)]
    stems = [rounded_box(0.08, 1.45, 0.08, 0.03, 6, (-0.29, -0.05, 0)),
             rounded_box(0.08, 1.45, 0.08, 0.03, 6, (0.81, 0.15, 0))]
    beam = rounded_box(1.22, 0.2, 0.12, 0.04, 8).rotate((0, 0, 1), math.atan2(0.2, 1.1)).translate(0.26, 0.74, 0)
    m = merge(*heads, *stems, beam)
    m.uv = None
    return Model("Music Note", [Part("Note", m, mat("Note_Black", (0.1, 0.1, 0.13), 0.5, 0.2), crease=45)])


def vinyl_record():
    prof = [(0.035, -0.02)]
    # grooves: fine ridges across the playing area on both faces
    top, bottom = [], []
    n = 60
    for k in range(n + 1):
        r = 0.36 + (0.97 - 0.36) * k / n
        h = 0.02 + (0.002 if k % 2 else 0.0)
        top.append((r, h))
        bottom.append((r, -h))
    prof = [(0.035, -0.012), (0.34, -0.012), (0.35, -0.02)] + bottom + [(1.0, -0.012), (1.0, 0.012)] + \
        list(reversed(top)) + [(0.35, 0.02), (0.34, 0.012), (0.035, 0.012)]
    # close the ring through the spindle hole wall
    disc = lathe(prof + [(0.035, -0.012)], 96)
    disc.uv = None
    disc.rotate((1, 0, 0), math.pi / 2)
    label = []
    for side in (1, -1):
        def f(u, v, side=side):
            # annulus from the spindle hole to the label edge, uv across the square
            r = 0.04 + 0.3 * v
            th = TAU * u
            return (r * math.cos(th) * side, r * math.sin(th), side * 0.0135)
        ann = surface(f, 64, 6, closed=False)
        ann.uv = [((p[0] * side + 0.34) / 0.68, 1 - (p[1] + 0.34) / 0.68) for p in ann.pos]
        ann.flip()  # face away from the record's middle
        label.append(ann)
    lab = merge(*label)
    # a thin sheet on each face; give it a back so the part is a closed solid
    back = merge(*[m.copy() for m in label])
    back.pos = [(p[0], p[1], p[2] * 0.8) for p in back.pos]
    back.flip()
    return Model("Vinyl Record", [
        Part("Record", disc, mat("Vinyl_Black", (0.03, 0.03, 0.035), 0.2, 0.25), crease=60),
        Part("Record_Label_Logo", merge(lab, back), mat("Record_Label_Logo", (0.9, 0.25, 0.15), 0.0, 0.6), crease=30)])


def headphones():
    band_path = arc_points(0.95, 0.0, math.pi, 48)
    band = tube(band_path, 0.07, 12, section=superellipse_section(1.0, 0.45, 4)).translate(0, 0.1, 0)
    pad = tube(arc_points(0.85, 0.35, math.pi - 0.35, 32), 0.06, 10).translate(0, 0.1, 0)
    cups, cushions, yokes = [], [], []
    for s in (1, -1):
        cup = cylinder(0.42, 0.22, 40, 0.07).rotate((0, 0, 1), math.pi / 2).translate(s * 0.97, -0.25, 0)
        cush = torus(0.3, 0.11, 40, 14).rotate((0, 0, 1), math.pi / 2).translate(s * 0.82, -0.25, 0)
        yoke = tube(arc_points(0.46, -0.1 * math.pi, 1.1 * math.pi, 20, (0, 0, 0), "xy"), 0.03, 8)
        yoke.rotate((0, 1, 0), math.pi / 2).scale(1, 0.9, 1).translate(s * 1.02, -0.2, 0)
        cups.append(cup)
        cushions.append(cush)
        yokes.append(yoke)
    metal = merge(*yokes)
    shell = merge(band, *cups)
    for m in (metal, shell, pad, *cushions):
        m.uv = None
    return Model("Headphones", [
        Part("Shell", shell, mat("Shell_Black", (0.08, 0.08, 0.09), 0.3, 0.35), crease=45),
        Part("Band_Pad", pad, mat("Pad", (0.75, 0.1, 0.15), 0.0, 0.8)),
        Part("Cushions", merge(*cushions), mat("Cushions", (0.75, 0.1, 0.15), 0.0, 0.8)),
        Part("Yokes", metal, mat("Yokes", (0.75, 0.75, 0.78), 1.0, 0.3))])


def microphone():
    def grille_f(u, v):
        th, ph = u * TAU, v * math.pi
        r = 0.42
        bump = 0.012 * (abs(math.sin(24 * th)) ** 8 + abs(math.sin(20 * ph)) ** 8)
        rr = r + bump
        return (rr * math.sin(ph) * math.sin(th), 0.75 - rr * math.cos(ph), rr * math.sin(ph) * math.cos(th))
    grille = surface(grille_f, 128, 64)
    grille.uv = None
    band = cylinder(0.36, 0.16, 48, 0.03, (0, 0.36, 0))
    band.uv = None
    handle = lathe([(0, -1.1), (0.14, -1.1), (0.17, -1.05), (0.2, -0.4), (0.3, 0.2), (0.33, 0.3), (0.0, 0.3)], 48)
    handle.uv = None
    switch = rounded_box(0.08, 0.16, 0.06, 0.02, 4, (0, -0.3, 0.235))
    return Model("Microphone", [
        Part("Grille", grille, mat("Grille", (0.75, 0.75, 0.78), 1.0, 0.3), crease=80),
        Part("Band", band, mat("Band", (0.85, 0.7, 0.3), 1.0, 0.25), crease=45),
        Part("Handle", merge(handle, switch), mat("Handle", (0.08, 0.08, 0.09), 0.4, 0.3), crease=45)])


def speaker():
    cab = rounded_box(1.2, 1.9, 0.9, 0.08, 12)
    cab.uv = None

    def driver(radius, y):
        # simple concave cone plus a dust cap
        prof = [(0, -0.02)] + [(radius * t, -0.02 + 0.1 * t ** 1.6) for t in (0.25, 0.5, 0.75, 0.86)] + \
               [(radius * 0.93, 0.13), (radius, 0.1), (radius, 0.0), (0, 0.0)]
        cone = lathe(prof, 64).rotate((1, 0, 0), math.pi / 2).translate(0, y, 0.44)
        cap = ellipsoid(radius * 0.25, radius * 0.25, radius * 0.12, 24, 12, (0, y, 0.44))
        ring = torus(radius * 1.02, 0.03, 64, 8).rotate((1, 0, 0), math.pi / 2).translate(0, y, 0.455)
        return cone, cap, ring
    woofer, wcap, wring = driver(0.46, -0.35)
    tweet = ellipsoid(0.12, 0.12, 0.07, 32, 16, (0, 0.6, 0.45))
    tring = torus(0.15, 0.025, 48, 8).rotate((1, 0, 0), math.pi / 2).translate(0, 0.6, 0.455)
    port = torus(0.08, 0.02, 32, 8).rotate((1, 0, 0), math.pi / 2).translate(0.35, 0.25, 0.455)
    badge = rounded_box(0.3, 0.08, 0.02, 0.01, 4, (0, -0.88, 0.455))
    badge.uv = [((p[0] + 0.15) / 0.3, 1 - (p[1] + 0.92) / 0.08) for p in badge.pos]
    for m in (woofer, wcap, wring, tweet, tring, port):
        m.uv = None
    return Model("Speaker", [
        Part("Cabinet", cab, mat("Cabinet", (0.1, 0.1, 0.11), 0.0, 0.6), crease=45),
        Part("Cones", merge(woofer, wcap), mat("Cone", (0.2, 0.2, 0.22), 0.0, 0.7), crease=45),
        Part("Tweeter", tweet, mat("Tweeter", (0.7, 0.7, 0.72), 0.9, 0.2)),
        Part("Trim", merge(wring, tring, port), mat("Trim", (0.7, 0.7, 0.72), 1.0, 0.3)),
        Part("Speaker_Badge_Logo", badge, mat("Badge_Logo", (0.85, 0.85, 0.88), 0.9, 0.3), crease=30)])


def retro_tv():
    body = rounded_box(1.6, 1.2, 1.0, 0.14, 14, (0, 0.1, 0))
    body.uv = None
    bezel = rounded_box(1.12, 0.92, 0.06, 0.1, 10, (-0.16, 0.1, 0.5))
    bezel.uv = None

    def screen_f(u, v):
        x = -0.5 + u
        y = -0.4 + 0.8 * v
        z = 0.535 + 0.05 * (1 - (2 * x) ** 2) * (1 - (y / 0.4) ** 2)
        return (x * 0.96 - 0.16, y + 0.1, z)
    face = surface(screen_f, 24, 20, closed=False)
    back = surface(lambda u, v: (screen_f(u, v)[0], screen_f(u, v)[1], 0.5), 24, 20, closed=False).flip()
    # rim walls between the curved face and its flat back
    from mesh import Mesh
    W = 25
    ring = [i for i in range(W)] + [j * W + 24 for j in range(1, 21)] + \
           [20 * W + i for i in range(23, -1, -1)] + [j * W for j in range(19, 0, -1)]
    rim = Mesh([], [])
    rim_pos = face.pos + back.pos
    off = len(face.pos)
    rim_tris = []
    for k in range(len(ring)):
        a, b = ring[k], ring[(k + 1) % len(ring)]
        rim_tris += [(a, a + off, b + off), (a, b + off, b)]
    rim = Mesh(rim_pos, rim_tris)
    screen = merge(face, back, rim)
    screen.uv = face.uv + [(0.0, 0.0)] * (len(screen.pos) - len(face.uv))
    knobs = [cylinder(0.09, 0.08, 24, 0.02).rotate((1, 0, 0), math.pi / 2).translate(0.6, 0.35 - k * 0.28, 0.53)
             for k in range(2)]
    grille = [rounded_box(0.22, 0.02, 0.02, 0.008, 2, (0.6, -0.15 - k * 0.05, 0.51)) for k in range(5)]
    legs = [capsule((s * 0.55, -0.5, z), (s * 0.7, -0.95, z * 1.4), 0.04, 8, 3) for s in (1, -1) for z in (0.3, -0.3)]
    antenna = [capsule((0, 0.7, -0.1), (s * 0.55, 1.45, -0.15), 0.018, 8, 3) for s in (1, -1)]
    antenna += [sphere(0.045, 12, 6, (s * 0.55, 1.45, -0.15)) for s in (1, -1)]
    antenna.append(ellipsoid(0.15, 0.07, 0.15, 24, 10, (0, 0.7, -0.1)))
    metal = merge(*knobs, *grille, *legs, *antenna)
    metal.uv = None
    return Model("Retro TV", [
        Part("Cabinet", body, mat("Wood_Cabinet", (0.45, 0.25, 0.12), 0.0, 0.55), crease=45),
        Part("Bezel", bezel, mat("Bezel", (0.85, 0.8, 0.7), 0.0, 0.5), crease=45),
        Part("TV_Screen_1", screen, mat("TV_Screen_1", (0.15, 0.18, 0.2), 0.0, 0.15), crease=60),
        Part("Knobs_And_Antenna", metal, mat("Chrome", (0.8, 0.8, 0.82), 1.0, 0.25), crease=45)])


MODELS = {
    "music_note.glb": music_note,
    "vinyl_record.glb": vinyl_record,
    "headphones.glb": headphones,
    "microphone.glb": microphone,
    "speaker.glb": speaker,
    "retro_tv.glb": retro_tv,
}
