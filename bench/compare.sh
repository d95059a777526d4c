#!/usr/bin/env bash
# Renders the same modules with zorvan-play, xmp (linear interpolation) and openmpt123, each pinned
# to one core, the players' runs interleaved, and prints per file the smallest CPU time (user +
# system) of each player, zorvan-play's time as a share of each peer's, and each one's peak RSS.
#
#   bench/compare.sh [-b ZORVAN_PLAY] [-r REPETITIONS] [-s SECONDS] [-c CORE] [MODULE...]
#
# Without modules it takes a 4-channel MOD, a 16-channel S3M and a 14-channel XM of the shared
# corpus (and a 32-channel module when the corpus has one), and the built wide songs of 24 and 32
# channels where the player's build folder has bench/make_wide_xm. Every player writes 16-bit
# stereo at 44100 Hz to /dev/null, looping the song until SECONDS (default 600) of audio are out.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
player=$here/../build/apps/zorvan-play
repetitions=5
seconds=600
core=0
corpus=${ZORVAN_CORPUS_DIR:-$here/../../shared/corpus}
while getopts "b:r:s:c:" option; do
  case $option in
    b) player=$OPTARG ;;
    r) repetitions=$OPTARG ;;
    s) seconds=$OPTARG ;;
    c) core=$OPTARG ;;
    *) sed -n '2,11p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

for tool in taskset /usr/bin/time python3 xmp openmpt123; do
  if ! command -v "$tool" >/dev/null; then
    echo "compare.sh needs $tool (apt-get install util-linux time python3 xmp openmpt123)" >&2
    exit 1
  fi
done
[[ -x $player ]] || { echo "no zorvan-play at $player (-b PATH)" >&2; exit 1; }

modules=("$@")
if ((${#modules[@]} == 0)); then
  modules=("$corpus/debian/circuslinux-data/finally.mod" "$corpus/debian/bb/bb.s3m"
           "$corpus/debian/heroes-sound-tracks/endscroll.xm")
  # A 32-channel module, if the corpus's inventory lists one.
  if [[ -f $corpus/inventory.tsv ]]; then
    wide=$(awk -F'\t' '$4 == 32 { print $1; exit }' "$corpus/inventory.tsv")
    [[ -n $wide ]] && modules+=("$corpus/$wide")
  fi
  # The built wide songs at 24 and 32 channels, where the player's build has their maker.
  maker=$(dirname "$(realpath "$player")")/../bench/make_wide_xm
  if [[ -x $maker ]]; then
    songs=$(mktemp -d)
    trap 'rm -rf "$songs"' EXIT
    for channels in 24 32; do
      "$maker" "$songs/wide$channels.xm" "$channels" && modules+=("$songs/wide$channels.xm")
    done
  fi
fi

names=(zorvan xmp openmpt)
command_of() {  # player module: sets `argv` to the command that renders the module
  case $1 in
    zorvan) argv=("$player" --seconds "$seconds" --loops 0 -o - "$2") ;;
    xmp) argv=(xmp -q -i linear -f 44100 -l -t "$seconds" -o - "$2") ;;
    openmpt) argv=(openmpt123 -q --batch --stdout --samplerate 44100 --no-float --repeat -1
                   --end-time "$seconds" "$2") ;;
  esac
}

measure() {  # player module: prints "cpu_seconds peak_kb" of one pinned run
  local argv peak
  command_of "$1" "$2"
  peak=$(mktemp)
  # The CPU time is the kernel's own account of the run, to the microsecond (GNU time prints
  # hundredths); GNU time reports the player's own peak RSS.
  python3 - "$core" "$peak" "${argv[@]}" <<'PY'
import os, subprocess, sys
core, peak, argv = sys.argv[1], sys.argv[2], sys.argv[3:]
child = subprocess.Popen(["taskset", "-c", core, "/usr/bin/time", "-o", peak, "-f", "%M"] + argv,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, _, usage = os.wait4(child.pid, 0)  # this run's own account, nothing else's
print(f"{usage.ru_utime + usage.ru_stime:.4f} {open(peak).read().split()[-1]}")
PY
  rm -f "$peak"
}

printf "%-24s %9s %9s %9s %9s %9s %8s %8s %8s\n" module zorvan_s xmp_s openmpt_s "z/xmp" "z/mpt" \
       z_rss_kb x_rss_kb m_rss_kb
for module in "${modules[@]}"; do
  [[ -f $module ]] || { echo "no such module: $module" >&2; continue; }
  declare -A best=() peak=()
  for ((rep = 0; rep < repetitions; ++rep)); do
    for name in "${names[@]}"; do
      read -r cpu kb < <(measure "$name" "$module")
      if [[ -z ${best[$name]:-} ]] || awk -v a="$cpu" -v b="${best[$name]}" 'BEGIN { exit !(a < b) }'; then
        best[$name]=$cpu
      fi
      ((kb > ${peak[$name]:-0})) && peak[$name]=$kb
    done
  done
  awk -v m="$(basename "$module")" -v z="${best[zorvan]}" -v x="${best[xmp]}" -v o="${best[openmpt]}" \
      -v zr="${peak[zorvan]}" -v xr="${peak[xmp]}" -v orss="${peak[openmpt]}" \
      'BEGIN { printf "%-24s %9.4f %9.4f %9.4f %9.3f %9.3f %8d %8d %8d\n", m, z, x, o, z / x, z / o, zr, xr, orss }'
  unset best peak
done
