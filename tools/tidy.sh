#!/usr/bin/env bash
# clang-tidy (.clang-tidy) with warnings as errors over the sources of a configured build folder:
# src/, apps/, web/ and tools/ (the tests are not checked), less those of tools/tidy-pending.
#   tools/tidy.sh BUILD_DIR [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:?usage: tools/tidy.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}
if ! command -v run-clang-tidy >/dev/null; then
  echo "tidy: needs clang-tidy (apt-get install clang-tidy)" >&2
  exit 1
fi
[[ -f $build_dir/compile_commands.json ]] || { echo "tidy: no compile_commands.json in $build_dir" >&2; exit 1; }
mapfile -t pending < <(grep -v '^#' tools/tidy-pending | grep -v '^$')
mapfile -t files < <(jq -r '.[].file' "$build_dir/compile_commands.json" | sort -u |
  grep -E "^$PWD/(src|apps|web|tools)/" | grep -vFf <(printf "$PWD/%s\n" "${pending[@]}"))
echo "tidy: ${#files[@]} sources, $jobs at a time" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy -quiet -j "$jobs" -p "$build_dir" "${files[@]}" >"$log" 2>&1; then
  grep -E 'error:|warning:' -A3 "$log" | head -n 200 >&2
  echo "tidy: clang-tidy found the faults above" >&2
  exit 1
fi
echo "tidy: ${#files[@]} sources clean" >&2
