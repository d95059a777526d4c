#!/usr/bin/env bash
# zorvan-play -o: the WAV it writes and its exit codes.
#   zorvan_play_render.sh ZORVAN_PLAY CORPUS_DIR
set -uo pipefail
play=$1
corpus=$2
if [[ ! -d $corpus ]]; then
  echo "no module corpus at $corpus (set ZORVAN_CORPUS_DIR): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Two seconds of a MOD: RIFF/WAVE, PCM, 2 channels, 44100 Hz, 16 bits, 2 s of frames.
"$play" -o "$work/out.wav" --seconds 2 "$corpus/micromod/Strange.mod" 2>"$work/err"
status=$?
[[ $status == 0 ]] || fail "render exit $status: $(cat "$work/err")"
header=$(od -A n -t x1 -N 44 "$work/out.wav" | tr -d ' \n')
[[ ${header:0:8} == 52494646 && ${header:16:16} == 57415645666d7420 ]] || fail "not a RIFF WAVE file"
[[ ${header:40:4} == 0100 ]] || fail "format tag ${header:40:4}, not PCM"
[[ ${header:44:4} == 0200 ]] || fail "channels ${header:44:4}"
[[ ${header:48:8} == 44ac0000 ]] || fail "rate ${header:48:8}"
[[ ${header:68:4} == 1000 ]] || fail "bits ${header:68:4}"
bytes=$(stat -c %s "$work/out.wav")
frames=$(((bytes - 44) / 4))
((frames >= 2 * 44100 - 1000 && frames <= 2 * 44100 + 1000)) || fail "$frames frames for 2 s"

# A lower volume scale reaches the card: the same song comes out far quieter.
peak() { od -A n -t d2 -j 44 -v "$1" | awk '{for (i = 1; i <= NF; i++) {v = $i < 0 ? -$i : $i; if (v > m) m = v}} END {print m + 0}'; }
"$play" -o "$work/quiet.wav" --seconds 2 --volume-scale 20 --pan-separation 0 --pc-timer \
  "$corpus/micromod/Strange.mod" 2>"$work/err" || fail "quiet render: $(cat "$work/err")"
loud=$(peak "$work/out.wav")
quiet=$(peak "$work/quiet.wav")
((quiet > 0 && quiet * 8 < loud)) || fail "peak $quiet at volume scale 20 against $loud"

# A loud 4-channel MOD clips the card's 16 bits on a few samples in a hundred; the default gain
# plays it clean and still loud, --card-clip keeps the card's own output and --gain sets the
# level.
clips() { od -A n -t d2 -j 44 -v "$1" | awk '{for (i = 1; i <= NF; i++) c += ($i == 32767 || $i == -32768)} END {print c + 0}'; }
loud=$corpus/debian/jumpnbump-levels/smb1_scores.mod
"$play" -o "$work/gained.wav" --seconds 5 "$loud" 2>/dev/null || fail "default gain render"
"$play" -o "$work/card.wav" --seconds 5 --card-clip "$loud" 2>/dev/null || fail "--card-clip render"
"$play" -o "$work/half.wav" --seconds 5 --gain -12 "$loud" 2>/dev/null || fail "--gain render"
samples=$(( ($(stat -c %s "$work/card.wav") - 44) / 2 ))
(($(clips "$work/card.wav") * 100 > samples)) || fail "--card-clip clipped only $(clips "$work/card.wav") of $samples"
(($(clips "$work/gained.wav") == 0)) || fail "the default gain clipped $(clips "$work/gained.wav") samples"
gained=$(peak "$work/gained.wav")
half=$(peak "$work/half.wav")
((gained > 16000)) || fail "the default gain peaks at only $gained"
((half * 200 > gained * 97 && half * 200 < gained * 103)) || fail "peak $half at -12 dB against $gained at -6 dB"

# A module that does not load: 1, with the file's name and the reason.
"$play" -o "$work/missing.wav" "$work/missing.mod" 2>"$work/err"
status=$?
[[ $status == 1 ]] || fail "missing file exit $status"
grep -qx "zorvan-play: $work/missing.mod: file not found" "$work/err" || fail "missing file said: $(cat "$work/err")"
head -c 2048 /dev/zero >"$work/zeros.mod"
"$play" -o "$work/zeros.wav" "$work/zeros.mod" 2>"$work/err"
status=$?
[[ $status == 1 ]] || fail "unknown format exit $status"
grep -qx "zorvan-play: $work/zeros.mod: unknown module format" "$work/err" || fail "zeros said: $(cat "$work/err")"

# A directory is not a module, and says so.
"$play" -o "$work/dir.wav" "$work" 2>"$work/err"
status=$?
[[ $status == 1 ]] && grep -qx "zorvan-play: $work: is a directory, not a module" "$work/err" ||
  fail "directory: exit $status, said: $(cat "$work/err")"

mod=$corpus/micromod/Strange.mod
# One pass by default: the file is as long as --info's duration, and the end fades to silence.
duration=$("$play" --info "$mod" | awk -F': ' '$1 == "duration" { print $2 }')
"$play" -o "$work/pass.wav" "$mod" 2>/dev/null || fail "one-pass render"
frames=$((($(stat -c %s "$work/pass.wav") - 44) / 4))
expected=$(awk -v d="$duration" 'BEGIN { printf "%d", d * 44100 }')
((frames >= expected - 441 && frames <= expected + 441)) || fail "one pass: $frames frames for $duration s"
last=$(tail -c 8 "$work/pass.wav" | od -A n -t d2 | awk '{for (i = 1; i <= NF; i++) {v = $i < 0 ? -$i : $i; if (v > m) m = v}} END {print m + 0}')
((last < 64)) || fail "the pass ends at level $last, not faded"
# --loops 2 adds what comes back after the loop point; --seconds caps it.
"$play" -o "$work/capped.wav" --loops 2 --seconds 1.5 "$mod" 2>/dev/null || fail "capped render"
frames=$((($(stat -c %s "$work/capped.wav") - 44) / 4))
((frames >= 66150 - 441 && frames <= 66150 + 441)) || fail "--seconds 1.5: $frames frames"

# Raw samples on stdout are the WAV's data, byte for byte.
"$play" -o - --seconds 1 "$mod" 2>/dev/null >"$work/out.raw" || fail "raw to stdout"
"$play" -o "$work/one.wav" --seconds 1 "$mod" 2>/dev/null
cmp -s "$work/out.raw" <(tail -c +45 "$work/one.wav") || fail "stdout raw differs from the WAV's data"
"$play" -o "$work/one.raw" --seconds 1 "$mod" 2>/dev/null
cmp -s "$work/out.raw" "$work/one.raw" || fail ".raw differs from stdout"

# An extension we do not write is refused, naming those we do; nothing is created.
"$play" -o "$work/song.mp3" --seconds 1 "$mod" 2>"$work/err"
status=$?
[[ $status == 2 ]] && grep -q "\.wav, \.flac or \.raw" "$work/err" && [[ ! -e $work/song.mp3 ]] ||
  fail "mp3: exit $status, said: $(cat "$work/err")"

# The module itself, also through a hard link or a symlink, is never overwritten; a failed render
# leaves an existing file as it was.
cp "$mod" "$work/self.mod"
ln "$work/self.mod" "$work/hard.wav"
ln -s "$work/self.mod" "$work/soft.wav"
"$play" -o "$work/self.mod" --seconds 1 "$work/self.mod" 2>/dev/null && fail "-o the module itself was taken"
cmp -s "$mod" "$work/self.mod" || fail "-o the module itself changed it"
for target in hard.wav soft.wav; do
  "$play" -o "$work/$target" --seconds 1 "$work/self.mod" 2>"$work/err"
  status=$?
  [[ $status == 1 ]] && cmp -s "$mod" "$work/self.mod" || fail "-o $target: exit $status, module changed or kept"
  grep -q "is the module being played" "$work/err" || fail "-o $target said: $(cat "$work/err")"
done
echo keep >"$work/keep.wav"
"$play" -o "$work/keep.wav" "$work/missing.mod" 2>/dev/null
[[ $(cat "$work/keep.wav") == keep ]] || fail "a failed render touched the existing file"
ls -A "$work" | grep -q '^\.' && fail "temporary files left: $(ls -A "$work" | grep '^\.')"

# Ctrl-C and SIGTERM stop a render at once with a valid file holding what was rendered. The render
# is five and a half hours of the song (still a plain WAV), far more than any machine renders in
# the moment the test takes; the signal goes once the render is under way (its first progress line
# and samples in its temporary file), however fast or loaded the machine is.
under_way() {
  local temporary
  grep -q "^order " "$1" 2>/dev/null || return 1
  for temporary in "$work"/.stopped.wav.*; do
    [[ -f $temporary ]] && (($(stat -c %s "$temporary") > 44)) && return 0
  done
  return 1
}
for case in INT:130 TERM:143; do
  signal=${case%%:*}
  "$play" -o "$work/stopped.wav" --loops 0 --seconds 20000 "$mod" 2>"$work/progress" &
  pid=$!
  for ((tries = 0; tries < 6000; tries++)); do  # a minute at most
    under_way "$work/progress" && break
    sleep 0.01
  done
  kill -0 "$pid" 2>/dev/null || fail "SIG$signal: the render ended before the signal"
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  [[ $status == "${case##*:}" ]] || fail "SIG$signal: exit $status"
  size=$(stat -c %s "$work/stopped.wav")
  riff=$(od -A n -t u4 -j 4 -N 4 "$work/stopped.wav" | tr -d ' ')
  data=$(od -A n -t u4 -j 40 -N 4 "$work/stopped.wav" | tr -d ' ')
  ((riff == size - 8 && data == size - 44 && data > 0)) || fail "SIG$signal: header $riff/$data for $size bytes"
done

# A batch: every file rendered as on its own, one failure named in the summary, exit 1.
mkdir "$work/batch"
"$play" --output-dir "$work/batch" --jobs 2 --seconds 1 "$mod" "$corpus/debian/heroes-sound-tracks/intro.xm" \
  "$work/missing.mod" 2>"$work/err"
status=$?
[[ $status == 1 ]] || fail "batch with a missing file: exit $status"
grep -q "failed: $work/missing.mod: file not found" "$work/err" || fail "batch summary: $(cat "$work/err")"
cmp -s "$work/batch/Strange.wav" "$work/one.wav" || fail "batch render differs from a single one"
"$play" -o "$work/intro.wav" --seconds 1 "$corpus/debian/heroes-sound-tracks/intro.xm" 2>/dev/null
cmp -s "$work/batch/intro.wav" "$work/intro.wav" || fail "batch render of the XM differs"

# Cut inside its sample data, a module renders with one line telling what it lacks; cut inside
# its patterns it is refused.
strange=$corpus/micromod/Strange.mod
head -c $(($(stat -c %s "$strange") - 20000)) "$strange" >"$work/cut.mod"
"$play" -o "$work/cut.wav" --seconds 1 "$work/cut.mod" 2>"$work/err"
status=$?
[[ $status == 0 ]] && grep -q "cut.mod: the file is cut short: 20000 bytes of sample data are missing" "$work/err" ||
  fail "cut.mod: exit $status, said $(cat "$work/err")"
head -c 1200 "$strange" >"$work/short.mod"
"$play" -o "$work/short.wav" "$work/short.mod" 2>"$work/err"
status=$?
[[ $status == 1 ]] && grep -q "corrupted module" "$work/err" || fail "short.mod: exit $status, said $(cat "$work/err")"

"$play" --version | grep -qx "zorvan-play [0-9.]*" || fail "--version"

# A bad command line: 2.
"$play" --bogus >/dev/null 2>&1
status=$?
[[ $status == 2 ]] || fail "bad option exit $status"
"$play" --volume-scale 300 -o "$work/x.wav" "$corpus/micromod/Strange.mod" >/dev/null 2>&1
status=$?
[[ $status == 2 ]] || fail "volume scale 300 exit $status"
"$play" -o "$work/x.wav" >/dev/null 2>&1
status=$?
[[ $status == 2 ]] || fail "no file exit $status"
for bad in "--seconds nan" "--seconds inf" "--seconds=-inf" "--tone nan" "--gain nan" "--gain inf" \
           "--gain=-inf" "--rate nan" "--volume-scale inf"; do
  # shellcheck disable=SC2086  # the case is split into its words on purpose
  "$play" $bad -o "$work/x.wav" "$corpus/micromod/Strange.mod" >/dev/null 2>"$work/err"
  status=$?
  [[ $status == 2 && -s $work/err ]] || fail "$bad: exit $status, said $(cat "$work/err")"
done

((failures == 0)) && echo "zorvan-play -o: ok"
exit $((failures > 0))
