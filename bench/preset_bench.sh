#!/bin/bash
# What every preset costs next to Studio: each preset's defaults on the Torus
# Knot at 1280 x 720 over the built-in test card, the median milliseconds per
# frame of `prismaloom render --time` (the frames after the first), and that as
# a ratio to Studio measured in the same run. Given two plug-in files, each
# preset is measured with both, one after the other, so that both columns
# share the machine's moods (absolute times on a shared machine mean little).
#
#   bench/preset_bench.sh PRISMALOOM PLUGIN [PLUGIN_BEFORE]
#   PRESET_FRAMES (default 40) frames per measurement; PRESET_SIZE (1280x720).
#   GALLIUM_NOOP=1 in the environment measures the CPU side alone.
set -euo pipefail

tool=${1:?usage: preset_bench.sh PRISMALOOM PLUGIN [PLUGIN_BEFORE]}
after=${2:?usage: preset_bench.sh PRISMALOOM PLUGIN [PLUGIN_BEFORE]}
before=${3:-}
frames=${PRESET_FRAMES:-40}
size=${PRESET_SIZE:-1280x720}

# The preset labels as the plug-in lists them ("Studio · clean and lit" -> Studio).
mapfile -t presets < <("$tool" --plugin "$after" info --json | python3 -c '
import json, sys
for p in json.load(sys.stdin)["parameters"]:
    if p["name"] == "Preset":
        for e in p["elements"]:
            print(e["name"].split(" · ")[0])
')
[ ${#presets[@]} -gt 1 ] || { echo "preset_bench: the plug-in lists no presets" >&2; exit 1; }

median_ms() {  # plugin preset
    "$tool" --plugin "$1" render --time --size "$size" --frames "$frames" --shape "Torus Knot" --preset "$2" 2>&1 |
        sed -n 's/.* \([0-9.]*\) ms per frame median.*/\1/p' | tail -1
}

declare -A ms_after ms_before
for preset in "${presets[@]}"; do
    ms_after[$preset]=$(median_ms "$after" "$preset")
    [ -n "$before" ] && ms_before[$preset]=$(median_ms "$before" "$preset")
    [ -n "${ms_after[$preset]}" ] || { echo "preset_bench: no time for $preset" >&2; exit 1; }
done

studio_after=${ms_after[Studio]}
studio_before=${ms_before[Studio]:-}
echo "Torus Knot at $size, each preset's defaults, median ms per frame, and x Studio in this run${GALLIUM_NOOP:+ (GALLIUM_NOOP)}"
if [ -n "$before" ]; then
    printf '%-16s %9s %9s   %9s %9s\n' preset "before ms" "x Studio" "after ms" "x Studio"
else
    printf '%-16s %9s %9s\n' preset ms "x Studio"
fi
for preset in "${presets[@]}"; do
    if [ -n "$before" ]; then
        awk -v p="$preset" -v b="${ms_before[$preset]}" -v sb="$studio_before" -v a="${ms_after[$preset]}" \
            -v sa="$studio_after" 'BEGIN { printf "%-16s %9.1f %9.2f   %9.1f %9.2f\n", p, b, b / sb, a, a / sa }'
    else
        awk -v p="$preset" -v a="${ms_after[$preset]}" -v sa="$studio_after" \
            'BEGIN { printf "%-16s %9.1f %9.2f\n", p, a, a / sa }'
    fi
done
