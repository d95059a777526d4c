#!/usr/bin/env bash
# The web pages in a real browser: builds them (build-web/), installs the test's driver
# (puppeteer-core, from web/test/package-lock.json) and runs web/test/browser_test.mjs against
# the native zorvan of a native build folder, and web/test/player_test.mjs against its
# zorvan-play and the module corpus (ZORVAN_CORPUS_DIR, else ../shared/corpus). The player
# page's WebAssembly and scripts must stay within 350 KB gzipped. Skips with a message, and
# succeeds, when emscripten, chromium, node or the npm registry is out of reach.
#   tools/test-web.sh NATIVE_BUILD_DIR [WEB_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
native_dir=${1:?usage: tools/test-web.sh NATIVE_BUILD_DIR [WEB_BUILD_DIR]}
web_dir=${2:-build-web}
chromium=${CHROMIUM:-/usr/bin/chromium}

skip() {
  echo "test-web: SKIPPED: $*" >&2
  exit 0
}
command -v emcc >/dev/null || skip "no emscripten (apt-get install emscripten)"
command -v node >/dev/null || skip "no node"
[[ -x $chromium ]] || skip "no chromium at $chromium (apt-get install chromium)"
if [[ ! -d web/test/node_modules/puppeteer-core ]]; then
  command -v npm >/dev/null || skip "no npm to install puppeteer-core"
  timeout 180 npm ci --prefix web/test --no-audit --no-fund --loglevel=error --fetch-retries=1 >&2 ||
    skip "puppeteer-core could not be installed from the npm registry"
fi

start=$(date +%s)
build_log=$(mktemp)
trap 'rm -f "$build_log"' EXIT
if ! tools/build-web.sh "$web_dir" >"$build_log" 2>&1; then
  echo "test-web: the page did not build:" >&2
  tail -n 40 "$build_log" >&2
  exit 1
fi
echo "test-web: page built in $(( $(date +%s) - start )) s" >&2
# What a visitor of the player page downloads, gzipped as a server would send it.
player_files=(zorvan-play.wasm zorvan-play.js player.html player_page.js player_worker.js player_render.js
              audio_worklet.js)
player_bytes=0
for file in "${player_files[@]}"; do
  player_bytes=$((player_bytes + $(gzip -9c "$web_dir/page/$file" | wc -c)))
done
echo "test-web: the player page is $((player_bytes / 1024)) KB gzipped (at most 350 KB)" >&2
if ((player_bytes > 350 * 1024)); then
  echo "test-web: FAIL: the player page's WebAssembly and scripts pass 350 KB gzipped" >&2
  exit 1
fi
status=0
CHROMIUM=$chromium node web/test/browser_test.mjs --page "$web_dir/page" \
  --zorvan "$native_dir/apps/zorvan" --blob "$web_dir/run/64_blob.raw" || status=1
CHROMIUM=$chromium node web/test/player_test.mjs --page "$web_dir/page" \
  --zorvan-play "$native_dir/apps/zorvan-play" --corpus "${ZORVAN_CORPUS_DIR:-../shared/corpus}" || status=1
exit $status
