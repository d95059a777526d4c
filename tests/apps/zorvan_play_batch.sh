#!/usr/bin/env bash
# zorvan-play --output-dir with many renders at once: every file comes out byte for byte as a
# render of its own gives it. Built with ThreadSanitizer, this is the batch's race check.
#   zorvan_play_batch.sh ZORVAN_PLAY MODULE...
set -uo pipefail
play=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/batch" "$work/one"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Each module three times under different names: more renders than jobs, several of one song.
for module in "$@"; do
  for copy in 1 2 3; do
    cp "$module" "$work/in/$copy-$(basename "$module")"
  done
done
"$play" --output-dir "$work/batch" --jobs 6 --seconds 2 "$work"/in/* 2>"$work/err" ||
  fail "the batch exited $?: $(tail -5 "$work/err")"
for module in "$work"/in/*; do
  name=$(basename "${module%.*}").wav
  "$play" -o "$work/one/$name" --seconds 2 "$module" 2>/dev/null || fail "$module alone exited $?"
  cmp -s "$work/one/$name" "$work/batch/$name" || fail "$name differs between the batch and a render of its own"
done
((failures == 0)) || exit 1
echo "$(find "$work/batch" -type f | wc -l) batch renders match their own"
