#!/usr/bin/env python3
"""Builds every model of the plug-in's built-in library and writes the GLB files
to resources/Library. Deterministic: the same bytes on every run.

Usage: build_library.py [--out DIR] [--check] [file.glb ...]
  --check   also report open edges / badly oriented edges per part
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from glb_writer import write_glb  # noqa: E402
from mesh import check_closed  # noqa: E402

GROUPS = ["models_body", "models_halloween", "models_symbols", "models_music", "models_holiday",
          "models_space", "models_sports", "models_pop", "models_sacred"]

# The library in "Shape" list order; every file name must match exactly.
LIBRARY = [
    "head.glb", "peace_hand.glb", "love_you_hand.glb", "skull.glb", "eyeball.glb",
    "pumpkin.glb", "jack-o-lantern.glb", "ghost.glb", "bat.glb", "frankenstein.glb", "dracula.glb", "skeleton.glb",
    "heart.glb", "peace_sign.glb",
    "disco_ball.glb", "star.glb", "diamond.glb", "lightning_bolt.glb", "mushroom.glb",
    "music_note.glb", "vinyl_record.glb", "headphones.glb", "microphone.glb", "speaker.glb", "retro_tv.glb",
    "christmas_tree.glb", "snowflake.glb", "gift.glb",
    "planet.glb", "earth.glb", "full_moon.glb", "rocket.glb", "ufo.glb",
    "football.glb", "soccer_ball.glb", "soccer_ball_pro.glb", "basketball.glb", "baseball.glb", "volleyball.glb",
    "beach_volleyball.glb", "tennis_ball.glb", "pickleball.glb", "golf_ball.glb", "hockey_puck.glb",
    "eight_ball.glb",
    "lips.glb", "rave_smiley.glb", "lollipop.glb",
    "seed_of_life.glb", "flower_of_life.glb", "metatrons_cube.glb", "sri_yantra.glb", "merkaba.glb",
    "vector_equilibrium.glb", "platonic_nest.glb", "torus_field.glb",
]


def builders():
    table = {}
    for g in GROUPS:
        module = __import__(g)
        table.update(module.MODELS)
    return table


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(HERE, "..", "..", "resources", "Library"))
    ap.add_argument("--check", action="store_true")
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    table = builders()
    missing = [f for f in LIBRARY if f not in table]
    if missing:
        sys.exit("no builder for: " + ", ".join(missing))
    os.makedirs(args.out, exist_ok=True)
    for name in args.files or LIBRARY:
        t0 = time.time()
        model = table[name]()
        size = write_glb(model, os.path.join(args.out, name))
        line = "%-24s %6d tris %8d bytes %5.1fs" % (name, model.triangle_count(), size, time.time() - t0)
        if args.check:
            issues = []
            for part in model.parts:
                open_edges, bad = check_closed(part.mesh)
                if open_edges or bad:
                    issues.append("%s: %d open, %d bad" % (part.name, open_edges, bad))
            line += "  " + ("; ".join(issues) if issues else "closed")
        print(line, flush=True)


if __name__ == "__main__":
    main()
