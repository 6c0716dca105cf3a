#!/usr/bin/env bash
# The Windows build checked under Wine, on a virtual X display (Xvfb), where
# a WGL 4.1 core context is Mesa's software rasteriser as on Linux:
#   1. plugin_host_tests.exe: the plug-in driven through plugMain (the unload
#      tests each in a process of their own, as they must be the only users
#      of the DLL);
#   2. prismaloom.exe refusing, in one line, what it does not do on Windows
#      yet (video and audio files, soak);
#   3. prismaloom.exe render of the README's demo, its frames held against
#      the Linux build's frames of the same command;
#   4. prismaloom.exe library: all 56 library models drawn, the sheet held
#      against the Linux build's sheet.
# Needs build-windows (cmake --preset windows && cmake --build --preset
# windows) and the Linux build's prismaloom (build/, or PL_LINUX_BUILD).
# The Windows pictures land in build-windows/demo/ (frames/, contact-sheet.png,
# library.png), the Linux ones beside them in build-windows/demo/linux/; the
# Wine prefix is build-windows/wine-prefix. Exits 77 when Wine, Xvfb or a build is missing
# (CTest's skip code), 1 when a check fails. Prints the time of each step.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win=$root/build-windows
linux=${PL_LINUX_BUILD:-$root/build}
out=$win/demo
display=${PL_WINE_DISPLAY:-:97}

# Windows against Linux: Wine's opengl32 hands WGL to the same Mesa llvmpipe
# that EGL gives on Linux, so the pictures differ only where the two C
# runtimes' sin, cos and pow (and the two compilers' float code) differ in
# the last bits. Measured here: the 48 demo frames differ by at most 1 step
# of 255 and the library sheets not at all. A real fault (a pass missing, a
# wrong colour space, a flipped or shifted picture, a model not loaded) moves
# the mean by whole steps, so: each channel's mean difference at most 0.1,
# and 99.9 % of the pixels within 4 steps (a few model edges that land on the
# other side of a pixel centre stay within that share).
max_mean=0.1
max_p999=4

skip() { echo "wine-tests: $1; skipped" >&2; exit 77; }
for tool in wine Xvfb; do command -v "$tool" >/dev/null || skip "$tool is not installed (tools/setup.sh)"; done
for file in "$win/prismaloom.exe" "$win/plugin_host_tests.exe" \
            "$win/Prismaloom.bundle/Contents/Windows-x86_64/Prismaloom.dll" "$linux/prismaloom"; do
  [ -e "$file" ] || skip "$file is missing (build it first)"
done

now() { date +%s.%N; }
start_all=$(now)
step_start=$start_all
step() {  # step NAME: prints the time since the previous step
  local t; t=$(now)
  awk -v name="$1" -v s="$step_start" -v t="$t" 'BEGIN { printf "wine-tests: %-44s %6.1f s\n", name, t - s }'
  step_start=$t
}

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display WINEPREFIX=$win/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
mkdir -p "$WINEPREFIX" "$out"
wineboot -i >/dev/null 2>&1
step "Wine prefix ready"

failed=()
# 1. The plug-in through plugMain.
wine "$win/plugin_host_tests.exe" --gtest_brief=1 --gtest_filter='-Unload.*' || failed+=("plugin_host_tests")
step "plugin_host_tests.exe"
for test in $(wine "$win/plugin_host_tests.exe" --gtest_list_tests --gtest_filter='Unload.*' | tr -d '\r' |
              awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}'); do
  wine "$win/plugin_host_tests.exe" --gtest_brief=1 --gtest_filter="$test" || failed+=("$test")
done
step "unload tests, one process each"

# 2. What the Windows host does not do yet ends in one clear line, exit code 1.
expect_refusal() {  # expect_refusal TEXT ARGS...: the command must fail saying TEXT
  local text=$1 said status=0
  shift
  said=$(wine "$win/prismaloom.exe" "$@" 2>&1 | tr -d '\r') || status=$?
  if [ "$status" -ne 1 ] || ! grep -qF "$text" <<<"$said"; then
    echo "prismaloom.exe $*: expected exit 1 and \"$text\", got $status: $said" >&2
    failed+=("prismaloom.exe $*")
  fi
}
printf 'not a video' >"$out/not-a-video.mp4"
expect_refusal "video files are not supported on Windows yet" render --frames 1 --out "$out/x.mp4"
expect_refusal "video files are not supported on Windows yet" render --frames 1 -i "$out/not-a-video.mp4" \
  --contact-sheet "$out/x.png"
expect_refusal "audio files are not supported on Windows yet" render --frames 1 --audio "$out/not-a-video.mp4" \
  --contact-sheet "$out/x.png"
expect_refusal "soak is not supported on Windows yet" soak --frames 1
step "prismaloom.exe refusals (video, audio, soak)"

# SVG as on Linux: an SVG input picture and an SVG logo on a library model.
cat >"$out/logo.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"><rect width="64" height="32" fill="#f80"/><circle cx="32" cy="16" r="10" fill="navy"/></svg>
SVG
rm -rf "$out/svg-frames"
if ! wine "$win/prismaloom.exe" render -i "$out/logo.svg" --size 64x64 --frames 1 --shape "Vinyl Record" \
    --set "Logo File=$out/logo.svg" --out "$out/svg-frames" >"$out/svg.log" 2>&1 ||
    ! ls "$out/svg-frames"/*.png >/dev/null 2>&1; then
  echo "prismaloom.exe render of an SVG input with an SVG logo failed: $(tr -d '\r' <"$out/svg.log")" >&2
  failed+=("prismaloom.exe render -i logo.svg")
fi
step "prismaloom.exe SVG input and logo"

# 3. The README's demo, on both builds.
demo=(render --frames 48 --fps 24 --shape Torus --set "Surface=Video" --at "12:Shape=Torus Knot"
      --at "12:Render Mode=Wireframe" --at "24:Shape=Geodesic" --at "24:Render Mode=Chrome" --at "36:Shape=Cube"
      --at "36:Render Mode=Points")
rm -rf "$out/frames" "$out/linux/frames"
wine "$win/prismaloom.exe" "${demo[@]}" --out "$out/frames" --contact-sheet "$out/contact-sheet.png" \
  || failed+=("prismaloom.exe render")
step "prismaloom.exe render (48 frames, 1280x720)"
"$linux/prismaloom" "${demo[@]}" --out "$out/linux/frames" --contact-sheet "$out/linux/contact-sheet.png" \
  || failed+=("Linux prismaloom render")
step "Linux prismaloom render (the same)"

mkdir -p "$win/tools"
compare=$win/tools/frame_compare
if [ ! -x "$compare" ] || [ tools/frame_compare.cpp -nt "$compare" ]; then
  g++ -O2 -std=c++20 tools/frame_compare.cpp -o "$compare"
fi
echo "demo frames, Windows against Linux:"
"$compare" --max-mean "$max_mean" --max-p999 "$max_p999" "$out/frames" "$out/linux/frames" \
  || failed+=("demo frames differ")

# 4. Every library model, on both builds.
library_log=$out/library.log
wine "$win/prismaloom.exe" library --contact-sheet "$out/library.png" 2>&1 | tee "$library_log" \
  || failed+=("prismaloom.exe library")
tr -d '\r' <"$library_log" | grep -q "drew 56 of 56 library models" || failed+=("library: not all 56 models drawn")
step "prismaloom.exe library (56 models)"
"$linux/prismaloom" library --contact-sheet "$out/linux/library.png" || failed+=("Linux prismaloom library")
step "Linux prismaloom library"
echo "library sheet, Windows against Linux:"
"$compare" --max-mean "$max_mean" --max-p999 "$max_p999" "$out/library.png" "$out/linux/library.png" \
  || failed+=("library sheets differ")

awk -v s="$start_all" -v t="$(now)" 'BEGIN { printf "wine-tests: %-44s %6.1f s\n", "all", t - s }'
if [ ${#failed[@]} -gt 0 ]; then
  printf 'wine-tests: FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "wine-tests: all passed; sheets in $out"
