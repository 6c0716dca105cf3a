#!/usr/bin/env bash
# Renders a fixed set of looks through two builds of the plug-in and holds
# their frames against each other: every render mode with every surface, the
# video maps, the deformations, copies, the screen textures, the post effects,
# every preset (with a kick track, so the beat-driven parts move) and the
# models whose materials, tints, moon phase, screens or skeletons take their
# own paths. A change meant to make frames cheaper must leave them as they
# were: any look whose frames differ is named, with how far.
#
#   tools/compare-looks.sh BEFORE.so AFTER.so OUT [PRISMALOOM]
#
# Each .so must sit in a bundle (Contents/<platform>/ beside
# Contents/Resources/Library) so the library models are found.
#
# OUT gets before/<look>/ and after/<look>/ (frame_*.png and sheet.png, a
# contact sheet to look at by eye) and compare.log. PRISMALOOM defaults to
# build/prismaloom. Exits 1 when any look differs by more than one step in
# any channel of any pixel, 2 when a render fails.
set -uo pipefail
cd "$(dirname "$0")/.."

before=${1:?usage: compare-looks.sh BEFORE.so AFTER.so OUT [PRISMALOOM]}
after=${2:?usage: compare-looks.sh BEFORE.so AFTER.so OUT [PRISMALOOM]}
out=${3:?usage: compare-looks.sh BEFORE.so AFTER.so OUT [PRISMALOOM]}
prismaloom=${4:-build/prismaloom}
mkdir -p "$out"

compare=$out/frame_compare
if [ ! -x "$compare" ] || [ tools/frame_compare.cpp -nt "$compare" ]; then
  stb=$(dirname "$(find build third_party -name stb_image.h -print -quit 2>/dev/null)")
  g++ -O2 -std=c++20 -I"$stb" tools/frame_compare.cpp -o "$compare" || exit 2
fi

# Eight seconds of 120 bpm kicks (a 55 Hz thump on each beat), so the Bass
# parameters have something to follow.
kicks=$out/kicks.wav
python3 - "$kicks" <<'EOF'
import math, struct, sys, wave
rate = 44100
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    frames = bytearray()
    for i in range(rate * 8):
        t = (i % (rate // 2)) / rate
        v = math.sin(2 * math.pi * 55 * t) * math.exp(-t * 12)
        frames += struct.pack("<h", int(v * 30000))
    w.writeframes(bytes(frames))
EOF

names=()
failed=0
differs=()

# look NAME ARGS...: eight 320x180 frames of one look through both builds.
look() {
  local name=$1
  shift
  names+=("$name")
  for which in before after; do
    local plugin=$before
    [ "$which" = after ] && plugin=$after
    local dir=$out/$which/$name
    rm -rf "$dir"
    mkdir -p "$dir"
    if ! "$prismaloom" --plugin "$plugin" render --size 320x180 --frames 8 --fps 4 "$@" \
        --out "$dir" --contact-sheet "$dir/sheet.png" --sheet-cells 8 > "$dir/render.log" 2>&1; then
      echo "$name: the $which render failed (see $dir/render.log)"
      failed=1
      return
    fi
  done
  local report
  report=$("$compare" --max-mean 0.01 --max-p999 1 "$out/before/$name" "$out/after/$name" 2>&1)
  local status=$?
  echo "== $name" >> "$out/compare.log"
  echo "$report" >> "$out/compare.log"
  local worst
  worst=$(echo "$report" | sed -n 's/.*max \([0-9]*\).*/\1/p' | head -1)
  if [ $status -ne 0 ] || [ "${worst:-0}" -gt 1 ]; then
    differs+=("$name (largest difference ${worst:-?})")
  fi
}

modes=(Shaded Flat Wireframe "Hidden Wire" "Shaded + Wire" Points Chrome X-Ray Normals Unlit)
for mode in "${modes[@]}"; do
  slug=${mode// /-}
  slug=${slug//+/and}
  # Surfaces in turn on a textured model, then the video and a background change.
  look "mode-$slug-earth" --shape Earth --set "Render Mode=$mode" \
    --at "1:Surface=Color" --at "2:Surface=Gradient" --at "3:Surface=Rainbow" --at "4:Surface=Video" \
    --at "5:Video Map=Box" --at "6:Background=Black" --at "7:Background=Transparent"
  look "mode-$slug-head" --shape Head --set "Render Mode=$mode" --set "Surface=Video" \
    --at "2:Double Sided=1" --at "4:Model Opacity=0.5" --at "6:Antialias=Off"
done

look video-maps --shape "Torus Knot" --set "Surface=Video" \
  --at "1:Video Map=UV" --at "2:Video Map=Box" --at "3:Video Map=Planar" --at "4:Video Map=Spherical" \
  --at "5:Video Map=Screen" --at "6:Video Map=Auto" --at "7:Surface=Color"
look deform --shape Skull --set "Explode=0.4" \
  --at "1:Explode Mode=Radial" --at "2:Explode Mode=Random" --at "3:Explode Mode=Crumble" --at "4:Shrink=0.5" \
  --at "5:Twist=0.6" --at "6:Wobble=0.5" --at "7:Stagger=0.5"
look copies --shape Cube --set "Multiply=Grid" --set "Hue Spread=0.5" \
  --at "2:Multiply=Ring" --at "4:Multiply=Mandala" --at "6:Hue Spread=0" --at "7:Multiply=Off"
look textures-model --shape Sphere --set "Texture On=Model" --set "Texture Amount=1" \
  --at "0:Texture=1" --at "1:Texture=2" --at "2:Texture=3" --at "3:Texture=4" \
  --at "4:Texture=5" --at "5:Texture=6" --at "6:Texture=7" --at "7:Texture=8"
look textures-whole --shape Sphere --set "Texture On=Whole Frame" --set "Texture Amount=1" \
  --at "0:Texture=9" --at "1:Texture=10" --at "2:Texture=11" --at "3:Texture=12" \
  --at "4:Texture=1" --at "5:Background=Black" --at "6:Glitch=0.5"
look post --shape "Torus" --set "Glow=0.6" \
  --at "2:RGB Split=0.5" --at "4:Glitch=0.5" --at "5:Trails=0.7" --at "6:Feedback=0.5" --at "7:Glow=0"
look moon --shape "Full Moon" --at "1:Moon Phase=0.25" --at "3:Moon Phase=0.5" --at "5:Moon Phase=1"
look iris --shape Eyeball --at "2:Iris Color=0.3" --at "5:Iris Color=0.8"
look screens --shape "Retro TV" --at "4:Surface=Video" --at "6:Render Mode=Chrome"
look skeleton --shape Skeleton --at "4:Render Mode=Wireframe"
look lights --shape "Disco Ball" --set "Rim=0.5" --set "Gloss=0.9" --at "4:Ambient=0.8"

presets=$("$prismaloom" info 2>/dev/null | awk '/\[0\] "Preset"/ {p = 1; next} /\[1\]/ {p = 0}
  p && /" = / { sub(/^[ |]*[0-9]+ "/, ""); sub(/ · .*/, ""); sub(/" = .*/, ""); print }')
while IFS= read -r preset; do
  [ -n "$preset" ] || continue
  look "preset-${preset// /-}" --preset "$preset" --audio "$kicks"
done <<< "$presets"

echo "${#names[@]} looks compared; details in $out/compare.log"
if [ ${#differs[@]} -gt 0 ]; then
  printf 'differs: %s\n' "${differs[@]}"
  exit 1
fi
[ $failed -eq 0 ] || exit 2
echo "every look's frames match"
