#!/usr/bin/env python3
"""What a host sees when it scans the plug-in, checked through `prismaloom info`.

Usage: info_json_check.py PATH/TO/prismaloom

The tool loads the plug-in built beside it, reads it through plugMain exactly as
a host does and prints JSON; this script compares that with an expected table
written out here on its own (not generated from the plug-in's C++ tables), so
the two cross-check each other.
"""
import json
import os
import struct
import subprocess
import sys
import unittest

PRISMALOOM = None  # set from argv in main
TIMEOUT = 120


def f32(x):
    """x rounded to a 32-bit float, the precision values travel in."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


# index, name, group, FFGL type code, default, range (None: no range registered)
PARAMS = [
    (0, "Preset", "Preset", 11, 0, None),
    (1, "Model File", "Model", 14, "", None),
    (2, "Folder", "Model", 11, 0, None),
    (3, "Shape", "Model", 11, 0, None),
    (4, "Up Axis", "Model", 11, 0, None),
    (5, "Moon Phase", "Model", 10, 0, (0, 1)),
    (6, "Iris Color", "Model", 10, 0, (0, 1)),
    (7, "Logo File", "Logo", 14, "", None),
    (8, "Logo Size", "Logo", 10, 1, (0.1, 1.6)),
    (9, "Animation", "Animation", 11, 1, None),
    (10, "Anim Speed", "Animation", 10, 1, (-2, 2)),
    (11, "Anim Offset", "Animation", 10, 0, (0, 1)),
    (12, "Render Mode", "Look", 11, 0, None),
    (13, "Surface", "Look", 11, 5, None),
    (14, "Color", "Look", 200, 0, (0, 1)),
    (15, "Color Sat", "Look", 201, 0, (0, 1)),
    (16, "Color Bri", "Look", 202, 1, (0, 1)),
    (17, "Color Alpha", "Look", 203, 1, (0, 1)),
    (18, "Color 2", "Look", 200, 0.83, (0, 1)),
    (19, "Color 2 Sat", "Look", 201, 0.85, (0, 1)),
    (20, "Color 2 Bri", "Look", 202, 1, (0, 1)),
    (21, "Color 2 Alpha", "Look", 203, 1, (0, 1)),
    (22, "Wire Color", "Look", 200, 0.52, (0, 1)),
    (23, "Wire Color Sat", "Look", 201, 0.75, (0, 1)),
    (24, "Wire Color Bri", "Look", 202, 1, (0, 1)),
    (25, "Wire Color Alpha", "Look", 203, 1, (0, 1)),
    (26, "Wire Width", "Look", 10, 1.5, (0.5, 6)),
    (27, "Point Size", "Look", 10, 4, (1, 30)),
    (28, "Rainbow Speed", "Look", 10, 0.1, (-1, 1)),
    (29, "Model Opacity", "Look", 10, 1, (0, 1)),
    (30, "Light Angle", "Light", 10, 35, (-180, 180)),
    (31, "Light Height", "Light", 10, 40, (-90, 90)),
    (32, "Ambient", "Light", 10, 0.35, (0, 1)),
    (33, "Gloss", "Light", 10, 0.5, (0, 1)),
    (34, "Rim", "Light", 10, 0.25, (0, 1)),
    (35, "Scale", "Transform", 10, 1, (0, 4)),
    (36, "Position X", "Transform", 10, 0, (-3, 3)),
    (37, "Position Y", "Transform", 10, 0, (-3, 3)),
    (38, "Position Z", "Transform", 10, 0, (-3, 3)),
    (39, "Rotate X", "Transform", 10, 0, (-180, 180)),
    (40, "Rotate Y", "Transform", 10, 0, (-180, 180)),
    (41, "Rotate Z", "Transform", 10, 0, (-180, 180)),
    (42, "Spin X", "Transform", 10, 0, (-1, 1)),
    (43, "Spin Y", "Transform", 10, 0.1, (-1, 1)),
    (44, "Spin Z", "Transform", 10, 0, (-1, 1)),
    (45, "Freeze", "Transform", 0, 0, (0, 1)),
    (46, "Freeze Spin", "Transform", 0, 0, (0, 1)),
    (47, "Face Front", "Transform", 1, 0, (0, 1)),
    (48, "Distance", "Camera", 10, 4.5, (1.5, 20)),
    (49, "Field Of View", "Camera", 10, 35, (10, 120)),
    (50, "Tilt", "Camera", 10, 10, (-80, 80)),
    (51, "Multiply", "Multiply", 11, 0, None),
    (52, "Copies", "Multiply", 13, 8, (1, 64)),
    (53, "Columns", "Multiply", 13, 3, (1, 16)),
    (54, "Rows", "Multiply", 13, 3, (1, 16)),
    (55, "Layers", "Multiply", 13, 1, (1, 24)),
    (56, "Spacing", "Multiply", 10, 1.2, (0, 4)),
    (57, "Row Gap", "Multiply", 10, 1, (0, 4)),
    (58, "Taper", "Multiply", 10, 0, (-1, 1)),
    (59, "Fit In Frame", "Multiply", 0, 1, (0, 1)),
    (60, "Align", "Multiply", 0, 0, (0, 1)),
    (61, "Array Spin Y", "Multiply", 10, 0, (-1, 1)),
    (62, "Array Spin Z", "Multiply", 10, 0, (-1, 1)),
    (63, "Rotate Step", "Multiply", 10, 0, (-180, 180)),
    (64, "Random Rotate", "Multiply", 10, 0, (0, 1)),
    (65, "Random Spin", "Multiply", 10, 0, (0, 1)),
    (66, "Random Size", "Multiply", 10, 0, (0, 1)),
    (67, "Wave", "Multiply", 10, 0, (0, 1)),
    (68, "Wave Speed", "Multiply", 10, 0.3, (0, 1)),
    (69, "Flow", "Multiply", 10, 0, (-1, 1)),
    (70, "Hue Spread", "Multiply", 10, 0, (0, 1)),
    (71, "Explode", "Explode", 10, 0, (0, 1)),
    (72, "Burst", "Explode", 1, 0, (0, 1)),
    (73, "Burst Time", "Explode", 10, 1.2, (0.1, 4)),
    (74, "Explode Mode", "Explode", 11, 0, None),
    (75, "Scatter", "Explode", 10, 0.5, (0, 1)),
    (76, "Shard Spin", "Explode", 10, 0.35, (0, 1)),
    (77, "Shrink", "Explode", 10, 0, (0, 1)),
    (78, "Stagger", "Explode", 10, 0, (0, 1)),
    (79, "Stagger By", "Explode", 11, 0, None),
    (80, "Twist", "Deform", 10, 0, (-1, 1)),
    (81, "Wobble", "Deform", 10, 0, (0, 1)),
    (82, "Wobble Scale", "Deform", 10, 0.35, (0, 1)),
    (83, "Wobble Speed", "Deform", 10, 0.3, (0, 1)),
    (84, "FFT", "Audio", 12, 0, None),
    (85, "Audio Gain", "Audio", 10, 0.5, (0, 1)),
    (86, "Bass Pulse", "Audio", 10, 0, (0, 1)),
    (87, "Bass Explode", "Audio", 10, 0, (0, 1)),
    (88, "Bass Spin", "Audio", 10, 0, (0, 1)),
    (89, "Bass Copies", "Audio", 13, 0, (0, 16)),
    (90, "Bass Spread", "Audio", 10, 0, (0, 1)),
    (91, "Bass Flash", "Audio", 10, 0, (0, 1)),
    (92, "Bass Glow", "Audio", 10, 0, (0, 1)),
    (93, "Bass Color", "Audio", 10, 0, (0, 1)),
    (94, "Bass RGB Split", "Audio", 10, 0, (0, 1)),
    (95, "Bass Glitch", "Audio", 10, 0, (0, 1)),
    (96, "Bass Trails", "Audio", 10, 0, (0, 1)),
    (97, "Bass Feedback", "Audio", 10, 0, (0, 1)),
    (98, "Bass Texture", "Audio", 10, 0, (0, 1)),
    (99, "Audio Wobble", "Audio", 10, 0, (0, 1)),
    (100, "Glow", "Post FX", 10, 0, (0, 1)),
    (101, "Glow Size", "Post FX", 10, 0.5, (0, 1)),
    (102, "Trails", "Post FX", 10, 0, (0, 1)),
    (103, "Trail Zoom", "Post FX", 10, 0, (-1, 1)),
    (104, "Trail Rotate", "Post FX", 10, 0, (-1, 1)),
    (105, "Feedback", "Post FX", 10, 0, (0, 1)),
    (106, "Feedback Key", "Post FX", 10, 0.5, (0, 1)),
    (107, "RGB Split", "Post FX", 10, 0, (0, 1)),
    (108, "Glitch", "Post FX", 10, 0, (0, 1)),
    (109, "Texture", "Post FX", 11, 0, None),
    (110, "Texture Amount", "Post FX", 10, 0.5, (0, 1)),
    (111, "Texture Scale", "Post FX", 10, 0.5, (0, 1)),
    (112, "Texture Speed", "Post FX", 10, 0.5, (0, 1)),
    (113, "Texture On", "Post FX", 11, 0, None),
    (114, "Background", "Output", 11, 0, None),
    (115, "Double Sided", "Output", 0, 1, (0, 1)),
    (116, "Antialias", "Output", 11, 2, None),
    (117, "Video Map", "Output", 11, 0, None),
    (118, "Model Fade", "Output", 10, 0.5, (0, 2)),
]

SHAPES = ["Cube", "Sphere", "Geodesic", "Torus", "Torus Knot", "Cylinder", "Cone", "Plane"]
LIBRARY = [
    "Head", "Peace Hand", "Love You Hand", "Skull", "Eyeball", "Pumpkin", "Jack-o'-Lantern", "Ghost", "Bat",
    "Frankenstein", "Dracula", "Skeleton", "Heart", "Peace Sign", "Disco Ball", "Star", "Diamond",
    "Lightning Bolt", "Mushroom", "Music Note", "Vinyl Record", "Headphones", "Microphone", "Speaker",
    "Retro TV", "Christmas Tree", "Snowflake", "Gift", "Planet", "Earth", "Full Moon", "Rocket", "UFO",
    "Football", "Soccer Ball", "Pro Soccer Ball", "Basketball", "Baseball", "Volleyball", "Beach Volleyball",
    "Tennis Ball", "Pickleball", "Golf Ball", "Hockey Puck", "8 Ball", "Pop Art Lips", "Rave Smiley",
    "Lollipop", "Seed of Life", "Flower of Life", "Metatron's Cube", "Sri Yantra", "Merkaba",
    "Vector Equilibrium", "Platonic Nest", "Torus Field",
]
# Library entries drawn with a separator in front of them.
LIBRARY_SEPARATED = [0, 5, 12, 14, 19, 25, 28, 33, 45, 48]

PRESETS = [
    "Custom · your own settings", "Studio · clean and lit", "Chrome · mirror finish",
    "Hologram · glowing x-ray", "Blueprint · technical wireframe", "Neon Wire · glowing edges",
    "Shatter · blows apart on the beat", "Crumble · falls apart from below", "Point Cloud · dots, no surface",
    "Liquid Metal · molten chrome", "Disco · rainbow, pulses on the beat",
    "Neon Trails · wire with light trails", "Glitch Pop · beat-driven glitch", "Photocopy · dirty xerox",
    "Old TV · scanlines and tube", "Hyper Tunnel · fly through rings",
    "Beat Grid · wall of copies that reacts", "Mandala · rings of petals",
    "Kick Feedback · every hit throws an echo", "Endless Zoom · rings bloom from the middle",
    "Flower of Life · glowing hex bloom", "Metatron · gold temple", "Golden Spiral · sunflower bloom",
    "Merkaba · counter-spinning light", "Platonic · jewel shells", "Light Body · rainbow x-ray glow",
    "Gold Leaf · temple gold that glints",
]


def marked(labels):
    """Option list written with a leading '|' on every label that has a separator
    in front of it -> (labels, separator positions)."""
    names = [l.lstrip("|") for l in labels]
    separators = [i for i, l in enumerate(labels) if l.startswith("|")]
    return names, separators


def preset_list():
    return [("|" if i in (1, 11, 15, 20) else "") + p for i, p in enumerate(PRESETS)]


def shape_list():
    shapes = ["Model File", "|" + SHAPES[0]] + SHAPES[1:]
    library = [("|" if j in LIBRARY_SEPARATED else "") + n for j, n in enumerate(LIBRARY)]
    return shapes + library


# Option lists as a new instance reports them; element values are the positions.
OPTIONS = {
    0: preset_list(),
    2: ["(Model File)"],
    3: shape_list(),
    4: ["Auto", "Y Up", "Z Up"],
    9: ["Rest Pose", "First Animation"],
    12: ["Shaded · lit solid", "Flat · faceted, no smoothing", "|Wireframe · edges only",
         "Hidden Wire · front edges only", "Shaded + Wire · solid with its edges", "|Points · vertex dots",
         "|Chrome · mirror finish", "X-Ray · glowing shell", "Normals · colour by facing",
         "Unlit · flat fill, no shading"],
    13: ["Material", "Color", "Gradient", "Rainbow", "|Video", "Video on Tagged", "Video on Tagged 2"],
    51: ["Off", "|Grid · rows and columns", "Ring · rings round an open middle",
         "Mandala · one in the middle, rings round it", "Zoom · rings bloom from the middle forever",
         "Spiral · arms from the centre", "Sphere · ball of copies", "Line · single row",
         "Scatter · starfield", "Tunnel · fly through rings",
         "|Flower of Life · hexagon rings (1 = Seed of Life)", "Metatron · 13 spheres of the Fruit of Life",
         "Golden Spiral · sunflower, 137.5° apart", "Merkaba · star tetrahedron, counter-spinning",
         "Platonic · corners of a solid (Copies 4-20)"],
    74: ["Normals", "Radial", "Random", "Crumble"],
    79: ["Random", "Bottom Up", "Top Down", "Inside Out"],
    109: ["Off", "|Grain · film grain", "Scanlines · video lines", "CRT · curved tube and grille",
          "Halftone · print dots", "Dither · old screen, few colours", "Posterize · flat bands of colour",
          "Pixelate · chunky blocks", "Vignette · dark corners", "|Crosshatch · pen shading",
          "Paper · fibres and warm stock", "Xerox · dirty photocopy", "Dry Brush · broken ink strokes"],
    113: ["Model", "Whole Frame"],
    114: ["Video", "Transparent", "Black"],
    116: ["Off", "2x", "4x", "8x"],
    117: ["Auto · the model's UVs if it has them", "UV · the model's own layout",
          "Box · projected from six sides", "Planar · projected from the front",
          "Spherical · wrapped around", "Screen · pinned to the frame"],
}

EXTENSIONS = {
    1: ["glb", "gltf", "obj", "stl", "ply"],
    7: ["png", "svg", "jpg", "jpeg", "gif", "bmp", "tga", "psd"],
}

# Hidden on a new instance (no frame drawn, so no model yet). Everything else is shown.
HIDDEN_AT_START = set(
    # hidden at registration: Folder, Moon Phase, Iris Color, Logo Size, Animation, Anim Speed, Anim Offset
    [2, 5, 6, 8, 9, 10, 11]
    # Multiply "Off": Copies, Columns, Rows, Layers, Row Gap, Align hidden by the layout table;
    # 56, 58, 59, 61..70 and Bass Copies/Spread (89, 90) are shown only when a layout is on
    + list(range(52, 71)) + [89, 90]
    # Texture "Off": Texture Amount, Scale, Speed and On
    + [110, 111, 112, 113]
    # Look at Render Mode "Shaded", Surface "Video on Tagged", no point model:
    # Color (14..17) needs Surface Color/Gradient, Color 2 (18..21) Gradient,
    # Wire Color + Wire Width (22..26) a wire mode, Point Size (27) Points,
    # Rainbow Speed (28) Rainbow. Surface (13), the light (30..34) and Video Map (117) stay shown.
    + list(range(14, 29))
)


def run(*args):
    return subprocess.run([PRISMALOOM, *args], capture_output=True, text=True, timeout=TIMEOUT)


class InfoJson(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        result = run("info", "--json")
        if result.returncode != 0:
            raise AssertionError(f"prismaloom info --json failed ({result.returncode}): {result.stderr}")
        cls.info = json.loads(result.stdout)
        cls.params = cls.info["parameters"]

    def test_identity(self):
        info = self.info
        self.assertEqual(info["id"], "CW03")
        self.assertEqual(info["name"], "Prismaloom FX")
        self.assertEqual(info["api"], "2.1")
        self.assertEqual(info["type"], "effect")
        self.assertEqual(info["version"], "1.0")
        self.assertTrue(info["description"].startswith("3D models (glTF, GLB, OBJ, STL, PLY, "))
        self.assertEqual(info["thumbnail"], {"width": 320, "height": 240})
        self.assertEqual(info["inputs"], {"min": 1, "max": 1})
        self.assertIs(info["setTime"], True)

    def test_indices_are_dense(self):
        self.assertEqual(len(self.params), 119)
        self.assertEqual([p["index"] for p in self.params], list(range(119)))

    def test_every_parameter_matches_the_table(self):
        for index, name, group, code, default, rng in PARAMS:
            p = self.params[index]
            with self.subTest(index=index, name=name):
                self.assertEqual(p["name"], name)
                self.assertEqual(p["group"], group)
                self.assertEqual(p["typeCode"], code)
                if code == 14:
                    self.assertEqual(p["default"], default)
                else:
                    self.assertEqual(f32(p["default"]), f32(default))
                # The plug-in registers a range only for standard/integer rows outside 0..1;
                # every other parameter answers 0..1.
                lo, hi = rng if rng is not None else (0, 1)
                self.assertEqual((f32(p["min"]), f32(p["max"])), (f32(lo), f32(hi)))
                self.assertEqual(p["usage"], "fft" if code == 12 else "standard")

    def test_wide_ranges_keep_their_real_default(self):
        light_angle, wire_width, ambient = self.params[30], self.params[26], self.params[32]
        self.assertEqual((light_angle["default"], light_angle["min"], light_angle["max"]), (35, -180, 180))
        self.assertEqual((f32(wire_width["default"]), wire_width["min"], wire_width["max"]), (1.5, 0.5, 6))
        self.assertEqual((f32(ambient["default"]), ambient["min"], ambient["max"]), (f32(0.35), 0, 1))

    def test_option_lists(self):
        for index, labels in OPTIONS.items():
            names, separators = marked(labels)
            p = self.params[index]
            with self.subTest(index=index, name=p["name"]):
                self.assertEqual([e["name"] for e in p["elements"]], names)
                self.assertEqual([e["value"] for e in p["elements"]], list(range(len(names))))
                self.assertEqual(p["separators"], separators)
                # An option's default must be one of its element values.
                self.assertIn(p["default"], [e["value"] for e in p["elements"]])

    def test_shape_list_landmarks(self):
        shape = self.params[3]
        self.assertEqual(len(shape["elements"]), 65)
        self.assertEqual(shape["elements"][9]["name"], "Head")
        self.assertEqual(shape["elements"][64]["name"], "Torus Field")
        self.assertEqual(shape["separators"], [1, 9, 14, 21, 23, 28, 34, 37, 42, 54, 57])

    def test_labels_carry_utf8_signs(self):
        preset = self.params[0]
        self.assertEqual(len(preset["elements"]), 27)
        self.assertEqual(preset["separators"], [1, 11, 15, 20])
        self.assertEqual(preset["elements"][0]["name"], "Custom \u00b7 your own settings")
        self.assertIn("137.5\u00b0", self.params[51]["elements"][12]["name"])

    def test_file_parameters(self):
        for index, extensions in EXTENSIONS.items():
            p = self.params[index]
            with self.subTest(name=p["name"]):
                self.assertEqual(p["type"], "file")
                self.assertEqual(p["default"], "")
                self.assertEqual(p["extensions"], extensions)

    def test_fft_buffer(self):
        fft = self.params[84]
        self.assertEqual((fft["name"], fft["type"], fft["typeCode"], fft["group"]), ("FFT", "buffer", 12, "Audio"))
        self.assertEqual(fft["usage"], "fft")
        self.assertEqual(fft["elements"], [{"name": "", "value": 0}] * 32)
        self.assertEqual(fft["separators"], [])

    def test_no_separators_outside_option_lists(self):
        for p in self.params:
            if p["typeCode"] != 11:
                with self.subTest(name=p["name"]):
                    self.assertEqual(p.get("separators", []), [])

    def test_visibility_of_a_new_instance(self):
        hidden = {p["index"] for p in self.params if not p["visible"]}
        self.assertEqual(sorted(hidden), sorted(HIDDEN_AT_START))

    def test_display_names_start_as_names(self):
        for p in self.params:
            with self.subTest(name=p["name"]):
                self.assertEqual(p["displayName"], p["name"])


class CommandLine(unittest.TestCase):
    def test_text_form(self):
        result = run("info")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Prismaloom FX [CW03]", result.stdout)
        self.assertIn('[118] "Model Fade"', result.stdout)

    def test_help(self):
        result = run("info", "--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("--json", result.stdout)

    def test_files_that_are_not_plugins(self):
        not_plugin = "not an FFGL plug-in: "
        cases = [
            # (arguments, text expected in stderr)
            (["--plugin", "/etc/hostname", "info"], not_plugin + "/etc/hostname ("),
            (["info", "--json", "--plugin", "/etc/hostname"], not_plugin + "/etc/hostname ("),
            (["--plugin", "/nonexistent.so", "info"], "plug-in file not found: /nonexistent.so"),
        ]
        # A real shared library without plugMain.
        for libm in ("/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6"):
            if os.path.exists(libm):
                cases.append((["--plugin", libm, "info"], not_plugin + libm + " (no plugMain entry point)"))
                break
        for args, expected in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("prismaloom: " + expected, result.stderr)
                self.assertEqual(result.stdout, "")


def main():
    global PRISMALOOM
    if len(sys.argv) < 2:
        sys.exit("usage: info_json_check.py PATH/TO/prismaloom")
    PRISMALOOM = sys.argv.pop(1)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
