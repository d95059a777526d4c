#!/usr/bin/env bash
# Renders every effect test module (MOD, S3M, XM, IT) with zorvan-play (both rule sets) and with
# the independent players xmp and openmpt123 where they are installed, and prints which agree on
# both sides by the effect tests' measure (bench/agreement), one line per file and player, then
# the counts.
#
#   bench/fxtests_peers.sh [-b BUILD_DIR] [FXTESTS_DIR]
#
# FXTESTS_DIR defaults to ZORVAN_FXTESTS_DIR or ../shared/fxtests.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
while getopts "b:" option; do
  case $option in
    b) build=$OPTARG ;;
    *) sed -n '2,8p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
folder=${1:-${ZORVAN_FXTESTS_DIR:-$here/../../shared/fxtests}}
play=$build/apps/zorvan-play
measure=$build/bench/channel_agreement
[[ -x $play && -x $measure ]] || { echo "build zorvan-play and channel_agreement in $build first (-b DIR)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() {  # player file out.wav
  case $1 in
    tracker | intro) "$play" --rules "$1" --pan-separation 127 -o "$3" "$2" ;;
    xmp) xmp --quiet --nocmd -o "$3" -P 100 -p 100 "$2" ;;
    # Its default pans of a MOD sit inside the sides; 200 % puts them at the sides.
    openmpt123) openmpt123 --quiet --force --stereo "$([[ $2 == *.mod ]] && echo 200 || echo 100)" --render "$2" &&
      mv "$2.wav" "$3" ;;
  esac
}

players=(tracker intro)
command -v xmp >/dev/null && players+=(xmp)
command -v openmpt123 >/dev/null && players+=(openmpt123)
for format in mod s3m xm it; do
  [[ -d $folder/$format ]] || continue
  for file in "$folder/$format"/*.*; do
    [[ $(basename "$file") == 00_* ]] && continue
    cp "$file" "$work/"
    copy=$work/$(basename "$file")
    for player in "${players[@]}"; do
      out=$work/$player.wav
      if render "$player" "$copy" "$out" >/dev/null 2>&1 && [[ -s $out ]]; then
        verdict=$("$measure" "$out" | cut -d' ' -f1)
      else
        verdict=unplayed
      fi
      printf "%-4s %-40s %-11s %s\n" "$format" "$(basename "$file")" "$player" "$verdict"
      rm -f "$out"
    done
    rm -f "$copy"
  done
done | tee "$work/lines"
echo
for format in mod s3m xm it; do
  for player in "${players[@]}"; do
    agree=$(awk -v f=$format -v p=$player '$1 == f && $3 == p && $4 == "agrees"' "$work/lines" | wc -l)
    total=$(awk -v f=$format -v p=$player '$1 == f && $3 == p' "$work/lines" | wc -l)
    printf "%-4s %-11s %3d of %d agree\n" "$format" "$player" "$agree" "$total"
  done
done
