#!/usr/bin/env bash
# Installs what is missing, then cross-builds the Windows programs and their
# tests into build-win/ (run them with scripts/wine-tests.sh); with targets
# named (scripts/cross-build.sh corrige-cfdi ...), only those.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 googletest cmake make wixl xvfb mount

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=ON
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build build-win -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
exe=$(find "$PWD/build-win" -name corrige-cfdi.exe -print -quit)
echo "corrige-cfdi.exe: ${exe:-not built}"
