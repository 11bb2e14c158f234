#!/usr/bin/env bash
# Builds what the benchmarks run, makes their corpora (once, in the data
# folder) and measures; writes RESULTS.md and growth.png (into bench/ for a
# full run, else into the build folder).
#   bash bench/run.sh [--rounds N] [--sizes 1000,10000,100000] [--out FOLDER] [--baseline REV]
# --baseline builds the companion as it was at git revision REV too, and
# sets it beside today's on the mixed folder.
# The data folder (BENCH_DATA, by default build-bench/data) needs about 3 GB
# for the 100,000-file folders and their working copies.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/install-deps.sh python3 gnuplot-nox time ripgrep util-linux

# The same build type as the program people run.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-bench -j "$(nproc)" --target corrige-cfdi bench_corpus safe_rewrite_floor verify_floor log_line window_batch

args=()
while [ $# -gt 0 ]; do
  if [ "$1" = --baseline ]; then
    [ $# -ge 2 ] || { echo "bench/run.sh: --baseline needs a revision" >&2; exit 2; }
    rev=$(git rev-parse --short "$2")
    worktree=build-bench/baseline-src
    git worktree remove --force "$worktree" 2>/dev/null || rm -rf "$worktree"
    git worktree add --detach "$worktree" "$rev"
    cmake -S "$worktree" -B build-bench/baseline -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build-bench/baseline -j "$(nproc)" --target corrige-cfdi
    args+=(--baseline build-bench/baseline --baseline-name "$rev")
    shift 2
  else
    args+=("$1")
    shift
  fi
done

data="${BENCH_DATA:-build-bench/data}"
mkdir -p "$data"
exec /usr/bin/python3 bench/bench.py --build build-bench --data "$data" "${args[@]}"
