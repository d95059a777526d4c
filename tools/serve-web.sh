#!/usr/bin/env bash
# Builds the web pages (emscripten, in build-web/) and serves them on 127.0.0.1.
#   tools/serve-web.sh [PORT]      (default 8037)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8037}
tools/build-web.sh
echo "zorvan: the show is at http://127.0.0.1:$port/, zorvan-play at http://127.0.0.1:$port/player.html" \
     "(Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/page
