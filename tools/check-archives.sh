#!/usr/bin/env bash
# Unpacks the release archives into fresh folders and draws a frame from each
# with a library model (Vinyl Record) and an SVG logo:
#   the Linux tar.gz with the Linux host tool (build/prismaloom --plugin);
#   the Windows zip, when the Windows build made one, with prismaloom.exe
#   under Wine on a virtual X display, through the bundle and the flat layout.
# Each archive's SHA256SUMS must match its files, and its licences be there.
#   tools/check-archives.sh LINUX_BUILD [WINDOWS_BUILD]
set -euo pipefail
linux="${1:?usage: check-archives.sh LINUX_BUILD [WINDOWS_BUILD]}"
# Run from the Windows tests, the Linux build may not be there: skipped (77).
[ -x "$linux/prismaloom" ] || { echo "no Linux build at $linux: archives not checked"; exit 77; }
linux="$(cd "$linux" && pwd)"
win="${2:-$(dirname "$0")/../build-windows}"
[ -d "$win" ] && win="$(cd "$win" && pwd)"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work="$(mktemp -d)"
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && { wineserver -k >/dev/null 2>&1 || true; kill "$xvfb" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
cat >"$work/logo.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#f80"/><circle cx="32" cy="32" r="12" fill="navy"/></svg>
SVG

# check_tree DIR: sums and licences of one unpacked archive.
check_tree() {
  (cd "$1" && sha256sum --quiet -c SHA256SUMS) || fail "$1: SHA256SUMS does not match"
  for name in meshoptimizer tinyobjloader libepoxy nanosvg stb jsmn gcc-runtime; do
    [ -s "$1/licences/$name.txt" ] || fail "$1: licences/$name.txt is missing"
  done
  [ -s "$1/INSTALL.txt" ] || fail "$1: INSTALL.txt is missing"
}
# check_frames LOG DIR: a frame was written and the library was found.
check_frames() {
  ls "$2"/*.png >/dev/null 2>&1 || fail "no frame in $2: $(tr -d '\r' <"$1" | tail -5)"
  grep -q "library model missing" "$1" && fail "the library was not found: $(grep 'library model missing' "$1")"
  return 0
}

version="$(sed -n 's/^project(Prismaloom VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")"
archive="$linux/Prismaloom-$version-linux-x86_64.tar.gz"
cmake --build "$linux" --target package >/dev/null  # the archive of what is built now
mkdir "$work/linux" && tar -xzf "$archive" -C "$work/linux"
tree="$work/linux/Prismaloom-$version-linux-x86_64"
check_tree "$tree"
"$linux/prismaloom" --plugin "$tree/Prismaloom.bundle/Contents/Linux-x86_64/Prismaloom.so" render --size 96x96 \
  --frames 1 --shape "Vinyl Record" --set "Logo File=$work/logo.svg" --out "$work/linux-frames" >"$work/linux.log" 2>&1 ||
  fail "render from the Linux archive failed: $(tail -5 "$work/linux.log")"
check_frames "$work/linux.log" "$work/linux-frames"
"$linux/prismaloom" --version | grep -qx "prismaloom $version" || fail "prismaloom --version does not say $version"
echo "linux archive: $(basename "$archive") checked"

zip="$win/Prismaloom-$version-windows-x86_64.zip"
# The Windows build's archive of what it holds now, when there is such a build.
if [ -f "$win/CMakeCache.txt" ]; then
  cmake --build "$win" --target package >/dev/null || fail "the Windows build's package target failed"
fi
if [ ! -f "$zip" ] || [ ! -f "$win/prismaloom.exe" ] || ! command -v wine >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "windows archive: not checked ($zip, $win/prismaloom.exe, Wine or Xvfb missing)"
else
  mkdir "$work/windows" && (cd "$work/windows" && python3 -m zipfile -e "$zip" .)
  tree="$work/windows/Prismaloom-$version-windows-x86_64"
  check_tree "$tree"
  display=${PL_WINE_DISPLAY:-:96}
  Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=$display WINEDEBUG=-all WINEPREFIX="$win/wine-prefix"
  sleep 1
  for layout in Prismaloom.bundle/Contents/Windows-x86_64/Prismaloom.dll flat/Prismaloom.dll; do
    out="$work/windows-frames-${layout%%/*}"
    wine "$win/prismaloom.exe" --plugin "$tree/$layout" render --size 96x96 --frames 1 --shape "Vinyl Record" \
      --set "Logo File=$work/logo.svg" --out "$out" >"$work/windows.log" 2>&1 ||
      fail "render from the Windows archive ($layout) failed: $(tr -d '\r' <"$work/windows.log" | tail -5)"
    check_frames "$work/windows.log" "$out"
  done
  echo "windows archive: $(basename "$zip") checked under Wine (bundle and flat layout)"
fi
[ "$failures" -eq 0 ] && echo "archive checks passed" || { echo "$failures archive check(s) failed"; exit 1; }
