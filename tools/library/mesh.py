"""A small mesh toolkit for the library models (Python standard library only).

A Mesh holds positions, triangles (counter-clockwise seen from outside), optional
texture coordinates and optional skin data. Builders return closed, outward
facing solids unless they say otherwise; normals are computed at export.
"""
import math

TAU = 2.0 * math.pi


# ---------------------------------------------------------------- vectors
def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a): return math.sqrt(dot(a, a))


def norm(a):
    l = length(a)
    return (a[0] / l, a[1] / l, a[2] / l) if l > 1e-20 else (0.0, 1.0, 0.0)


def lerp(a, b, t): return tuple(x + (y - x) * t for x, y in zip(a, b))


def smoothstep(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def rot_matrix(axis, angle):
    x, y, z = norm(axis)
    c, s = math.cos(angle), math.sin(angle)
    C = 1 - c
    return ((c + x * x * C, x * y * C - z * s, x * z * C + y * s),
            (y * x * C + z * s, c + y * y * C, y * z * C - x * s),
            (z * x * C - y * s, z * y * C + x * s, c + z * z * C))


def mat_apply(m, p):
    return (m[0][0] * p[0] + m[0][1] * p[1] + m[0][2] * p[2],
            m[1][0] * p[0] + m[1][1] * p[1] + m[1][2] * p[2],
            m[2][0] * p[0] + m[2][1] * p[1] + m[2][2] * p[2])


def look_frame(direction):
    """Orthonormal (side, up, forward) with forward along direction."""
    f = norm(direction)
    helper = (0.0, 1.0, 0.0) if abs(f[1]) < 0.9 else (1.0, 0.0, 0.0)
    s = norm(cross(helper, f))
    u = cross(f, s)
    return s, u, f


# ---------------------------------------------------------------- mesh
class Mesh:
    def __init__(self, pos=None, tris=None, uv=None):
        self.pos = list(pos or [])
        self.tris = list(tris or [])
        self.uv = list(uv) if uv is not None else None
        self.joints = None   # per vertex 4 ints
        self.weights = None  # per vertex 4 floats
        self.flat = False    # faceted shading

    def copy(self):
        m = Mesh(self.pos, self.tris, self.uv)
        m.joints = list(self.joints) if self.joints else None
        m.weights = list(self.weights) if self.weights else None
        m.flat = self.flat
        return m

    # -- transforms (in place, return self)
    def translate(self, x, y=0.0, z=0.0):
        if isinstance(x, tuple):
            x, y, z = x
        self.pos = [(p[0] + x, p[1] + y, p[2] + z) for p in self.pos]
        return self

    def scale(self, sx, sy=None, sz=None):
        sy = sx if sy is None else sy
        sz = sx if sz is None else sz
        self.pos = [(p[0] * sx, p[1] * sy, p[2] * sz) for p in self.pos]
        if sx * sy * sz < 0:
            self.flip()
        return self

    def rotate(self, axis, angle):
        m = rot_matrix(axis, angle)
        self.pos = [mat_apply(m, p) for p in self.pos]
        return self

    def apply(self, fn):
        """Moves every vertex through fn(p) -> p (no winding change expected)."""
        self.pos = [fn(p) for p in self.pos]
        return self

    def flip(self):
        self.tris = [(a, c, b) for a, b, c in self.tris]
        return self

    def mirrored_x(self):
        m = self.copy()
        m.pos = [(-p[0], p[1], p[2]) for p in m.pos]
        m.flip()
        return m

    # -- measures
    def signed_volume(self):
        v = 0.0
        P = self.pos
        for a, b, c in self.tris:
            v += dot(P[a], cross(P[b], P[c]))
        return v / 6.0

    def orient_outward(self):
        if self.signed_volume() < 0:
            self.flip()
        return self

    def bounds(self):
        xs = [p[0] for p in self.pos]
        ys = [p[1] for p in self.pos]
        zs = [p[2] for p in self.pos]
        return (min(xs), min(ys), min(zs)), (max(xs), max(ys), max(zs))

    def drop_degenerate(self, eps=1e-14):
        P = self.pos
        keep = []
        for t in self.tris:
            a, b, c = t
            if a == b or b == c or a == c:
                continue
            n = cross(sub(P[b], P[a]), sub(P[c], P[a]))
            if dot(n, n) > eps * eps:
                keep.append(t)
        self.tris = keep
        return self

    def set_uv(self, fn):
        self.uv = [fn(p) for p in self.pos]
        return self


def merge(*meshes):
    out = Mesh()
    has_uv = any(m.uv is not None for m in meshes)
    has_skin = any(m.joints is not None for m in meshes)
    out.uv = [] if has_uv else None
    if has_skin:
        out.joints, out.weights = [], []
    for m in meshes:
        base = len(out.pos)
        out.pos += m.pos
        out.tris += [(a + base, b + base, c + base) for a, b, c in m.tris]
        if has_uv:
            out.uv += m.uv if m.uv is not None else [(0.0, 0.0)] * len(m.pos)
        if has_skin:
            out.joints += m.joints if m.joints else [(0, 0, 0, 0)] * len(m.pos)
            out.weights += m.weights if m.weights else [(1.0, 0, 0, 0)] * len(m.pos)
        out.flat = out.flat or m.flat
    return out


def subdivide(mesh, times=1):
    """Splits every triangle into four (flat: the shape does not change)."""
    for _ in range(times):
        P = list(mesh.pos)
        UV = list(mesh.uv) if mesh.uv is not None else None
        mid = {}
        tris = []

        def midpoint(a, b):
            key = (a, b) if a < b else (b, a)
            i = mid.get(key)
            if i is None:
                i = len(P)
                P.append(lerp(P[a], P[b], 0.5))
                if UV is not None:
                    UV.append(lerp(UV[a], UV[b], 0.5))
                mid[key] = i
            return i
        for a, b, c in mesh.tris:
            ab, bc, ca = midpoint(a, b), midpoint(b, c), midpoint(c, a)
            tris += [(a, ab, ca), (ab, b, bc), (ca, bc, c), (ab, bc, ca)]
        mesh.pos, mesh.uv, mesh.tris = P, UV, tris
    return mesh


def subdivide_to(mesh, minimum):
    while len(mesh.tris) < minimum:
        subdivide(mesh)
    return mesh


# ---------------------------------------------------------------- surfaces
def surface(fn, nu, nv, closed=True, uv=True):
    """Grid surface fn(u, v) -> point, u, v in 0..1 (nu x nv cells, the seam
    column duplicated so texture coordinates run 0..1). Closed surfaces are
    turned to face outward; pass closed=False for open patches whose winding
    (u right, v up seen from the front) is kept."""
    pos, uvs, tris = [], [], []
    for j in range(nv + 1):
        v = j / nv
        for i in range(nu + 1):
            u = i / nu
            pos.append(tuple(fn(u, v)))
            uvs.append((u, 1.0 - v))
    row = nu + 1
    for j in range(nv):
        for i in range(nu):
            a = j * row + i
            b, c, d = a + 1, a + row + 1, a + row
            tris.append((a, b, c))
            tris.append((a, c, d))
    m = Mesh(pos, tris, uvs if uv else None)
    m.drop_degenerate()
    if closed:
        m.orient_outward()
    return m


def lathe(profile, segments=48, radial=None, uv=True):
    """Surface of revolution about +Y. profile: [(r, y)] from bottom to top;
    end points with r = 0 close the solid. radial(theta, t) scales the radius
    (t = 0..1 along the profile) for ribs and lobes."""
    n = len(profile) - 1

    def f(u, v):
        k = min(int(round(v * n)), n)
        r, y = profile[k]
        th = u * TAU
        if radial:
            r *= radial(th, v)
        return (r * math.sin(th), y, r * math.cos(th))
    return surface(f, segments, n, True, uv)


def sphere(radius=1.0, nu=48, nv=24, center=(0, 0, 0)):
    prof = [(math.sin(math.pi * j / nv) * radius, -math.cos(math.pi * j / nv) * radius) for j in range(nv + 1)]
    prof[0] = (0.0, -radius)
    prof[-1] = (0.0, radius)
    return lathe(prof, nu).translate(center)


def ellipsoid(rx, ry, rz, nu=40, nv=20, center=(0, 0, 0)):
    return sphere(1.0, nu, nv).scale(rx, ry, rz).translate(center)


def radial_surface(radius_fn, nu=96, nv=48, center=(0, 0, 0)):
    """Star-shaped closed surface: radius_fn(direction) -> distance from center.
    u runs around +Y starting at +Z, v from the bottom pole to the top."""
    def f(u, v):
        th, ph = u * TAU, v * math.pi
        d = (math.sin(ph) * math.sin(th), -math.cos(ph), math.sin(ph) * math.cos(th))
        r = radius_fn(d)
        return (center[0] + d[0] * r, center[1] + d[1] * r, center[2] + d[2] * r)
    return surface(f, nu, nv, True)


def implicit_radius(inside, center=(0, 0, 0), rmax=3.0, steps=48):
    """Radius function for radial_surface from an inside(p) test: the last
    crossing found marching out from the centre, refined by bisection."""
    def r_of(d):
        last_in = 0.0
        prev_inside = True
        hit = None
        for k in range(1, steps + 1):
            t = rmax * k / steps
            p = (center[0] + d[0] * t, center[1] + d[1] * t, center[2] + d[2] * t)
            ins = inside(p)
            if prev_inside and not ins:
                hit = (last_in, t)
            if ins:
                last_in = t
            prev_inside = ins
        if hit is None:
            return last_in
        lo, hi = hit
        for _ in range(24):
            mid = 0.5 * (lo + hi)
            p = (center[0] + d[0] * mid, center[1] + d[1] * mid, center[2] + d[2] * mid)
            if inside(p):
                lo = mid
            else:
                hi = mid
        return 0.5 * (lo + hi)
    return r_of


def torus(R=1.0, r=0.25, nu=48, nv=16, section=None):
    """Torus in the XZ plane around +Y. section(phi) -> (dr, dy) replaces the
    circular cross-section (phi 0..tau)."""
    def f(u, v):
        th, ph = u * TAU, v * TAU
        if section:
            dr, dy = section(ph)
        else:
            dr, dy = r * math.cos(ph), r * math.sin(ph)
        rr = R + dr
        return (rr * math.sin(th), dy, rr * math.cos(th))
    return surface(f, nu, nv, True)


def superellipse_section(w, h, p=4.0):
    """Rounded-rectangle cross-section for torus()/tube(): half sizes w, h."""
    def s(ph):
        c, sn = math.cos(ph), math.sin(ph)
        return (w * math.copysign(abs(c) ** (2.0 / p), c), h * math.copysign(abs(sn) ** (2.0 / p), sn))
    return s


def cylinder(radius, height, segments=32, bevel=0.0, center=(0, 0, 0), rings=1):
    """Capped cylinder along Y, centred; bevel rounds the rim."""
    h = height / 2.0
    prof = [(0.0, -h)]
    if bevel > 0:
        for k in range(5):
            a = (k / 4.0) * (math.pi / 2)
            prof.append((radius - bevel + bevel * math.sin(a), -h + bevel - bevel * math.cos(a)))
        for k in range(1, rings):
            prof.append((radius, -h + bevel + (height - 2 * bevel) * k / rings))
        for k in range(5):
            a = (k / 4.0) * (math.pi / 2)
            prof.append((radius - bevel + bevel * math.cos(a), h - bevel + bevel * math.sin(a)))
    else:
        prof.append((radius * 0.5, -h))
        prof.append((radius, -h))
        for k in range(1, rings):
            prof.append((radius, -h + height * k / rings))
        prof.append((radius, h))
        prof.append((radius * 0.5, h))
    prof.append((0.0, h))
    return lathe(prof, segments).translate(center)


def cone(r0, r1, height, segments=32, center=(0, 0, 0)):
    h = height / 2.0
    prof = [(0.0, -h), (r0, -h), (r1, h), (0.0, h)] if r1 > 0 else [(0.0, -h), (r0, -h), (0.0, h)]
    return lathe(prof, segments).translate(center)


def capsule(a, b, radius, segments=16, rings=6):
    """Cylinder with hemispherical ends from point a to point b."""
    L = length(sub(b, a))
    prof = []
    for k in range(rings + 1):
        ang = -math.pi / 2 + (math.pi / 2) * k / rings
        prof.append((radius * math.cos(ang), radius * math.sin(ang)))
    for k in range(rings + 1):
        ang = (math.pi / 2) * k / rings
        prof.append((radius * math.cos(ang), L + radius * math.sin(ang)))
    prof[0] = (0.0, -radius)
    prof[-1] = (0.0, L + radius)
    m = lathe(prof, segments)
    return place_along(m, a, b)


def place_along(m, a, b):
    """Maps a mesh built along +Y from the origin onto the segment a -> b."""
    d = sub(b, a)
    s, u, f = look_frame(d)
    # local y -> f, local x -> s, local z -> u
    m.pos = [add(a, add(add(mul(s, p[0]), mul(f, p[1])), mul(u, p[2]))) for p in m.pos]
    if dot(cross(s, f), u) < 0:
        m.flip()
    return m


def rounded_box(sx, sy, sz, radius, n=10, center=(0, 0, 0)):
    """Box of full sizes sx, sy, sz with edges rounded by radius."""
    hx, hy, hz = sx / 2.0, sy / 2.0, sz / 2.0
    r = min(radius, hx, hy, hz)
    parts = []
    for axis in range(3):
        for sign in (-1, 1):
            def f(u, v, axis=axis, sign=sign):
                a, b = -1 + 2 * u, -1 + 2 * v
                # denser samples near the rounded edges
                a = math.copysign(abs(a) ** 0.75, a)
                b = math.copysign(abs(b) ** 0.75, b)
                if axis == 0:
                    p = (sign * hx, b * hy, a * hz * -sign)
                elif axis == 1:
                    p = (a * hx, sign * hy, b * hz * -sign)
                else:
                    p = (a * hx * sign, b * hy, sign * hz)
                q = (max(-hx + r, min(hx - r, p[0])), max(-hy + r, min(hy - r, p[1])),
                     max(-hz + r, min(hz - r, p[2])))
                d = sub(p, q)
                return add(q, mul(norm(d), r)) if length(d) > 1e-12 else p
            face = surface(f, n, n, closed=False)
            out = [0.0, 0.0, 0.0]
            out[axis] = float(sign)
            total = 0.0
            for a, b, c in face.tris:
                total += dot(cross(sub(face.pos[b], face.pos[a]), sub(face.pos[c], face.pos[a])), tuple(out))
            if total < 0:
                face.flip()
            parts.append(face)
    m = weld(merge(*parts))
    m.orient_outward()
    return m.translate(center)


def box(sx, sy, sz, center=(0, 0, 0)):
    return rounded_box(sx, sy, sz, 0.0, 1, center)


def weld(mesh, eps=1e-6):
    """Merges vertices at the same position (drops texture coordinates)."""
    index = {}
    pos = []
    remap = []
    for p in mesh.pos:
        key = (round(p[0] / eps), round(p[1] / eps), round(p[2] / eps))
        i = index.get(key)
        if i is None:
            i = len(pos)
            index[key] = i
            pos.append(p)
        remap.append(i)
    m = Mesh(pos, [(remap[a], remap[b], remap[c]) for a, b, c in mesh.tris])
    m.flat = mesh.flat
    return m.drop_degenerate()


# ---------------------------------------------------------------- paths
def tube(path, radius, sides=12, closed=False, caps=True, section=None):
    """Tube along a polyline. radius: number or fn(t) (t 0..1 along the path).
    section(phi) -> (dx, dy) replaces the round cross-section."""
    n = len(path)
    tangents = []
    for i in range(n):
        if closed:
            a, b = path[(i - 1) % n], path[(i + 1) % n]
        else:
            a, b = path[max(i - 1, 0)], path[min(i + 1, n - 1)]
        tangents.append(norm(sub(b, a)))
    # parallel transport frames
    s, u, f = look_frame(tangents[0])
    frames = [(s, u)]
    for i in range(1, n):
        t = tangents[i]
        s = norm(sub(s, mul(t, dot(s, t))))
        u = cross(t, s)
        frames.append((s, u))
    if closed:  # spread the twist left at the seam along the loop
        s0, u0 = frames[0]
        sn, un = frames[-1]
        t0 = tangents[0]
        sn2 = norm(sub(sn, mul(t0, dot(sn, t0))))
        twist = math.atan2(dot(cross(sn2, s0), t0), dot(sn2, s0))
        new = []
        for i, (s, u) in enumerate(frames):
            a = twist * i / n
            c, sn_ = math.cos(a), math.sin(a)
            new.append((add(mul(s, c), mul(u, sn_)), add(mul(u, c), mul(s, -sn_))))
        frames = new
    rows = n + 1 if closed else n
    pos, uvs, tris = [], [], []
    for i in range(rows):
        k = i % n
        t = i / (rows - 1)
        r = radius(t) if callable(radius) else radius
        s, u = frames[k]
        for j in range(sides + 1):
            ph = TAU * j / sides
            if section:
                dx, dy = section(ph)
                dx, dy = dx * r, dy * r
            else:
                dx, dy = r * math.cos(ph), r * math.sin(ph)
            pos.append(add(path[k], add(mul(s, dx), mul(u, dy))))
            uvs.append((j / sides, t))
    row = sides + 1
    for i in range(rows - 1):
        for j in range(sides):
            a = i * row + j
            tris.append((a, a + 1, a + row + 1))
            tris.append((a, a + row + 1, a + row))
    if not closed and caps:
        for end, sign in ((0, -1), (rows - 1, 1)):
            c = len(pos)
            pos.append(path[end if end == 0 else n - 1])
            uvs.append((0.5, 0.5))
            for j in range(sides):
                a, b = end * row + j, end * row + j + 1
                tris.append((c, b, a) if sign < 0 else (c, a, b))
    m = Mesh(pos, tris, uvs).drop_degenerate()
    return m.orient_outward()


def arc_points(radius, a0, a1, n, center=(0, 0, 0), plane="xy"):
    pts = []
    for i in range(n + 1):
        a = a0 + (a1 - a0) * i / n
        x, y = radius * math.cos(a), radius * math.sin(a)
        if plane == "xy":
            pts.append((center[0] + x, center[1] + y, center[2]))
        else:
            pts.append((center[0] + x, center[1], center[2] + y))
    return pts


def bezier(p0, p1, p2, p3, n):
    pts = []
    for i in range(n + 1):
        t = i / n
        mt = 1 - t
        pts.append(tuple(mt ** 3 * a + 3 * mt * mt * t * b + 3 * mt * t * t * c + t ** 3 * d
                         for a, b, c, d in zip(p0, p1, p2, p3)))
    return pts


# ---------------------------------------------------------------- polygons
def polygon_area(poly):
    a = 0.0
    for i in range(len(poly)):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % len(poly)]
        a += x0 * y1 - x1 * y0
    return a / 2.0


def _point_in_tri(p, a, b, c):
    def s(p1, p2, p3):
        return (p1[0] - p3[0]) * (p2[1] - p3[1]) - (p2[0] - p3[0]) * (p1[1] - p3[1])
    d1, d2, d3 = s(p, a, b), s(p, b, c), s(p, c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def triangulate(poly):
    """Ear clipping of a simple polygon (any winding); triangles come out
    counter-clockwise as index triples into poly."""
    idx = list(range(len(poly)))
    if polygon_area(poly) < 0:
        idx.reverse()
    out = []
    guard = 0
    while len(idx) > 3 and guard < 100000:
        guard += 1
        n = len(idx)
        found = False
        for k in range(n):
            i0, i1, i2 = idx[(k - 1) % n], idx[k], idx[(k + 1) % n]
            a, b, c = poly[i0], poly[i1], poly[i2]
            cr = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
            if cr <= 1e-12:
                continue
            if any(_point_in_tri(poly[j], a, b, c) for j in idx if j not in (i0, i1, i2)):
                continue
            out.append((i0, i1, i2))
            del idx[k]
            found = True
            break
        if not found:  # numerically stuck: clip the flattest corner
            out.append((idx[-1], idx[0], idx[1]))
            del idx[0]
    if len(idx) == 3:
        out.append(tuple(idx))
    return out


def offset_polygon(poly, d):
    """Moves each vertex of a counter-clockwise polygon inward by d (miter)."""
    n = len(poly)
    out = []
    for i in range(n):
        p0, p1, p2 = poly[i - 1], poly[i], poly[(i + 1) % n]
        e0 = (p1[0] - p0[0], p1[1] - p0[1])
        e1 = (p2[0] - p1[0], p2[1] - p1[1])
        l0 = math.hypot(*e0) or 1
        l1 = math.hypot(*e1) or 1
        n0 = (-e0[1] / l0, e0[0] / l0)  # inward for CCW
        n1 = (-e1[1] / l1, e1[0] / l1)
        bx, by = n0[0] + n1[0], n0[1] + n1[1]
        bl = math.hypot(bx, by)
        if bl < 1e-9:
            out.append((p1[0] + n0[0] * d, p1[1] + n0[1] * d))
            continue
        bx, by = bx / bl, by / bl
        cosh = max(0.35, bx * n0[0] + by * n0[1])
        out.append((p1[0] + bx * d / cosh, p1[1] + by * d / cosh))
    return out


def extrude(poly, depth, bevel=0.0, bevel_steps=3, z0=None):
    """Solid from a 2D outline in the XY plane, from z = -depth/2 to depth/2,
    front facing +Z. bevel rounds the front and back rims."""
    if polygon_area(poly) < 0:
        poly = list(reversed(poly))
    n = len(poly)
    h = depth / 2.0
    rings = []  # (polygon, z)
    if bevel > 0:
        for k in range(bevel_steps + 1):
            a = (math.pi / 2) * k / bevel_steps
            rings.append((offset_polygon(poly, bevel * (1 - math.cos(a))), -h + bevel * (1 - math.sin(a))))
        for k in range(bevel_steps, -1, -1):
            a = (math.pi / 2) * k / bevel_steps
            rings.append((offset_polygon(poly, bevel * (1 - math.cos(a))), h - bevel * (1 - math.sin(a))))
    else:
        rings = [(poly, -h), (poly, h)]
    pos, tris = [], []
    for ring, z in rings:
        pos += [(x, y, z) for x, y in ring]
    for r in range(len(rings) - 1):
        a0, b0 = r * n, (r + 1) * n
        for i in range(n):
            j = (i + 1) % n
            # outline is CCW seen from +Z; walls face outward
            tris.append((a0 + i, a0 + j, b0 + j))
            tris.append((a0 + i, b0 + j, b0 + i))
    cap = triangulate(rings[0][0])
    back = 0
    front = (len(rings) - 1) * n
    for a, b, c in cap:
        tris.append((back + a, back + c, back + b))
        tris.append((front + a, front + b, front + c))
    m = Mesh(pos, tris).drop_degenerate()
    m.orient_outward()
    # planar texture coordinates across the outline's box
    xs = [p[0] for p in poly]
    ys = [p[1] for p in poly]
    w = max(xs) - min(xs) or 1
    hh = max(ys) - min(ys) or 1
    m.uv = [((p[0] - min(xs)) / w, 1 - (p[1] - min(ys)) / hh) for p in m.pos]
    return m


def circle_poly(r, n, cx=0.0, cy=0.0, a0=0.0):
    return [(cx + r * math.cos(a0 + TAU * i / n), cy + r * math.sin(a0 + TAU * i / n)) for i in range(n)]


def star_poly(points, r_out, r_in, a0=math.pi / 2):
    out = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = a0 + math.pi * i / points
        out.append((r * math.cos(a), r * math.sin(a)))
    return out


def decal(poly, surface_z, thickness=0.01, lift=0.004, max_edge=0.03):
    """A thin solid lying on a surface seen from +Z: the outline poly (XY) is
    triangulated, refined, and each point placed at surface_z(x, y) + lift
    (front) and surface_z - thickness (back)."""
    if polygon_area(poly) < 0:
        poly = list(reversed(poly))
    # refine the outline
    ref = []
    for i in range(len(poly)):
        a, b = poly[i], poly[(i + 1) % len(poly)]
        k = max(1, int(math.ceil(math.hypot(b[0] - a[0], b[1] - a[1]) / max_edge)))
        for j in range(k):
            ref.append((a[0] + (b[0] - a[0]) * j / k, a[1] + (b[1] - a[1]) * j / k))
    poly = ref
    n = len(poly)
    cap = Mesh([(x, y, 0.0) for x, y in poly], triangulate(poly))
    # refine the inside until edges are short enough to follow the surface
    for _ in range(2):
        longest = 0.0
        for a, b, c in cap.tris:
            for i, j in ((a, b), (b, c), (c, a)):
                longest = max(longest, length(sub(cap.pos[i], cap.pos[j])))
        if longest <= max_edge * 2.5:
            break
        subdivide(cap)
    m = len(cap.pos)
    front = []
    back = []
    for x, y, _ in cap.pos:
        z = surface_z(x, y)
        front.append((x, y, z + lift))
        back.append((x, y, z - thickness))
    pos = front + back
    tris = [(a, b, c) for a, b, c in cap.tris] + [(a + m, c + m, b + m) for a, b, c in cap.tris]
    directed = set()
    for a, b, c in cap.tris:
        directed.update(((a, b), (b, c), (c, a)))
    for i, j in sorted(directed):
        if (j, i) not in directed:  # outline edge, counter-clockwise
            tris.append((i, i + m, j + m))
            tris.append((i, j + m, j))
    out = Mesh(pos, tris).drop_degenerate()
    xs = [p[0] for p in poly]
    ys = [p[1] for p in poly]
    w = max(xs) - min(xs) or 1
    h = max(ys) - min(ys) or 1
    out.uv = [((p[0] - min(xs)) / w, 1 - (p[1] - min(ys)) / h) for p in out.pos]
    return out


def surface_depth(inside, zmax=3.0, steps=60):
    """surface_z for decal(): the front-most z where inside((x, y, z)) holds."""
    def z_of(x, y):
        prev = zmax
        for k in range(1, steps + 1):
            z = zmax - (zmax * 2) * k / steps
            if inside((x, y, z)):
                lo, hi = z, prev
                for _ in range(22):
                    mid = 0.5 * (lo + hi)
                    if inside((x, y, mid)):
                        lo = mid
                    else:
                        hi = mid
                return 0.5 * (lo + hi)
            prev = z
        return 0.0
    return z_of


# ---------------------------------------------------------------- polyhedra
def polyhedron_solid(verts, faces, subdiv_min=0):
    """Faceted solid from vertices and polygon faces (any winding)."""
    pos, tris = [], []
    cen = mul(tuple(sum(v[i] for v in verts) for i in range(3)), 1.0 / len(verts))
    for f in faces:
        pts = [verts[i] for i in f]
        c = mul(tuple(sum(p[i] for p in pts) for i in range(3)), 1.0 / len(pts))
        n = cross(sub(pts[1], pts[0]), sub(pts[2], pts[0]))
        if dot(n, sub(c, cen)) < 0:
            pts.reverse()
        base = len(pos)
        pos += pts
        for k in range(1, len(pts) - 1):
            tris.append((base, base + k, base + k + 1))
    m = Mesh(pos, tris)
    m.flat = True
    subdivide_to(m, subdiv_min)
    return m


def edges_of(faces):
    e = set()
    for f in faces:
        for i in range(len(f)):
            a, b = f[i], f[(i + 1) % len(f)]
            e.add((min(a, b), max(a, b)))
    return sorted(e)


def icosahedron():
    t = (1 + 5 ** 0.5) / 2
    v = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
         (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    v = [norm(p) for p in v]
    f = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2), (10, 7, 6),
         (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10),
         (8, 6, 7), (9, 8, 1)]
    return v, f


def dodecahedron():
    iv, iff = icosahedron()
    # dual: face centres of the icosahedron
    verts = [norm(mul(add(add(iv[a], iv[b]), iv[c]), 1 / 3)) for a, b, c in iff]
    faces = []
    for vi in range(12):
        around = [fi for fi, f in enumerate(iff) if vi in f]
        # order the faces around the vertex
        c = iv[vi]
        s, u, _ = look_frame(c)
        around.sort(key=lambda fi: math.atan2(dot(verts[fi], u), dot(verts[fi], s)))
        faces.append(around)
    return verts, faces


def icosphere(level=4, radius=1.0):
    v, f = icosahedron()
    m = Mesh(v, f)
    subdivide(m, level)
    m.pos = [mul(norm(p), radius) for p in m.pos]
    return m.orient_outward()


# ---------------------------------------------------------------- checks
def check_closed(mesh):
    """(boundary edges, badly oriented or non-manifold edges) after welding."""
    m = weld(mesh, 1e-5)
    directed = {}
    for a, b, c in m.tris:
        for e in ((a, b), (b, c), (c, a)):
            directed[e] = directed.get(e, 0) + 1
    boundary = bad = 0
    for (a, b), k in directed.items():
        if k > 1:
            bad += 1
        if (b, a) not in directed:
            boundary += 1
    return boundary, bad
