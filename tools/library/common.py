"""Shared helpers for the model scripts: materials, skin weights, sphere textures."""
import math

from glb_writer import Material
from png import image_from_function

TAU = 2 * math.pi


def mat(name, rgb, metallic=0.0, roughness=0.5, texture=None, emissive=None, alpha=1.0):
    return Material(name, tuple(rgb) + (alpha,), metallic, roughness, emissive, texture)


def skin(mesh, fn):
    """fn(p) -> [(joint, weight), ...] (up to four); weights are normalised."""
    mesh.joints, mesh.weights = [], []
    for p in mesh.pos:
        pairs = [(j, w) for j, w in fn(p) if w > 1e-4][:4]
        if not pairs:
            pairs = [(0, 1.0)]
        total = sum(w for _, w in pairs)
        pairs = [(j, w / total) for j, w in pairs] + [(0, 0.0)] * (4 - len(pairs))
        mesh.joints.append(tuple(j for j, _ in pairs))
        mesh.weights.append(tuple(w for _, w in pairs))
    return mesh


def direction_of_uv(u, v):
    """Direction on the unit sphere for texture coordinates of mesh.sphere()."""
    th = u * TAU
    ph = (1.0 - v) * math.pi
    s = math.sin(ph)
    return (s * math.sin(th), -math.cos(ph), s * math.cos(th))


def sphere_texture(fn, width=512, height=256):
    """PNG whose texel colour is fn(direction) for a mesh.sphere()."""
    return image_from_function(width, height, lambda u, v: fn(direction_of_uv(u, v)))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


class Rng:
    """Small deterministic generator (fixed seeds, same numbers everywhere)."""
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.s
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.s = x
        return x / 4294967296.0

    def uniform(self, a, b):
        return a + (b - a) * self.next()


def fibonacci_sphere(n):
    pts = []
    g = math.pi * (3 - math.sqrt(5))
    for i in range(n):
        y = 1 - 2 * (i + 0.5) / n
        r = math.sqrt(1 - y * y)
        pts.append((r * math.cos(g * i), y, r * math.sin(g * i)))
    return pts
