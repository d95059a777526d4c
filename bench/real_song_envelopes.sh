#!/usr/bin/env bash
# Renders every MOD, S3M, XM and IT under a folder once through with zorvan-play (by the rule set
# given) and with openmpt123, and compares their loudness envelopes in 5-second pieces
# (bench/agreement): one line a song with its pieces' median and worst correlation, then the
# median and the worst piece over all songs.
#
#   bench/real_song_envelopes.sh [-b BUILD_DIR] [-r tracker|intro] [-j JOBS] [FOLDER]
#
# FOLDER defaults to ZORVAN_CORPUS_DIR or ../shared/corpus; openmpt123 is needed
# (apt-get install openmpt123).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
rules=tracker
jobs=4
while getopts "b:r:j:" option; do
  case $option in
    b) build=$OPTARG ;;
    r) rules=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,10p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
folder=${1:-${ZORVAN_CORPUS_DIR:-$here/../../shared/corpus}}
play=$(realpath "$build/apps/zorvan-play")
measure=$(realpath "$build/bench/envelope_agreement")
[[ -x $play && -x $measure ]] || { echo "build zorvan-play and envelope_agreement in $build first (-b DIR)" >&2; exit 1; }
command -v openmpt123 >/dev/null || { echo "needs openmpt123 (apt-get install openmpt123)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One song: "median worst pieces name", and its pieces' correlations in WORK/N.pieces.
compare() {  # index file
  local dir=$work/$1
  mkdir -p "$dir"
  cp "$2" "$dir/song.${2##*.}"
  "$play" --rules "$rules" -o "$dir/z.wav" "$dir/song.${2##*.}" >/dev/null 2>&1 || return 0
  openmpt123 --quiet --force --render "$dir/song.${2##*.}" >/dev/null 2>&1 || return 0
  "$measure" "$dir/z.wav" "$dir/song.${2##*.}.wav" | awk '{ print $2 }' | sort -g >"$work/$1.pieces"
  rm -rf "$dir"
  awk -v name="${2#"$folder"/}" '{ v[NR] = $1 } END {
    if (NR) printf "%.3f %.3f %3d %s\n", v[int((NR + 1) / 2)], v[1], NR, name }' "$work/$1.pieces"
}
export -f compare
export work play measure rules folder

find "$folder" -type f \( -iname '*.mod' -o -iname '*.s3m' -o -iname '*.xm' -o -iname '*.it' \) | sort | awk '{ print NR, $0 }' |
  xargs -P "$jobs" -L 1 bash -c 'compare "$0" "$1"' | sort -k4 | tee "$work/songs"
cat "$work"/*.pieces | sort -g | awk -v rules="$rules" '{ v[NR] = $1 } END {
  printf "\n%s rules: %d pieces, median %.3f, worst %.3f\n", rules, NR, v[int((NR + 1) / 2)], v[1] }'
