#!/usr/bin/env bash
# The intro's costly outputs, measured the way a user meets them.
#
#   bench/intro_outputs.sh video  [-b ZORVAN] [-c CORE] [-r RUNS]
#       the whole show encoded as .mkv and as .mp4 on one core (taskset): CPU seconds as a share
#       of the show's length and peak RSS, the smallest of RUNS runs (default 3) each
#   bench/intro_outputs.sh window [-b ZORVAN] [-d DISPLAY] [-r RUNS]
#       the show in a window on DISPLAY (an Xvfb of its own when none is given) with SDL's disk
#       driver as the sound device (it plays at the device's own pace into /dev/null): the share
#       of a core in the text scenes (6-20 s), the plasma (30-48 s) and on the ending screen
#       (92-102 s), and the dropouts --verbose counts; every run's figures, as the host is shared
#
# Load the host meanwhile (e.g. `stress-ng --cpu "$(nproc)"`) to see the window hold its sound.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zorvan=$here/../build/apps/zorvan
mode=${1:-}
shift || true
core=0
runs=3
display=
while getopts "b:c:d:r:" option; do
  case $option in
    b) zorvan=$OPTARG ;;
    c) core=$OPTARG ;;
    d) display=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) sed -n '2,14p' "$0" >&2; exit 2 ;;
  esac
done
[[ -x $zorvan ]] || { echo "no zorvan at $zorvan (-b PATH)" >&2; exit 1; }
zorvan=$(realpath "$zorvan")
blob=$(dirname "$zorvan")/../run/64_blob.raw
[[ -f $blob ]] || { echo "no 64_blob.raw at $blob (build the project first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$blob" "$work/"
cd "$work"

video() {
  for container in mkv mp4; do
    best=
    for ((run = 0; run < runs; ++run)); do
      /usr/bin/time -f "%U %S %M" -o time.txt taskset -c "$core" "$zorvan" --video "show.$container" \
        2>progress.txt >/dev/null
      read -r user system rss <time.txt
      line=$(awk -v u="$user" -v s="$system" -v m="$rss" 'BEGIN { printf "%.1f %d", u + s, m }')
      if [[ -z $best ]] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
        best=$line
      fi
    done
    seconds=$(grep -o '[0-9.]* s of' progress.txt | tail -1 | cut -d' ' -f1)
    read -r cpu rss <<<"$best"
    awk -v c="$container" -v cpu="$cpu" -v len="$seconds" -v rss="$rss" \
      'BEGIN { printf ".%s: %.1f s of CPU for %.1f s of show (%.2f of its length), peak RSS %.0f MB\n", c, cpu, len, cpu / len, rss / 1024 }'
  done
}

window() {
  if [[ -z $display ]]; then
    command -v Xvfb >/dev/null || { echo "window: needs Xvfb (apt-get install xvfb)" >&2; exit 1; }
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
    sleep 1
  fi
  ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
  for ((run = 0; run < runs; ++run)); do
    DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$zorvan" --keys y@0.5 --verbose \
      >/dev/null 2>log.txt &
    pid=$!
    start=$SECONDS
    marks=()
    for at in 6 20 30 48 92 102; do
      while ((SECONDS - start < at)); do sleep 0.1; done
      marks+=("$(ticks "$pid")")
    done
    kill -TERM "$pid"
    wait "$pid" || true
    echo "run $((run + 1)): text $(((marks[1] - marks[0]) / 14)) %, plasma $(((marks[3] - marks[2]) / 18)) %," \
      "ending $(((marks[5] - marks[4]) / 10)) % of a core; $(grep -ho '[0-9]* underruns.*silence)' log.txt)"
  done
}

case $mode in
  video) video ;;
  window) window ;;
  *) sed -n '2,14p' "$0" >&2; exit 2 ;;
esac
