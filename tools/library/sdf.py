"""Signed-distance helpers for organic shapes (heads, skulls, hearts): a shape
is a function p -> distance (negative inside); surfaces come from
mesh.radial_surface through mesh.implicit_radius."""
import math


def ellipsoid(c, r):
    def f(p):
        x, y, z = (p[0] - c[0]) / r[0], (p[1] - c[1]) / r[1], (p[2] - c[2]) / r[2]
        return (math.sqrt(x * x + y * y + z * z) - 1.0) * min(r)
    return f


def sphere(c, r):
    return ellipsoid(c, (r, r, r))


def capsule(a, b, r):
    def f(p):
        pa = (p[0] - a[0], p[1] - a[1], p[2] - a[2])
        ba = (b[0] - a[0], b[1] - a[1], b[2] - a[2])
        h = max(0.0, min(1.0, (pa[0] * ba[0] + pa[1] * ba[1] + pa[2] * ba[2]) /
                         (ba[0] * ba[0] + ba[1] * ba[1] + ba[2] * ba[2])))
        d = (pa[0] - ba[0] * h, pa[1] - ba[1] * h, pa[2] - ba[2] * h)
        return math.sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) - r
    return f


def rbox(c, half, r):
    def f(p):
        q = [abs(p[i] - c[i]) - half[i] + r for i in range(3)]
        o = math.sqrt(sum(max(x, 0.0) ** 2 for x in q))
        return o + min(max(q[0], max(q[1], q[2])), 0.0) - r
    return f


def smin(a, b, k):
    h = max(k - abs(a - b), 0.0) / k
    return min(a, b) - h * h * k * 0.25


def smax(a, b, k):
    return -smin(-a, -b, k)


def _blend(op, k, fs):
    """Folds the distances of fs with the smooth operator op."""
    def f(p):
        d = fs[0](p)
        for g in fs[1:]:
            d = op(d, g(p), k)
        return d
    return f


def union(k, *fs):
    return _blend(smin, k, fs)


def subtract(k, base, *cuts):
    def f(p):
        d = base(p)
        for g in cuts:
            d = smax(d, -g(p), k)
        return d
    return f


def inside(f):
    return lambda p: f(p) < 0.0


def half_space(normal, offset):
    """Inside where dot(normal, p) > offset (normal need not be unit)."""
    n = math.sqrt(sum(c * c for c in normal))
    nx, ny, nz = (c / n for c in normal)
    off = offset / n
    return lambda p: off - (nx * p[0] + ny * p[1] + nz * p[2])


def intersect(k, *fs):
    return _blend(smax, k, fs)


def traced_radius(f, center=(0.0, 0.0, 0.0), rmax=2.0, eps=1e-3):
    """Radius function for mesh.radial_surface: sphere-traces f inward from
    rmax, so it finds the outermost surface along each ray. Much cheaper than
    a fixed march; steps are shortened because blended distances overshoot."""
    def r_of(d):
        t = rmax
        for _ in range(200):
            dist = f((center[0] + d[0] * t, center[1] + d[1] * t, center[2] + d[2] * t))
            if dist < eps:
                return max(t, 0.0)
            t -= max(dist * 0.8, eps * 0.5)
            if t <= 0.0:
                return 0.0
        return t
    return r_of
