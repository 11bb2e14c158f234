#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, lane by lane:
#  1. the Linux build, every warning an error, then its Debian package
#     installed and removed; the Release build's the same, warnings and tests;
#  2. the same tests under AddressSanitizer (leaks included) and
#     UndefinedBehaviorSanitizer;
#  3. those again as an ordinary user (when run as root), where root's rights
#     would hide a fault;
#  4. each fuzz target for 20 seconds;
#  5. the Windows build, every warning an error, under Wine, then its MSI
#     installed, used and removed.
# Run as root (as CI does), a test that lacks what it needs (a small disk, a
# second volume, extended attributes) fails instead of skipping.
set -euo pipefail
cd "$(dirname "$0")/.."

lane() { echo "== test.sh: $* ($SECONDS s)" >&2; }
if [ "$(id -u)" -eq 0 ]; then export DZ_EVERY_TEST_RUNS=1; fi

bash scripts/install-deps.sh --tests

lane "Linux build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=ON
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/deb-roundtrip.sh build

lane "Linux Release build"
# The optimisation a plain Release configure gets, every warning an error.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DWERROR=ON
cmake --build build-release -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
ctest --test-dir build-release --output-on-failure -j "$(nproc)"

lane "sanitizers"
# Outside the clone, so that an ordinary user can reach it.
sanitized=/tmp/dz-sanitize-$(printf %s "$PWD" | md5sum | cut -c1-8)
cmake -S . -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON
cmake --build "$sanitized" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir "$sanitized" --output-on-failure -j "$(nproc)"

if [ "$(id -u)" -eq 0 ]; then
  lane "sanitizers, as an ordinary user"
  bash scripts/user-tests.sh "$sanitized"
fi

lane "fuzz targets"
bash scripts/fuzz.sh 20

lane "Windows build under Wine"
bash scripts/cross-build.sh
bash scripts/wine-tests.sh build-win
bash scripts/msi-roundtrip.sh build-win
lane "done"
