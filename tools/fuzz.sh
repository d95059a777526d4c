#!/usr/bin/env bash
# Builds the module-loader fuzz target with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs it for the given number of seconds, seeded with the shared module corpus.
#   tools/fuzz.sh SECONDS [extra libFuzzer options...]
# Findings land in build-fuzz/findings/; each one becomes a regression test under
# tests/player/fuzz_regressions/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz.sh SECONDS}
shift
if ! command -v clang++ >/dev/null; then
  echo "fuzzing needs clang++: apt-get install clang" >&2
  exit 1
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DZORVAN_FUZZ=ON -DZORVAN_TESTS=OFF >/dev/null
cmake --build build-fuzz --target fuzz_load_module
corpus=build-fuzz/corpus
mkdir -p "$corpus" build-fuzz/findings
# Seeds are the corpus modules cut to the first 64 KB: headers, patterns and the first samples,
# small enough for thousands of loads a second.
while IFS= read -r -d '' module; do
  head -c 65536 "$module" >"$corpus/$(basename "$module")"
done < <(find "${ZORVAN_CORPUS_DIR:-../shared/corpus}" -type f \( -iname '*.mod' -o -iname '*.s3m' -o -iname '*.xm' \) -print0)
cp -n tests/player/fuzz_regressions/* "$corpus"/ 2>/dev/null || true
exec build-fuzz/fuzz/fuzz_load_module -max_total_time="$seconds" -max_len=65536 -timeout=20 \
     -rss_limit_mb=4096 -artifact_prefix=build-fuzz/findings/ "$@" "$corpus"
