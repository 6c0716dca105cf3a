#!/bin/bash
# What our frame costs next to a peer that draws the same model: glmark2's two
# scenes on the Stanford bunny it ships (per-vertex lighting from a vertex
# buffer, and per-pixel Phong), each under Xvfb at 1280 x 720 (or PEER_SIZE,
# for example 1920x1080), then the plug-in drawing the same file at the same
# size through frame_bench (Render Mode Shaded, Surface Color, Antialias Off,
# Background Black, standing still), and again with 4x antialiasing. Prints
# our frame time as a ratio to each peer scene and the 4x frame as a ratio to
# Antialias Off, all measured in this one run (absolute times on a shared
# machine mean little).
#
#   bench/peer_bench.sh FRAME_BENCH [PLUGIN]
#   cmake --build build --target peer_bench
#
# Needs glmark2-x11 and glmark2-data (the bunny) and Xvfb.
set -euo pipefail

frame_bench=${1:?usage: peer_bench.sh FRAME_BENCH [PLUGIN]}
plugin=${2:-}
model=/usr/share/glmark2/models/bunny.obj
size=${PEER_SIZE:-1280x720}

for tool in glmark2 Xvfb; do
    command -v "$tool" > /dev/null || { echo "peer_bench: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
[ -r "$model" ] || { echo "peer_bench: $model is missing (glmark2-data)" >&2; exit 1; }

# A display of our own, ended when the script ends.
display=90
while [ -e /tmp/.X$display-lock ] || [ -e /tmp/.X11-unix/X$display ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 ${size}x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2> /dev/null || true' EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done

# Milliseconds per frame of one glmark2 scene.
peer_ms() {
    DISPLAY=:$display glmark2 --off-screen --size $size -b "$1" 2>&1 |
        sed -n 's/.*FrameTime: \([0-9.]*\) ms.*/\1/p' | tail -1
}
build_ms=$(peer_ms build:model=bunny:use-vbo=true)
phong_ms=$(peer_ms shading:shading=phong:model=bunny)
[ -n "$build_ms" ] && [ -n "$phong_ms" ] || { echo "peer_bench: glmark2 printed no frame time" >&2; exit 1; }

# Ours: frame_bench's Shaded line on the bunny, plain and with 4x antialiasing.
ours=$("$frame_bench" ${plugin:+--plugin "$plugin"} --model "$model" --size "$size" \
    --benchmark_filter='^Mode Shaded(, 4x antialias)?/' 2> /dev/null | sed 's/\x1b\[[0-9;]*m//g')
ours_ms() { echo "$ours" | awk -v name="$1" 'index($0, name) == 1 { sub(/^[^\/]*\/[^ ]* +/, ""); print $1; exit }'; }
off_ms=$(ours_ms "Mode Shaded/")
aa_ms=$(ours_ms "Mode Shaded, 4x antialias/")
[ -n "$off_ms" ] && [ -n "$aa_ms" ] || { echo "peer_bench: frame_bench printed no frame time" >&2; exit 1; }

awk -v size="$size" -v build="$build_ms" -v phong="$phong_ms" -v off="$off_ms" -v aa="$aa_ms" 'BEGIN {
    printf "The Stanford bunny (69k triangles) at %s, milliseconds per frame in this run\n", size
    printf "  glmark2 build (per-vertex light, VBO)   %7.1f\n", build
    printf "  glmark2 shading (per-pixel Phong)       %7.1f\n", phong
    printf "  ours, Shaded, Antialias Off             %7.1f   %.2f x build, %.2f x Phong\n", off, off / build, off / phong
    printf "  ours, Shaded, 4x antialias              %7.1f   %.2f x our Antialias Off\n", aa, aa / off
}'

# The CPU side alone: Mesa's no-op driver (GALLIUM_NOOP=1) keeps the driver's
# work on the calling thread and rasterises nothing. glmark2's whole Phong
# frame against our FF_PROCESS_OPENGL call alone (frame_bench --call-only):
# the default scene, the bunny in Shaded, 1024 copies and every preset.
noop_phong_ms=$(GALLIUM_NOOP=1 peer_ms shading:shading=phong:model=bunny)
calls=$(GALLIUM_NOOP=1 "$frame_bench" ${plugin:+--plugin "$plugin"} --model "$model" --size "$size" --call-only 2> /dev/null |
    sed 's/\x1b\[[0-9;]*m//g' | sed -n '/The FF_PROCESS_OPENGL call alone/,$p')
[ -n "$noop_phong_ms" ] && [ -n "$calls" ] || { echo "peer_bench: no GALLIUM_NOOP figures" >&2; exit 1; }
scene_ms=$(echo "$calls" | awk '$1 == "default" && $2 == "scene" { print $3; exit }')
echo
echo "Under GALLIUM_NOOP=1 (the CPU side alone), milliseconds per frame in this run"
awk -v phong="$noop_phong_ms" -v scene="$scene_ms" 'BEGIN {
    printf "  glmark2 shading (per-pixel Phong), whole frame %7.3f\n", phong
    printf "  ours, the default scene, the call alone        %8.4f   %.2f x glmark2\n", scene, scene / phong
}'
echo "$calls" | tail -n +2 | sed 's/^/  /'
