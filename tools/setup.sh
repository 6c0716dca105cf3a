#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Prismaloom FX.
# Safe to run again: it only calls apt when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libepoxy-dev            # OpenGL entry points, resolved in the host's context
  libegl-dev libegl-mesa0 libgl1-mesa-dri   # headless OpenGL for the host tool and tests
  libcli11-dev            # command line of the prismaloom host
  libstb-dev              # raster pictures
  librsvg2-dev            # SVG pictures
  libtinyobjloader-dev    # OBJ and MTL text
  libmeshoptimizer-dev    # simplification for the clean wireframe, glTF meshopt decoding
  libjsmn-dev             # JSON tokenizer under the glTF reader
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev  # decoding audio files for render --audio
  libfftw3-dev            # the per-frame spectrum of that audio
  libswscale-dev          # video clips for render -i scaled and converted to RGBA, frames to the encoders' formats
  libgtest-dev libgmock-dev libbenchmark-dev
  libassimp-dev           # the peer our readers are measured against in bench/
  clang libclang-rt-14-dev  # libFuzzer and sanitizer runtimes for the fuzz targets
  python3                 # checks on the host tool's JSON output
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
