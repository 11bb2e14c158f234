#!/usr/bin/env bash
# Builds what the benchmarks run, makes their corpora (once, in the data
# folder) and measures; writes bench/RESULTS.md and bench/growth.png.
#   bash bench/run.sh [--rounds N] [--sizes 1000,10000,100000]
# The data folder (BENCH_DATA, by default build-bench/data) needs about 3 GB
# for the 100,000-file folders and their working copies.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
missing=()
for package in python3 gnuplot-nox time; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The same build type as the program people run.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-bench -j "$(nproc)" --target corrige-cfdi bench_corpus safe_rewrite_floor verify_floor log_line window_batch

data="${BENCH_DATA:-build-bench/data}"
mkdir -p "$data"
exec /usr/bin/python3 bench/bench.py --build build-bench --data "$data" "$@"
