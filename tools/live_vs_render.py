#!/usr/bin/env python3
"""What the live window's frame costs against the offline renderer's, in one
run: `prismaloom render --time` on the default scene at 1280x720, then
`prismaloom live --no-vsync` on a display of its own (Xvfb) with the panel,
without it, and with a 1280x720 clip as the input and the microphone on (a
PulseAudio server of its own with a null sink, whose monitor is the source).
Prints each live median as a ratio to render's.

    tools/live_vs_render.py [--tool build/prismaloom] [--seconds 20]
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "host", "live"))
from live_driver import PulseServer, new_folder, start_xvfb  # noqa: E402


def render_median(tool):
    out = subprocess.run([tool, "render", "--time", "--size", "1280x720", "--frames", "150"],
                         capture_output=True, text=True, check=True, timeout=900)
    found = re.search(r"([0-9.]+) ms per frame median", out.stdout + out.stderr)
    if not found:
        sys.exit("no time from render: " + out.stdout + out.stderr)
    return float(found.group(1))


def live_median(tool, seconds, extra=(), env=None):
    """The live window on an Xvfb display of its own, left alone until it quits."""
    xvfb, display = start_xvfb()
    try:
        run_env = dict(os.environ, DISPLAY=display, **(env or {}))
        live = subprocess.run([tool, "live", "--size", "1280x720", "--no-vsync", "--seconds", str(seconds)] + list(extra),
                              env=run_env, capture_output=True, text=True, timeout=seconds + 600)
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=60)
    found = re.search(r"([0-9.]+) ms per frame median, ([0-9.]+) ms worst, plug-in ([0-9.]+) ms median", live.stdout)
    if live.returncode != 0 or not found or "without audio" in live.stderr:
        sys.exit("live failed (exit %d): %s%s" % (live.returncode, live.stdout, live.stderr))
    return float(found.group(1)), float(found.group(3))


def write_clip(tool, folder):
    clip = os.path.join(folder, "clip.mp4")
    subprocess.run([tool, "render", "--size", "1280x720", "--frames", "120", "--fps", "30", "--out", clip],
                   capture_output=True, check=True, timeout=900)
    return clip


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default="build/prismaloom")
    parser.add_argument("--seconds", type=float, default=20.0)
    args = parser.parse_args()
    folder = new_folder()
    clip = write_clip(args.tool, folder)
    pulse = PulseServer(folder)
    try:
        rendered = render_median(args.tool)
        runs = [
            ("live, panel", live_median(args.tool, args.seconds)),
            ("live, no panel", live_median(args.tool, args.seconds, ["--hide-panel"])),
            ("live, 1280x720 clip and mic", live_median(
                args.tool, args.seconds, ["-i", clip, "--mic", PulseServer.SINK + ".monitor"],
                env={"PULSE_SERVER": pulse.env["PULSE_SERVER"]})),
        ]
    finally:
        pulse.stop()
    print("default scene at 1280x720, median ms per frame in this run")
    print("  %-30s %7.2f" % ("render --time", rendered))
    for name, (median, plugin) in runs:
        print("  %-30s %7.2f   %.2f x render (the plug-in's frame %.2f ms)" % (name, median, median / rendered, plugin))


if __name__ == "__main__":
    main()
