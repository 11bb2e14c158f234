#!/usr/bin/env bash
# Installs what is missing, builds the window alone (scripts/test.sh builds
# the rest), and opens it. Arguments go to the toolkit (for example -platform
# offscreen); the program itself takes none.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target DodeZededo2018
exec build/DodeZededo2018 "$@"
