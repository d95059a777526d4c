#!/usr/bin/env bash
# Installs what is missing, builds, and runs the intro: in a window when a display works,
# headless otherwise. Extra arguments go to zorvan.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh build -DCMAKE_BUILD_TYPE=Release
cmake --build build
exec build/apps/zorvan "$@"
