#!/usr/bin/env bash
# Builds the web page with Debian's emscripten into build-web/page/ (or the folder given).
#   tools/build-web.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-web}
if ! command -v emcc >/dev/null; then
  echo "zorvan: the web page needs emscripten: sudo apt-get install emscripten" >&2
  exit 1
fi
# Debian's emscripten finds Debian's acorn only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [[ ! -f $build_dir/CMakeCache.txt ]]; then
  emcmake cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build_dir"
