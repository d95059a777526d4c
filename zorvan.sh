#!/usr/bin/env bash
# Installs what is missing, builds, and runs the intro: in a window when a display works,
# headless otherwise. The intro runs in build/run, the working directory that holds the files
# it reads and writes (64_blob.raw, vultrine.xm). Extra arguments go to zorvan.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh build -DCMAKE_BUILD_TYPE=Release -DZORVAN_TESTS=OFF
cmake --build build
mkdir -p build/run
cd build/run
exec ../apps/zorvan "$@"
