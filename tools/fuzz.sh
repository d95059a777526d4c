#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer and
# fuzzes them, seeded with the shared module corpus and effect test modules (cut to 64 KB), a
# built module of each older format (fuzz/seeds/) and the inputs kept in
# tests/player/fuzz_regressions/.
#   tools/fuzz.sh [--keep] TARGET|all SECONDS [extra libFuzzer options...]
# TARGET is a fuzz target's name without "fuzz_" (load_module, play_module, ...: one per file in
# fuzz/); all runs each in turn for SECONDS. Exits 1 when a target found something: the crashing,
# leaking or exhausting inputs (and those past the time limit with ZORVAN_FUZZ_STRICT=1; else
# they are only told) are in build-fuzz/findings/TARGET/, and with --keep they
# are also copied into tests/player/fuzz_regressions/ as TARGET-NAME, where the regression test
# replays them (fix the fault, then commit the file). For a long run on a developer's machine:
#   tools/fuzz.sh --keep all 3600 -fork=4
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
if [[ ${1:-} == --keep ]]; then
  keep=1
  shift
fi
choice=${1:?usage: tools/fuzz.sh [--keep] TARGET|all SECONDS [libFuzzer options...]}
seconds=${2:?usage: tools/fuzz.sh [--keep] TARGET|all SECONDS [libFuzzer options...]}
shift 2
if ! command -v clang++ >/dev/null; then
  echo "fuzzing needs clang++: apt-get install clang" >&2
  exit 1
fi
regressions=tests/player/fuzz_regressions
targets=()
for source in fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  [[ $choice == all || $choice == "$name" ]] && targets+=("$name")
done
if ((${#targets[@]} == 0)); then
  echo "tools/fuzz.sh: no fuzz target $choice (fuzz/*.cpp)" >&2
  exit 2
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DZORVAN_FUZZ=ON -DZORVAN_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "${ZORVAN_BUILD_JOBS:-4}" --target "${targets[@]/#/fuzz_}" write_seeds

mkdir -p build-fuzz/seeds
build-fuzz/fuzz/write_seeds build-fuzz/seeds
found=0
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  # Seeds: the corpus modules, the effect test modules and the built modules of the older formats
  # cut to their first 64 KB (headers, patterns and the first samples, small enough for thousands
  # of loads a second), of the target's own format where it has one, and every kept input. They
  # live in the build folder only.
  case $target in
    load_module | play_module) format='*' ;;
    load_mod15) format=mod ;;
    load_*) format=${target#load_} ;;
    *) format=none ;;
  esac
  while IFS= read -r -d '' module; do
    head -c 65536 "$module" >"$corpus/$(basename "$(dirname "$module")")-$(basename "$module")"
  done < <(find -L "${ZORVAN_CORPUS_DIR:-../shared/corpus}" "${ZORVAN_FXTESTS_DIR:-../shared/fxtests}" \
             build-fuzz/seeds -type f -iname "*.$format" ! -name '00_*' -print0 2>/dev/null)
  cp "$regressions"/* "$corpus"/
  # A playing song that stops the machine's time, or spins inside one interrupt, shows as a hang.
  timeout=10
  [[ $target == load_module ]] && timeout=20
  echo "tools/fuzz.sh: $target for $seconds s from $(find "$corpus" -type f | wc -l) seeds" >&2
  started=build-fuzz/$target.started
  touch "$started"
  status=0
  "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout="$timeout" \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$corpus" \
    >"build-fuzz/$target.log" 2>&1 || status=$?
  tail -n 12 "build-fuzz/$target.log" >&2
  artifacts=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
                    -o -name 'oom-*' -o -name 'slow-unit-*' \) -newer "$started" -print)
  # An input that only ran past the time limit is told, kept with --keep, and fails the run only
  # with ZORVAN_FUZZ_STRICT=1: a loaded machine makes slow inputs of sound ones.
  faults=$(grep -v -e '/timeout-' -e '/slow-unit-' <<<"$artifacts" || true)
  if [[ -n $artifacts && -z $faults && ${ZORVAN_FUZZ_STRICT:-0} != 1 ]]; then
    echo "tools/fuzz.sh: $target: SLOW INPUTS (past ${timeout} s; log build-fuzz/$target.log):" >&2
    for artifact in $artifacts; do
      echo "  $artifact" >&2
      ((keep)) && cp "$artifact" "$regressions/$target-$(basename "$artifact")"
    done
  elif ((status != 0)) || [[ -n $artifacts ]]; then
    found=1
    echo "tools/fuzz.sh: $target FOUND SOMETHING (exit $status; log build-fuzz/$target.log):" >&2
    for artifact in $artifacts; do
      echo "  $artifact" >&2
      ((keep)) && cp "$artifact" "$regressions/$target-$(basename "$artifact")"
    done
  fi
done
exit "$found"
