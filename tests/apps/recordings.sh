#!/usr/bin/env bash
# Recordings that are cut short: a full disk (a file-size limit, and a small tmpfs when run as
# root) and every signal that ends a run, during zorvan --audio and --video and zorvan-play -o.
# Each must leave no temporary file behind and either the file that was there, byte for byte, or
# a valid new one whose header matches its data; zorvan also deletes the song it wrote.
#   recordings.sh ZORVAN ZORVAN_PLAY BLOB_IMAGE
set -uo pipefail
zorvan=$1
play=$2
blob=$3
work=$(mktemp -d)
disk=$work/disk
cleanup() {
  mountpoint -q "$disk" 2>/dev/null && umount "$disk"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
cp "$blob" 64_blob.raw
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

u32() { od -A n -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
# A 16-bit stereo WAV as libsndfile writes it: a 44-byte header whose sizes match the file.
valid_wav() {
  local size
  size=$(stat -c %s "$1")
  [[ $(head -c 4 "$1") == RIFF && $(u32 "$1" 4) == $((size - 8)) && $(u32 "$1" 40) == $((size - 44)) ]] &&
    ((size > 44 + 4 * 44100))
}
# No hidden temporary file (.NAME.XXXXXX) and no song left in the folder.
no_leftovers() {  # WHAT FOLDER
  local left
  left=$(find "$2" -maxdepth 1 -name '.*.??????' -o -maxdepth 1 -name vultrine.xm)
  [[ -z $left ]] || fail "$1 left $left"
}
# A finished video: its container reads back to the end (when ffprobe is there to read it).
valid_video() {
  command -v ffprobe >/dev/null || return 0
  ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" >/dev/null 2>&1 &&
    [[ $(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$1") -gt 0 ]]
}

# --- A full disk: the old file stays as it was and the run ends at the first failed write. ---
printf 'an older recording that must survive\n' >old.wav
cp old.wav old.mkv
cp old.wav old.out.wav
for target in old.wav old.mkv; do
  option=--audio
  [[ $target == *.mkv ]] && option=--video
  (ulimit -f 2048 && exec "$zorvan" --headless --quiet "$option" "$target") 2>err
  code=$?
  [[ $code == 1 ]] || fail "$option at a file-size limit exited $code: $(cat err)"
  grep -q "File too large" err || fail "$option at a file-size limit said: $(cat err)"
  cmp -s old.out.wav "$target" || fail "$option at a file-size limit changed $target"
  if [[ $option == --video ]]; then
    done=$(grep -o 'video: *[0-9.]* s' err | tail -1 | grep -o '[0-9][0-9.]*' | head -1)
    awk -v s="${done:-70}" 'BEGIN { exit !(s < 30) }' || fail "--video went on to $done s after the disk was full"
  fi
  no_leftovers "$option at a file-size limit" .
done
(ulimit -f 2048 && exec "$play" --tone 440 --seconds 60 -o old.wav) 2>err
[[ $? == 1 ]] && grep -q "old.wav: cannot be written: File too large" err || fail "zorvan-play at a file-size limit: $(cat err)"
cmp -s old.out.wav old.wav || fail "zorvan-play at a file-size limit changed old.wav"
no_leftovers "zorvan-play at a file-size limit" .

# A real full disk where this may mount one.
if [[ $(id -u) == 0 ]] && mkdir -p "$disk" && mount -t tmpfs -o size=3m tmpfs "$disk" 2>/dev/null; then
  for run in "--audio show.wav" "--video show.mkv" "-o show.wav"; do
    target=$disk/${run#* }
    cp old.out.wav "$target"
    if [[ $run == -o* ]]; then
      "$play" --tone 440 --seconds 60 -o "$target" 2>err
    else
      "$zorvan" --headless --quiet "${run% *}" "$target" 2>err
    fi
    code=$?
    [[ $code == 1 ]] && grep -q "No space left on device" err || fail "$run on a full disk: exit $code: $(cat err)"
    cmp -s old.out.wav "$target" || fail "$run on a full disk changed the file"
    no_leftovers "$run on a full disk" "$disk"
    rm -f "$target"
  done
  umount "$disk"
else
  echo "not root or no tmpfs: the full-disk case runs as a file-size limit only"
fi

# --- Signals: each ends the run with 128 + its number and a valid file in place. ---
# Waits until the run's temporary file has grown past a second of sound, then signals it.
signal_when_writing() {  # PID SIGNAL
  local tries=0
  until [[ $(find . -maxdepth 1 -name '.*.??????' -size +200k | wc -l) -gt 0 ]] || ((tries++ > 600)); do
    sleep 0.05
  done
  kill "-$2" "$1"
}
for signal in INT TERM HUP QUIT PIPE USR1 USR2 ALRM; do
  number=$(kill -l "$signal")
  # A slow processor stretches the show over twenty minutes of virtual time.
  "$zorvan" --headless --quiet --speed 0.05 --audio new.wav 2>err &
  signal_when_writing $! "$signal"
  wait $!
  code=$?
  [[ $code == $((128 + number)) ]] || fail "--audio and SIG$signal: exit $code: $(cat err)"
  valid_wav new.wav || fail "--audio and SIG$signal: not a valid WAV ($(stat -c %s new.wav 2>&1) bytes)"
  no_leftovers "--audio and SIG$signal" .
  rm -f new.wav

  "$play" --tone 440 --seconds 7200 -o new.wav 2>err &
  signal_when_writing $! "$signal"
  wait $!
  code=$?
  [[ $code == $((128 + number)) ]] || fail "zorvan-play -o and SIG$signal: exit $code: $(cat err)"
  valid_wav new.wav || fail "zorvan-play -o and SIG$signal: not a valid WAV"
  no_leftovers "zorvan-play -o and SIG$signal" .
  rm -f new.wav
done
for signal in INT TERM HUP QUIT PIPE USR1 USR2 ALRM; do
  number=$(kill -l "$signal")
  "$zorvan" --headless --quiet --video new.mkv 2>err &
  signal_when_writing $! "$signal"
  wait $!
  code=$?
  [[ $code == $((128 + number)) ]] || fail "--video and SIG$signal: exit $code: $(cat err)"
  valid_video new.mkv || fail "--video and SIG$signal: the video does not read back"
  no_leftovers "--video and SIG$signal" .
  rm -f new.mkv
done

((failures == 0)) || exit 1
echo "all recording cases passed"
