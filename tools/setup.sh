#!/usr/bin/env bash
# Installs what zorvan needs to build on Debian 12 (and ffmpeg, whose ffprobe the recording tests
# read videos back with), then configures a build folder.
#   tools/setup.sh BUILD_DIR [cmake options...]
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libsoxr-dev libsndfile1-dev libcli11-dev libpng-dev zlib1g-dev
          libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libvterm-dev
          console-data clang clang-format clang-tidy nlohmann-json3-dev jq ffmpeg dpkg-dev)
# The web page and its browser test (ZORVAN_WEB=1): emscripten, chromium, and npm for the test's
# driver unless a node installation brings its own.
if [[ ${ZORVAN_WEB:-0} == 1 ]]; then
  packages+=(emscripten chromium)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "zorvan needs these packages; install them and run this again:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

build_dir=$1
shift
cmake -S "$(dirname "$0")/.." -B "$build_dir" -G Ninja "$@" >/dev/null
