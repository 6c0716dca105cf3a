#!/usr/bin/env python3
"""Writes docs/parameters.md, the parameter reference, from what the built
plug-in reports to a host (`prismaloom info --json`), so the reference never
drifts from the plug-in.

Usage:
  tools/parameter_reference.py [--tool build/prismaloom] [--plugin FILE] [-o docs/parameters.md]
  tools/parameter_reference.py --tool build/prismaloom --check docs/parameters.md

Without -o the reference goes to stdout. --check compares a committed file
with what the plug-in reports now and fails, with the command that
regenerates it, when they differ. Python 3's standard library only.
"""
import argparse
import difflib
import json
import re
import subprocess
import sys
import textwrap

REGENERATE = "python3 tools/parameter_reference.py --tool build/prismaloom -o docs/parameters.md"
TIMEOUT = 120

# Types whose range is a number line; the colour components are 0 .. 1 like the rest.
NUMERIC_TYPES = {"standard", "integer", "red", "green", "blue", "xpos", "ypos", "hue", "saturation", "brightness",
                 "alpha"}


def number(value):
    """A value as a person writes it: 3 rather than 3.0, 0.83 rather than 0.8299999833."""
    value = float(value)
    if value.is_integer():
        return str(int(value))
    return f"{value:.6g}"


def cell(text):
    """Text for a table cell."""
    return str(text).replace("|", "\\|").replace("\n", " ")


def anchor(heading):
    """The id a Markdown renderer gives a heading, for links within the page."""
    return re.sub(r"[^a-z0-9 -]", "", heading.lower()).replace(" ", "-")


def element_label(parameter, value):
    for element in parameter.get("elements", []):
        if float(element["value"]) == float(value):
            return element["name"]
    return None


def describe_range(p):
    kind = p["type"]
    if kind in NUMERIC_TYPES:
        return f"{number(p['min'])} .. {number(p['max'])}"
    if kind == "boolean":
        return "off / on"
    if kind == "event":
        return "trigger"
    if kind == "option":
        count = len(p.get("elements", []))
        return f"{count} choice{'' if count == 1 else 's'}"
    if kind == "buffer":
        usage = " (FFT spectrum)" if p.get("usage") == "fft" else ""
        return f"{len(p.get('elements', []))} values{usage}"
    if kind == "file":
        return " ".join("." + extension for extension in p.get("extensions", [])) or "any file"
    return kind


def describe_default(p):
    kind, default = p["type"], p.get("default")
    if kind in ("file", "text"):
        return f"`{default}`" if default else "(none)"
    if kind in ("boolean", "event"):
        return "on" if float(default) >= 0.5 else "off"
    if kind == "option":
        label = element_label(p, default)
        return label if label is not None else number(default)
    return number(default)


def choice_groups(p):
    """An option's elements split where the plug-in asks hosts to draw a separator."""
    separators = set(p.get("separators", []))
    groups = []
    for position, element in enumerate(p.get("elements", [])):
        if not groups or position in separators:
            groups.append([])
        groups[-1].append(f"{number(element['value'])}: {element['name']}")
    return groups


def reference(info):
    parameters = info["parameters"]
    groups = []
    for p in parameters:
        name = p.get("group") or "Ungrouped"
        if name not in groups:
            groups.append(name)

    lines = [
        "# Parameters",
        "",
        textwrap.fill(
            f"Every parameter of {info['name']} [{info['id']}] version {info['version']}, as the plug-in "
            "reports it to a host: its index, name, type, range, default, and whether a new instance "
            "shows it (the plug-in shows and hides some as others change, for example the Multiply "
            "settings of the chosen layout). Option parameters list their choices as `value: label`, "
            "one line for each run of choices the host's menu draws between separators.",
            width=100,
        ),
        "",
        "This file is generated; do not edit it. After changing the parameters, regenerate it with:",
        "",
        "```sh",
        REGENERATE,
        "```",
        "",
        f"{len(parameters)} parameters in {len(groups)} groups: "
        + ", ".join(f"[{group}](#{anchor(group)})" for group in groups)
        + ".",
    ]
    for group in groups:
        members = [p for p in parameters if (p.get("group") or "Ungrouped") == group]
        lines += ["", f"## {group}", "", "| # | Name | Type | Range | Default | Shown |", "|---|---|---|---|---|---|"]
        for p in members:
            name = p["name"]
            if p.get("displayName") and p["displayName"] != name:
                name += f" (shown as {p['displayName']})"
            lines.append(
                f"| {p['index']} | {cell(name)} | {p['type']} | {cell(describe_range(p))} | "
                f"{cell(describe_default(p))} | {'yes' if p.get('visible') else 'no'} |"
            )
        for p in members:
            if p["type"] != "option":
                continue
            lines += ["", f"{p['name']} choices:", ""]
            lines += ["- " + "; ".join(group_items) for group_items in choice_groups(p)]
    return "\n".join(lines) + "\n"


def read_info(tool, plugin):
    command = [tool, "info", "--json"]
    if plugin:
        command += ["--plugin", plugin]
    done = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT, check=False)
    if done.returncode != 0:
        sys.exit(f"parameter_reference: {' '.join(command)} failed:\n{done.stderr}")
    return json.loads(done.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", default="build/prismaloom", help="the prismaloom tool (default: build/prismaloom)")
    parser.add_argument("--plugin", help="plug-in file to read (default: the one built beside the tool)")
    output = parser.add_mutually_exclusive_group()
    output.add_argument("-o", "--out", help="write the reference to this file instead of stdout")
    output.add_argument("--check", metavar="FILE", help="fail when FILE differs from the reference")
    args = parser.parse_args()

    text = reference(read_info(args.tool, args.plugin))
    if args.check:
        try:
            with open(args.check, encoding="utf-8") as f:
                committed = f.read()
        except OSError as e:
            sys.exit(f"parameter_reference: cannot read {args.check} ({e.strerror}); create it with:\n  {REGENERATE}")
        if committed != text:
            diff = difflib.unified_diff(committed.splitlines(), text.splitlines(), "committed", "plug-in", lineterm="")
            shown = list(diff)[:60]
            sys.exit(f"{args.check} is out of date with the plug-in's parameters; regenerate it with:\n"
                     f"  {REGENERATE}\n\n" + "\n".join(shown))
        print(f"{args.check} is up to date")
        return
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
