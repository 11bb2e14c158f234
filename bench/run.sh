#!/usr/bin/env bash
# Builds what the benchmarks run, makes their corpora (once, in the data
# folder) and measures; writes RESULTS.md and growth.png (into bench/ for a
# full run, else into the build folder).
#   bash bench/run.sh [--windows] [--baseline REV] [bench.py's options: --rounds N,
#     --sizes 1000,10000,100000, --rows verify,cold,..., --out FOLDER, ...]
# --windows cross-builds the companion and the Win32 reader into build-win/
# and measures them under Wine; --baseline builds the companion as it was at
# git revision REV too, and sets it beside today's on the mixed folder.
# bench/bench.py --help lists the sizes and rounds of each table.
# The data folder (BENCH_DATA, by default build-bench/data) needs about 10 GB:
# the 100,000-file folders and their working copies, 300,000 files in one
# folder, the big invoice and its copy, the Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/install-deps.sh python3 gnuplot-nox time ripgrep util-linux openssh-server openssh-client sshfs
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# The same build type as the program people run.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-bench -j "$jobs" --target corrige-cfdi bench_corpus safe_rewrite_floor verify_floor read_floor \
  no_uring log_line window_batch

args=()
while [ $# -gt 0 ]; do
  if [ "$1" = --baseline ]; then
    [ $# -ge 2 ] || { echo "bench/run.sh: --baseline needs a revision" >&2; exit 2; }
    rev=$(git rev-parse --short "$2")
    worktree=build-bench/baseline-src
    git worktree remove --force "$worktree" 2>/dev/null || rm -rf "$worktree"
    git worktree add --detach "$worktree" "$rev"
    cmake -S "$worktree" -B build-bench/baseline -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build-bench/baseline -j "$jobs" --target corrige-cfdi
    args+=(--baseline build-bench/baseline --baseline-name "$rev")
    shift 2
  elif [ "$1" = --windows ]; then
    CMAKE_BUILD_PARALLEL_LEVEL=$jobs bash scripts/cross-build.sh corrige-cfdi win32_reader
    args+=(--windows build-win)
    shift
  else
    args+=("$1")
    shift
  fi
done

data="${BENCH_DATA:-build-bench/data}"
mkdir -p "$data"
exec /usr/bin/python3 bench/bench.py --build build-bench --data "$data" "${args[@]}"
