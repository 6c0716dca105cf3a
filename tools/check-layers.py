#!/usr/bin/env python3
"""Fails when a source file includes one of ours from a higher floor.

The floors, lowest first: params and ffgl (constant data and the platform
layer), import, model, loading/render/copies (side by side), plugin, host,
then bench and fuzz. Inside host the rooms stack too: gl, plugin_access,
media, soak, commands. A file may include its own floor and those below it.
Tests may include anything. Usage: check-layers.py [SOURCE_ROOT]
"""
import pathlib
import re
import sys

FLOORS = {
    "params": 0, "ffgl": 0,
    "import": 1,
    "model": 2,
    "loading": 3, "render": 3, "copies": 3,
    "plugin": 4,
    "host": 5,
    "bench": 6, "fuzz": 6,
}
HOST_ROOMS = {"gl": 0, "plugin_access": 1, "media": 2, "soak": 3, "live": 4, "commands": 5}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def place(parts):
    """(floor, room) of a path given as its parts from the source root."""
    floor = FLOORS.get(parts[0])
    if floor is None:
        return None
    room = HOST_ROOMS.get(parts[1], -1) if parts[0] == "host" and len(parts) > 2 else -1
    return floor, room


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    breaches = []
    checked = 0
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c") or "third_party" in path.parts:
            continue
        rel = path.relative_to(root).parts
        if rel[0].startswith("build") or place(rel) is None:
            continue
        here = place(rel)
        checked += 1
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            there = place(pathlib.PurePosixPath(target).parts)
            if there is None:
                continue
            if there[0] > here[0] or (there[0] == here[0] == FLOORS["host"] and there[1] > here[1] >= 0):
                breaches.append(f"{'/'.join(rel)} includes \"{target}\", which sits above it")
    for line in breaches:
        print(line)
    if checked == 0:
        sys.exit("check-layers: no sources found under " + str(root))
    print(f"{checked} files checked, {len(breaches)} upward includes")
    sys.exit(1 if breaches else 0)


if __name__ == "__main__":
    main()
