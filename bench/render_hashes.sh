#!/usr/bin/env bash
# Prints the sha256 of zorvan-play's render of every module under a folder: the first SECONDS
# (default 60) at 44100 Hz and at the card's own rate, one line per render, sorted, so the lists
# of two builds can be compared with diff to show that a change leaves every render as it was.
#
#   bench/render_hashes.sh [-b ZORVAN_PLAY] [-s SECONDS] [-j JOBS] [-r RULES] [-R RATES] [FOLDER]
#
# FOLDER defaults to the shared corpus (ZORVAN_CORPUS_DIR or ../shared/corpus); RULES is the rule
# set the renders play by (tracker, the default, or intro); RATES the file rates to render at, in
# one argument (default "44100 0", 0 the card's own; "44100 0 48000" takes libsoxr's path too).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
player=$here/../build/apps/zorvan-play
seconds=60
jobs=$(nproc)
rules=tracker
rates="44100 0"
while getopts "b:s:j:r:R:" option; do
  case $option in
    b) player=$OPTARG ;;
    s) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    r) rules=$OPTARG ;;
    R) rates=$OPTARG ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
folder=${1:-${ZORVAN_CORPUS_DIR:-$here/../../shared/corpus}}
[[ -x $player ]] || { echo "no zorvan-play at $player (-b PATH)" >&2; exit 1; }
[[ -d $folder ]] || { echo "no folder $folder" >&2; exit 1; }
player=$(realpath "$player")

cd "$folder"
find . -type f \( -iname '*.mod' -o -iname '*.s3m' -o -iname '*.xm' -o -iname '*.it' \) -print0 | sort -z |
  xargs -0 -P "$jobs" -I{} sh -c '
    for rate in $5; do
      sum=$("$1" --rules "$4" --seconds "$2" --rate $rate -o - "$3" 2>/dev/null | sha256sum | cut -d" " -f1)
      printf "%s %5s %s\n" "$sum" "$rate" "${3#./}"
    done' sh "$player" "$seconds" {} "$rules" "$rates" |
  sort -k3 -k2
