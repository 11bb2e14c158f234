#!/usr/bin/env bash
# Makes docs/window-win32.png: the Windows window as it opens, under Wine on
# a virtual X display, in a Wine prefix of its own. Like any start of the
# program, it logs the start-up line to the day's file (inside that prefix).
# Usage: screenshot-win32.sh [build-win]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 googletest cmake make wixl xvfb xauth imagemagick x11-utils
build=${1:-build-win}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target DodeZededo2018
build=$(realpath "$build")

source scripts/wine-prefix.sh
wine_prefix_use "$build/screenshot-prefix"
wine_prefix_fresh
mkdir -p docs
trap wine_prefix_end EXIT

# There is no window manager on the display, so Wine's X window is the
# window's client area alone (683 x 470), below the caption Wine leaves out:
# the picture is taken where that X window stands. The prefix starts on the
# display, where its desktop is to be.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  source scripts/wine-prefix.sh
  wine_prefix_start
  "$wine" "$1" </dev/null >/dev/null 2>&1 & pid=$!
  sleep 5
  at=$(xwininfo -root -tree | grep -o "683x470+[0-9]*+[0-9]*" | head -n1)
  [ -n "$at" ] || { echo "screenshot-win32: no 683x470 window on the display" >&2; kill "$pid"; exit 1; }
  import -window root -crop "$at" +repage docs/window-win32.png
  kill "$pid"
' _ "$build/DodeZededo2018.exe"
echo "docs/window-win32.png"
