#!/usr/bin/env bash
# Makes docs/window.png: the window as it opens, on a virtual X display.
# Like any start of the program, it logs the start-up line to the day's file.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/install-deps.sh xvfb xauth imagemagick
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target DodeZededo2018

mkdir -p docs
# The window opens at 204,125 with a client area of 683 x 470; there is no
# window manager on the display, so that area is all there is to take.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  build/DodeZededo2018 & pid=$!
  sleep 3
  import -window root -crop 683x470+204+125 +repage docs/window.png
  kill "$pid"
'
echo "docs/window.png"
