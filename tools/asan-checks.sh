#!/usr/bin/env bash
# The checks the test command runs under AddressSanitizer and
# UndefinedBehaviorSanitizer (the "asan" preset): every file reader's tests
# and the plug-in driven through plugMain as a host drives it (two threads
# included). The whole suite under the sanitizers is
# `cmake --build --preset asan && ctest --preset asan`; with its build it takes
# about 20 minutes here, too long to add to every test run, and so does the
# long soak (see the README's checks).
set -euo pipefail
cd "$(dirname "$0")/.."

log=build-asan/checks-build.log
mkdir -p build-asan
if ! { cmake --preset asan && cmake --build --preset asan --target import_tests plugin_host_tests -- -j2; } >"$log" 2>&1; then
  tail -40 "$log"
  exit 1
fi

build-asan/tests/import_tests --gtest_brief=1
# Mesa keeps allocations until the process ends; leak checks stay with the
# readers, which run without GL.
export ASAN_OPTIONS=detect_leaks=0
build-asan/tests/plugin_host_tests --gtest_brief=1
