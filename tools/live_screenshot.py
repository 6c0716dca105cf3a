#!/usr/bin/env python3
"""Takes the README's screenshot of `prismaloom live`: the window with its
panel on a display of its own (Xvfb), a preset chosen with a number key as a
person would, written as a PNG.

    python3 tools/live_screenshot.py --tool build/prismaloom -o docs/live.png

Needs Xvfb, xdotool and xwd (tools/setup.sh installs them)."""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "host", "live"))
from live_driver import LiveWindow, new_folder  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default="build/prismaloom")
    parser.add_argument("--key", default="5", help="the preset key pressed before the shot")
    parser.add_argument("-o", "--out", default="docs/live.png")
    args = parser.parse_args()
    live = LiveWindow(os.path.abspath(args.tool), new_folder())
    try:
        live.key(args.key)
        live.settle(6.0)
        live.screenshot().save_png(args.out)
    finally:
        live.stop()
    print("wrote " + args.out)


if __name__ == "__main__":
    main()
