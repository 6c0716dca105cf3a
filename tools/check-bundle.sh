#!/usr/bin/env bash
# Checks that the Linux plug-in drops into other systems:
#  1. it needs nothing but the C library, libm, libdl/libpthread and the
#     dynamic loader, and no glibc symbol newer than 2.34;
#  2. installed into a fresh folder, it draws library models, shapes and
#     logos (PNG and SVG, the SVG drawn by the plug-in itself), and the
#     plug-in host tests pass against the installed file.
#   tools/check-bundle.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: check-bundle.sh BUILD_DIR}" && pwd)"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
plugin="$build/Prismaloom.bundle/Contents/Linux-x86_64/Prismaloom.so"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- 1. what the file asks of the system ---
allowed="libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 ld-linux-x86-64.so.2"
while read -r needed; do
  case " $allowed " in *" $needed "*) ;; *) fail "needs $needed" ;; esac
done < <(readelf -d "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
newest=$(objdump -T "$plugin" | grep -o 'GLIBC_2\.[0-9]*' | sort -uV | tail -1)
if [ "$(printf '%s\nGLIBC_2.34\n' "$newest" | sort -V | tail -1)" != GLIBC_2.34 ]; then
  fail "needs $newest (at most GLIBC_2.34 allowed):"
  objdump -T "$plugin" | grep -E 'GLIBC_2\.(3[5-9]|[4-9][0-9])'
fi
others=$(objdump -T "$plugin" | grep -oE '\((GLIBCXX|CXXABI|GCC)_[0-9.]+\)' | sort -u || true)
[ -z "$others" ] || fail "needs versioned symbols of the C++ runtime: $others"
echo "needed: $(readelf -d "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
echo "newest glibc symbol version: $newest"

# The local _dl_find_object must find unwind tables as glibc's does: a
# library built like the plug-in (static C++ runtime, the same export map)
# throws and catches across several frames.
probe="$(mktemp -d)"
cat >"$probe/thrower.cpp" <<'CPP'
#include <stdexcept>
#include <string>
__attribute__((noinline)) static int deep(int n) { if (n == 0) throw std::runtime_error("caught"); return deep(n - 1) + 1; }
extern "C" __attribute__((visibility("default"))) const char* plugMain() {
    static std::string message;
    try { deep(20); } catch (const std::exception& e) { message = e.what(); }
    return message.c_str();
}
CPP
cat >"$probe/main.c" <<'C'
#include <dlfcn.h>
#include <stdio.h>
int main(int argc, char** argv) {
    void* library = dlopen(argv[1], RTLD_NOW);
    if (!library) { printf("%s\n", dlerror()); return 1; }
    const char* (*entry)(void) = (const char* (*)(void))dlsym(library, "plugMain");
    printf("%s\n", entry());
    return 0;
}
C
g++ -std=c++20 -O2 -fPIC -shared -fvisibility=hidden -o "$probe/thrower.so" "$probe/thrower.cpp" \
  "$source_dir/plugin/glibc_compat.cpp" -static-libstdc++ -static-libgcc \
  -Wl,--version-script="$source_dir/ffgl/exports.map"
gcc -o "$probe/main" "$probe/main.c" -ldl
if objdump -T "$probe/thrower.so" | grep -qE '_dl_find_object|arc4random'; then
  fail "the runtime's _dl_find_object or arc4random still comes from glibc"
fi
[ "$("$probe/main" "$probe/thrower.so")" = caught ] || fail "an exception thrown in a library built so is not caught"
rm -rf "$probe"

# --- 2. a fresh install ---
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/plug-ins" >/dev/null
installed="$work/plug-ins/Prismaloom.bundle/Contents/Linux-x86_64/Prismaloom.so"
cat >"$work/logo.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#f80"/></svg>
SVG
"$build/prismaloom" --plugin "$installed" render --size 64x64 --frames 1 --shape Cube \
  --out "$work/logo-frames" --contact-sheet "$work/logo.png" >/dev/null 2>&1 || fail "could not make the PNG logo fixture"

# The installed bundle finds its library models, draws shapes, a PNG logo
# and an SVG logo.
render=("$build/prismaloom" --plugin "$installed" render --size 128x128 --frames 3 --fps 1
  --shape 'Vinyl Record' --set "Logo File=$work/logo.png" --set 'Background=Black'
  --at '1:Shape=Torus' --at "2:Logo File=$work/logo.svg" --out "$work/frames" --contact-sheet "$work/sheet.png")
if ! "${render[@]}" >"$work/render.log" 2>&1; then
  fail "render with the installed bundle failed:"; cat "$work/render.log"
fi
grep -q "library model missing" "$work/render.log" && fail "the installed bundle did not find its library models"
[ -s "$work/sheet.png" ] || fail "no contact sheet was written"

# The plug-in host tests against the installed file: its logos, SVG included.
tests=(env "PL_TEST_PLUGIN_FILE=$installed" "$build/tests/plugin_host_tests"
  "--gtest_filter=PlugMain.*:Lifecycle.*:ParameterHandling.*:LogoLive.*")
"${tests[@]}" >"$work/tests.log" 2>&1 || { fail "plug-in tests against the installed bundle failed:"; tail -40 "$work/tests.log"; }
grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$work/tests.log" | sed 's/^/installed bundle: /'

[ "$failures" -eq 0 ] && echo "bundle checks passed" || { echo "$failures bundle check(s) failed"; exit 1; }
