#!/usr/bin/env bash
# Compares zorvan-play's one-pass `duration` with the lengths two other players give the same
# songs: openmpt123's `--info` duration of its first subsong and the length of xmp's render
# (44100 Hz, the song once).
# Prints one table row per module and, at the end, how many songs are within 2 % + 0.3 s of each
# peer (and of the nearer of the two) and the median difference.
#
#   bench/durations.sh [-b ZORVAN_PLAY] [MODULE...]
#
# Without modules it takes every MOD, S3M, XM and IT of the shared corpus.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
player=$here/../build/apps/zorvan-play
corpus=${ZORVAN_CORPUS_DIR:-$here/../../shared/corpus}
while getopts "b:" option; do
  case $option in
    b) player=$OPTARG ;;
    *) sed -n '2,8p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

for tool in python3 xmp openmpt123; do
  if ! command -v "$tool" >/dev/null; then
    echo "durations.sh needs $tool (apt-get install python3 xmp openmpt123)" >&2
    exit 1
  fi
done
[[ -x $player ]] || { echo "no zorvan-play at $player (-b PATH)" >&2; exit 1; }

modules=("$@")
if ((${#modules[@]} == 0)); then
  mapfile -t modules < <(find "$corpus" -type f \( -iname '*.mod' -o -iname '*.s3m' -o -iname '*.xm' -o -iname '*.it' \) | sort)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for module in "${modules[@]}"; do
  # A module one of the players does not take shows as nan.
  ours=$("$player" --info "$module" 2>/dev/null | awk -F': ' '$1 == "duration" { print $2 }' || true)
  # openmpt123 prints [hh:]mm:ss.mmm; without --subsong it adds up every part of the order list
  # that the song never reaches (its subsongs), where the others give the song from order 0.
  openmpt=$(openmpt123 --info --subsong 0 "$module" 2>/dev/null | awk '/^Duration/ { print $2 }' |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' || true)
  xmp -q --nocmd -d file -o "$work/x.raw" "$module" >/dev/null 2>&1 || true
  xmpSeconds=$(awk -v b="$(stat -c %s "$work/x.raw" 2>/dev/null || echo 0)" 'BEGIN { printf "%.3f", b / 4 / 44100 }')
  rm -f "$work/x.raw"
  printf '%s\t%s\t%s\t%s\n' "${module#"$corpus"/}" "${ours:-nan}" "${openmpt:-nan}" "$xmpSeconds"
done | python3 -c '
import math, statistics, sys

def near(ours, peer):
    return abs(ours - peer) <= 0.02 * peer + 0.3

rows = [line.rstrip("\n").split("\t") for line in sys.stdin]
print("| module | zorvan-play | openmpt123 | xmp | vs openmpt123 | vs xmp |")
print("|---|---|---|---|---|---|")
stats = {"openmpt123": [], "xmp": [], "nearer": []}
for name, ours, openmpt, xmp in rows:
    ours, openmpt, xmp = float(ours), float(openmpt), float(xmp)
    cells = []
    for label, peer in (("openmpt123", openmpt), ("xmp", xmp)):
        if math.isnan(ours) or math.isnan(peer) or peer <= 0:
            cells.append("—")
            continue
        stats[label].append(((ours - peer) / peer, near(ours, peer)))
        cells.append(f"{100 * (ours - peer) / peer:+.2f} %" + ("" if near(ours, peer) else " ✗"))
    if not math.isnan(ours) and openmpt > 0 and xmp > 0:
        best = min((openmpt, xmp), key=lambda p: abs(ours - p))
        stats["nearer"].append(((ours - best) / best, near(ours, best)))
    print(f"| {name} | {ours:.3f} | {openmpt:.3f} | {xmp:.3f} | {cells[0]} | {cells[1]} |")
print()
for label, values in stats.items():
    if not values:
        continue
    within = sum(ok for _, ok in values)
    median = statistics.median(abs(d) for d, _ in values)
    print(f"against {label}: {within} of {len(values)} within 2 % + 0.3 s ({100 * within / len(values):.0f} %), "
          f"median difference {100 * median:.2f} %")
'
