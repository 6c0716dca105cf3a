#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Prismaloom FX.
# Safe to run again: it only calls apt when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libepoxy-dev            # OpenGL entry points, resolved in the host's context
  libegl-dev libegl-mesa0 libgl1-mesa-dri   # headless OpenGL for the host tool and tests
  libcli11-dev            # command line of the prismaloom host
  libgtest-dev libgmock-dev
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
