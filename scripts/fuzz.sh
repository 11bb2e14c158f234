#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each for a bounded
# time (seconds, 25 unless given) on a copy of its seed corpus with its
# dictionary. Fails when any target finds anything; what it found is kept in
# build-fuzz/findings/NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-25}"

bash scripts/install-deps.sh --tests clang libclang-rt-14-dev
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz --target fuzzers -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -rf build-fuzz/findings
failed=()
for seeds in fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  mkdir -p "$work/$name" "build-fuzz/findings/$name"
  cp -R "$seeds". "$work/$name/"
  echo "fuzz_$name: ${seconds} s"
  if build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -dict="fuzz/$name.dict" -artifact_prefix="build-fuzz/findings/$name/" "$work/$name" >"$work/$name.log" 2>&1; then
    grep -E '^#[0-9]+.*DONE' "$work/$name.log" || tail -n 3 "$work/$name.log"
  else
    tail -n 60 "$work/$name.log"
    failed+=("fuzz_$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "found something: ${failed[*]} (inputs in build-fuzz/findings/)" >&2
  exit 1
fi
