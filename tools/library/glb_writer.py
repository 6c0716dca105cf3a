"""Writes a library model as a binary glTF 2.0 file (GLB).

Parts become one node + one mesh + one primitive each, under a root node named
after the model. Normals are computed here (smooth within a crease angle, or
faceted). Optional: embedded PNG textures, one skin with a joint hierarchy,
looping animations on the joints, and scene extras for the plug-in's requests.
"""
import json
import math
import struct

from mesh import cross, sub, dot, norm


class Material:
    def __init__(self, name, color, metallic=0.0, roughness=0.5, emissive=None, texture=None):
        self.name = name
        self.color = tuple(color) if len(color) == 4 else tuple(color) + (1.0,)
        self.metallic = metallic
        self.roughness = roughness
        self.emissive = emissive
        self.texture = texture  # PNG bytes or None


class Part:
    def __init__(self, name, mesh, material, crease=55.0):
        self.name = name
        self.mesh = mesh
        self.material = material
        self.crease = crease


class Joint:
    def __init__(self, name, parent, translation):
        self.name = name
        self.parent = parent  # index into the joint list, or None
        self.translation = tuple(translation)


class Channel:
    def __init__(self, joint, path, times, values):
        self.joint = joint  # joint index
        self.path = path    # "rotation" or "translation"
        self.times = list(times)
        self.values = [tuple(v) for v in values]


class Model:
    def __init__(self, name, parts, extras=None, joints=None, animations=None):
        self.name = name
        self.parts = parts
        self.extras = extras or {}
        self.joints = joints or []          # skinned parts use mesh.joints / mesh.weights
        self.animations = animations or []  # [(name, [Channel])]

    def triangle_count(self):
        return sum(len(p.mesh.tris) for p in self.parts)


def finalize(mesh, crease_deg):
    """Splits vertices where normals differ; returns (pos, nrm, uv, joints, weights, tris)."""
    P = mesh.pos
    faces = mesh.tris
    fn = []
    for a, b, c in faces:
        fn.append(cross(sub(P[b], P[a]), sub(P[c], P[a])))
    unit = [norm(n) for n in fn]
    flat = mesh.flat or crease_deg <= 0
    keys = [(round(p[0] * 1e5), round(p[1] * 1e5), round(p[2] * 1e5)) for p in P]
    groups = {}
    if not flat:
        for f, tri in enumerate(faces):
            for v in tri:
                groups.setdefault(keys[v], []).append(f)
    cos_c = math.cos(math.radians(crease_deg))
    smooth_all = crease_deg >= 179.0
    cache = {}
    out_index = {}
    pos, nrm, uv, jn, wt, tris = [], [], [], [], [], []
    for f, tri in enumerate(faces):
        corner = []
        for v in tri:
            if flat:
                n = unit[f]
            elif smooth_all:
                n = cache.get(keys[v])
                if n is None:
                    s = [0.0, 0.0, 0.0]
                    for g in groups[keys[v]]:
                        s[0] += fn[g][0]; s[1] += fn[g][1]; s[2] += fn[g][2]
                    n = cache[keys[v]] = norm(tuple(s))
            else:
                uf = unit[f]
                s = [0.0, 0.0, 0.0]
                for g in groups[keys[v]]:
                    ug = unit[g]
                    if ug[0] * uf[0] + ug[1] * uf[1] + ug[2] * uf[2] >= cos_c:
                        s[0] += fn[g][0]; s[1] += fn[g][1]; s[2] += fn[g][2]
                n = norm(tuple(s))
            k = (v, round(n[0] * 2000), round(n[1] * 2000), round(n[2] * 2000))
            i = out_index.get(k)
            if i is None:
                i = len(pos)
                out_index[k] = i
                pos.append(P[v])
                nrm.append(n)
                if mesh.uv is not None:
                    uv.append(mesh.uv[v])
                if mesh.joints is not None:
                    jn.append(mesh.joints[v])
                    wt.append(mesh.weights[v])
            corner.append(i)
        tris.append(tuple(corner))
    return pos, nrm, (uv if mesh.uv is not None else None), (jn if mesh.joints else None), \
        (wt if mesh.joints else None), tris


class _Bin:
    def __init__(self):
        self.data = bytearray()
        self.views = []
        self.accessors = []

    def view(self, payload, target=None):
        while len(self.data) % 4:
            self.data.append(0)
        v = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(payload)}
        if target:
            v["target"] = target
        self.data += payload
        self.views.append(v)
        return len(self.views) - 1

    def accessor(self, values, kind, comp, target=None, minmax=False):
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        fmt = {5126: "f", 5123: "H", 5125: "I"}[comp]
        flat = []
        for v in values:
            if width == 1:
                flat.append(v)
            else:
                flat.extend(v)
        payload = struct.pack("<%d%s" % (len(flat), fmt), *flat)
        a = {"bufferView": self.view(payload, target), "componentType": comp, "count": len(values), "type": kind}
        if minmax:
            if width == 1:
                a["min"], a["max"] = [min(values)], [max(values)]
            else:
                a["min"] = [min(v[i] for v in values) for i in range(width)]
                a["max"] = [max(v[i] for v in values) for i in range(width)]
            if comp == 5126:  # bounds exactly as stored (float32)
                a["min"] = [struct.unpack("<f", struct.pack("<f", x))[0] for x in a["min"]]
                a["max"] = [struct.unpack("<f", struct.pack("<f", x))[0] for x in a["max"]]
        self.accessors.append(a)
        return len(self.accessors) - 1


def write_glb(model, path):
    b = _Bin()
    gl = {"asset": {"version": "2.0", "generator": "prismaloom library generator"},
          "scene": 0, "scenes": [], "nodes": [], "meshes": [], "materials": []}
    images, textures = [], []
    mat_index = {}
    for part in model.parts:
        m = part.material
        if id(m) in mat_index:
            continue
        pbr = {"baseColorFactor": [round(c, 4) for c in m.color], "metallicFactor": m.metallic,
               "roughnessFactor": m.roughness}
        if m.texture:
            images.append({"bufferView": b.view(m.texture), "mimeType": "image/png"})
            textures.append({"source": len(images) - 1, "sampler": 0})
            pbr["baseColorTexture"] = {"index": len(textures) - 1}
        mat = {"name": m.name, "pbrMetallicRoughness": pbr}
        if m.emissive:
            mat["emissiveFactor"] = list(m.emissive)
        if m.color[3] < 1.0:
            mat["alphaMode"] = "BLEND"
        mat_index[id(m)] = len(gl["materials"])
        gl["materials"].append(mat)

    joint_base = None
    if model.joints:
        joint_base = 1  # node 0 is the root; joints follow it
    root = {"name": model.name, "children": []}
    gl["nodes"].append(root)
    scene_nodes = [0]
    if model.joints:
        for j in model.joints:
            node = {"name": j.name, "translation": list(j.translation)}
            gl["nodes"].append(node)
        for k, j in enumerate(model.joints):
            if j.parent is None:
                root["children"].append(joint_base + k)
            else:
                gl["nodes"][joint_base + j.parent].setdefault("children", []).append(joint_base + k)
        world = []
        for j in model.joints:
            t = j.translation
            if j.parent is not None:
                t = tuple(a + c for a, c in zip(t, world[j.parent]))
            world.append(t)
        ibm = []
        for t in world:
            ibm.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -t[0], -t[1], -t[2], 1))
        ibm_acc = b.accessor(ibm, "MAT4", 5126)
        gl["skins"] = [{"joints": [joint_base + k for k in range(len(model.joints))],
                        "inverseBindMatrices": ibm_acc, "skeleton": joint_base}]

    for part in model.parts:
        pos, nrm, uv, jn, wt, tris = finalize(part.mesh, part.crease)
        attrs = {"POSITION": b.accessor(pos, "VEC3", 5126, 34962, True),
                 "NORMAL": b.accessor(nrm, "VEC3", 5126, 34962)}
        if uv is not None:
            attrs["TEXCOORD_0"] = b.accessor(uv, "VEC2", 5126, 34962)
        skinned = jn is not None and model.joints
        if skinned:
            attrs["JOINTS_0"] = b.accessor(jn, "VEC4", 5123, 34962)
            attrs["WEIGHTS_0"] = b.accessor(wt, "VEC4", 5126, 34962)
        flat = [i for t in tris for i in t]
        comp = 5123 if len(pos) < 65536 else 5125
        idx = b.accessor(flat, "SCALAR", comp, 34963)
        gl["meshes"].append({"name": part.name, "primitives": [
            {"attributes": attrs, "indices": idx, "material": mat_index[id(part.material)], "mode": 4}]})
        node = {"name": part.name, "mesh": len(gl["meshes"]) - 1}
        if skinned:
            node["skin"] = 0
            scene_nodes.append(len(gl["nodes"]))
        else:
            root["children"].append(len(gl["nodes"]))
        gl["nodes"].append(node)

    if model.animations:
        gl["animations"] = []
        for name, channels in model.animations:
            samplers, chans = [], []
            for ch in channels:
                inp = b.accessor(ch.times, "SCALAR", 5126, None, True)
                kind = "VEC4" if ch.path == "rotation" else "VEC3"
                out = b.accessor(ch.values, kind, 5126)
                samplers.append({"input": inp, "output": out, "interpolation": "LINEAR"})
                chans.append({"sampler": len(samplers) - 1,
                              "target": {"node": joint_base + ch.joint, "path": ch.path}})
            gl["animations"].append({"name": name, "samplers": samplers, "channels": chans})

    scene = {"name": model.name, "nodes": scene_nodes}
    if model.extras:
        scene["extras"] = model.extras
    gl["scenes"].append(scene)
    if images:
        gl["images"] = images
        gl["textures"] = textures
        gl["samplers"] = [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}]
    if not root["children"]:
        del root["children"]
    gl["accessors"] = b.accessors
    gl["bufferViews"] = b.views
    while len(b.data) % 4:
        b.data.append(0)
    gl["buffers"] = [{"byteLength": len(b.data)}]
    js = json.dumps(gl, separators=(",", ":")).encode("utf-8")
    while len(js) % 4:
        js += b" "
    total = 12 + 8 + len(js) + 8 + len(b.data)
    with open(path, "wb") as f:
        f.write(struct.pack("<4sII", b"glTF", 2, total))
        f.write(struct.pack("<I4s", len(js), b"JSON"))
        f.write(js)
        f.write(struct.pack("<I4s", len(b.data), b"BIN\x00"))
        f.write(b.data)
    return total


def quat_axis_angle(axis, angle):
    x, y, z = norm(axis)
    s = math.sin(angle / 2)
    return (x * s, y * s, z * s, math.cos(angle / 2))
