#!/usr/bin/env bash
# Builds a module fuzz target with clang, AddressSanitizer and UndefinedBehaviorSanitizer and runs
# it for the given number of seconds, seeded with the shared module corpus.
#   tools/fuzz.sh [load|play|mod|mod15|stm|mtm|669|ptm] SECONDS [extra libFuzzer options...]
# load (the default) feeds the bytes to the loader; play also plays what loads for two seconds of
# virtual time; a format name feeds one loader, the bytes shaped into that format first. Findings
# land in build-fuzz/findings/ (load), build-fuzz/findings-play/ (play) or
# build-fuzz/findings-FORMAT/; each one becomes a regression test under tests/player/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=load
if [[ $# -gt 0 && $1 =~ ^(load|play|mod|mod15|stm|mtm|669|ptm)$ ]]; then
  target=$1
  shift
fi
seconds=${1:?usage: tools/fuzz.sh [load|play|FORMAT] SECONDS}
shift
if ! command -v clang++ >/dev/null; then
  echo "fuzzing needs clang++: apt-get install clang" >&2
  exit 1
fi
if [[ $target == load ]]; then
  binary=fuzz_load_module findings=build-fuzz/findings corpus=build-fuzz/corpus timeout=20
elif [[ $target != play ]]; then
  binary=fuzz_load_$target findings=build-fuzz/findings-$target corpus=build-fuzz/corpus-$target timeout=20
else
  # A playing song that stops the machine's time, or spins inside one interrupt, shows as a hang.
  binary=fuzz_play_module findings=build-fuzz/findings-play corpus=build-fuzz/corpus-play timeout=10
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DZORVAN_FUZZ=ON -DZORVAN_TESTS=OFF >/dev/null
cmake --build build-fuzz --target "$binary"
mkdir -p "$corpus" "$findings"
# Seeds are the corpus modules cut to the first 64 KB: headers, patterns and the first samples,
# small enough for thousands of loads a second.
while IFS= read -r -d '' module; do
  head -c 65536 "$module" >"$corpus/$(basename "$module")"
done < <(find "${ZORVAN_CORPUS_DIR:-../shared/corpus}" -type f \( -iname '*.mod' -o -iname '*.s3m' -o -iname '*.xm' \) -print0)
cp -n tests/player/fuzz_regressions/* "$corpus"/ 2>/dev/null || true
exec "build-fuzz/fuzz/$binary" -max_total_time="$seconds" -max_len=65536 -timeout="$timeout" \
     -rss_limit_mb=4096 -artifact_prefix="$findings/" "$@" "$corpus"
