#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Prismaloom FX.
# Safe to run again: it only calls apt when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libx11-dev libgl-dev    # headers the GL loader's GLX side is built with
  libegl-dev libegl-mesa0 libgl1-mesa-dri   # headless OpenGL for the host tool and tests
  libcli11-dev            # command line of the prismaloom host
  libstb-dev              # raster pictures
  libjsmn-dev             # JSON tokenizer under the glTF reader
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev  # decoding audio files for render --audio
  libfftw3-dev            # the per-frame spectrum of that audio
  libswscale-dev          # video clips for render -i scaled and converted to RGBA, frames to the encoders' formats
  libgtest-dev libgmock-dev libbenchmark-dev
  libassimp-dev           # the peer our readers are measured against in bench/
  clang libclang-rt-14-dev  # libFuzzer and sanitizer runtimes for the fuzz targets
  python3                 # checks on the host tool's JSON output; the GL loader's code generator
  dpkg-dev                # apt-get source: the static dependencies are built from Debian's sources
  patch                   # our fixes to the SVG parser's headers, applied when the build is configured
  g++-mingw-w64-x86-64-posix  # the Windows plug-in and host, cross-compiled
  wine wine64 xvfb xauth  # running the Windows tests, with OpenGL through a virtual X display
  glmark2-x11 glmark2-data  # the peer of bench/peer_bench.sh (its Stanford bunny scenes)
  libglfw3-dev libimgui-dev  # prismaloom live: its window and GL 4.1 context, its panel (backends ship as source)
  libpulse-dev liblo-dev libavdevice-dev  # prismaloom live: microphone and audio out, OSC, V4L2 cameras
  xdotool x11-apps liblo-tools pulseaudio pulseaudio-utils  # driving the live window in tests: keys, screenshots (xwd), OSC, a null sink
)

# Sources of the libraries linked statically into the plug-in (Debian ships
# them only as shared libraries): meshoptimizer, tinyobjloader and libepoxy,
# and libsdl2-image for the SVG parser's two headers inside it,
# at the versions of this Debian release, unpacked into
# third_party/src/<name> for third_party/CMakeLists.txt.
source_packages=(meshoptimizer tinyobjloader libepoxy libsdl2-image)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Source entries matching the binary ones (same mirror, suites and key).
src_list=/etc/apt/sources.list.d/prismaloom-deb-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list; then
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] && [ "$list" != "$src_list" ] && sed 's/^Types: deb$/Types: deb-src/' "$list"
  done | $sudo tee "$src_list" >/dev/null
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
fi

third_party="$(cd "$(dirname "$0")/.." && pwd)/third_party/src"
mkdir -p "$third_party"
for name in "${source_packages[@]}"; do
  [ -d "$third_party/$name" ] && continue
  work="$(mktemp -d "$third_party/.fetch-$name.XXXXXX")"
  if ! (cd "$work" && apt-get source -q "$name" >/dev/null 2>&1); then
    # The mirror sometimes lacks a package's Debian packaging archive. The
    # upstream archive alone then does: apt has checked the .dsc against the
    # signed index, and the archive is checked against the .dsc here.
    (cd "$work" && apt-get source -q --download-only "$name" >/dev/null 2>&1) || true
    dsc="$(find "$work" -maxdepth 1 -name '*.dsc' | head -1)"
    orig="$(find "$work" -maxdepth 1 -name '*.orig.tar.*' | head -1)"
    [ -n "$dsc" ] && [ -n "$orig" ] || { echo "apt-get source $name: nothing usable was fetched" >&2; exit 1; }
    want="$(awk -v file="$(basename "$orig")" '/^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0} on && $3 == file {print $1}' "$dsc")"
    have="$(sha256sum "$orig" | cut -d' ' -f1)"
    [ -n "$want" ] && [ "$want" = "$have" ] || { echo "$orig does not match its .dsc" >&2; exit 1; }
    echo "$name: the Debian packaging archive is missing on the mirror; using the checked upstream archive"
    mkdir "$work/upstream" && tar -xf "$orig" -C "$work/upstream"
    work="$work/upstream"
  fi
  unpacked="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)"
  [ -n "$unpacked" ] || { echo "apt-get source $name unpacked nothing" >&2; exit 1; }
  mv "$unpacked" "$third_party/$name"
  rm -rf "$third_party"/.fetch-"$name".*
done
