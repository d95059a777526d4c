#!/usr/bin/env bash
# zorvan's command line end to end: exit codes, messages, scene lines and screen dumps.
#   zorvan_command_line.sh PATH_TO_ZORVAN PATH_TO_BLOB_IMAGE
set -uo pipefail
zorvan=$1
blob=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$blob" 64_blob.raw
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs zorvan with the arguments after the expected exit code; stdout and stderr land in
# $work/out and $work/err.
expect_exit() {
  local expected=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$zorvan" "$@" >out 2>err
  local code=$?
  [[ $code -eq $expected ]] || fail "zorvan $* exited $code, expected $expected: $(head -3 err)"
}

expect_in() {  # FILE TEXT
  grep -qF -- "$2" "$1" || fail "$1 lacks '$2': $(head -3 "$1")"
}

# Usage and version end with 0; every bad command line with 2 and a reason.
expect_exit 0 --help
expect_in out "--dump-screens"
expect_exit 0 --version
expect_in out "zorvan 0.1.0"
for bad in "--bogus" "--speed 0" "--speed fast" "--seed 86400" "--keys q@x" "--keys n@0.5+" \
           "--headless extra" "--speed nan" "--speed inf" "--speed=-inf" "--frames f --frame-every nan" \
           "--frame-every inf" "--seed nan" "--xms-kb nan" "--gus-dma inf"; do
  # shellcheck disable=SC2086  # the case is split into its words on purpose
  expect_exit 2 $bad
  [[ -s err ]] || fail "zorvan $bad gave no reason"
done

# A key script that runs dry while the program waits for a key: exit 3, never a hang.
expect_exit 3 --headless --quiet --keys x@0.5
[[ $(cat err) == "zorvan: no more scripted keys" ]] || fail "dry script: $(cat err)"

# The whole show without music: scene lines on stderr, the dumps from the question to the
# ending screen.
expect_exit 0 --headless --keys n@0.5 --dump-screens dumps
for scene in question scroll welcome jokes debugger plasma titles blobs greetings ending; do
  grep -qE "^ +[0-9]+\.[0-9]{3} s  $scene\$" err || fail "no scene line for $scene"
done
expect_in dumps/0001.txt "time 0.000000 s, mode 03h, cursor 80,2"
expect_in dumps/0001.txt "-=-=-=Do you want GUS-music? [Y/N]=-=-=-"
grep -lF "■ Precalin' [■■■] done." dumps/*.txt >/dev/null || fail "no dump of the welcome screen"
last=$(find dumps -name '*.txt' | sort | tail -1)
expect_in "$last" "mode 03h, cursor 28,24"
expect_in "$last" "You have been watchin' Zorvanquelitrimbasco"

# --quiet drops the scene lines; the same keys give the same dumps, bit for bit.
expect_exit 0 --headless --quiet --keys n@0.5 --dump-screens again
[[ -s err ]] && fail "--quiet still wrote: $(head -3 err)"
diff -r dumps again >/dev/null || fail "two runs with the same keys differ"

# Without a display and without --keys the question is answered y after 1 s.
expect_exit 0 --dump-screens answered
expect_in err "music"
expect_in answered/0002.txt "time 1.0"
# With music: the console is on screen when the scroll starts, and the module file is gone at the
# end.
grep -lF "[ uploading samples to gus... ok" answered/*.txt >/dev/null || fail "no console dump"
[[ -e vultrine.xm ]] && fail "vultrine.xm left behind after the whole show"

# The machine's extended-memory driver: none, or too little for the console's two blocks. Both
# end the show at the console with exit code 0 and leave the module file behind.
expect_exit 0 --headless --quiet --keys y@0.5 --no-xms --dump-screens noxms
grep -lF "[ no xms driver found!" noxms/*.txt >/dev/null || fail "--no-xms: no console line"
expect_exit 0 --headless --quiet --keys y@0.5 --xms-kb 12 --dump-screens smallxms
grep -lF "[ total free xms : 12 kb" smallxms/*.txt >/dev/null || fail "--xms-kb 12: no total line"
grep -lF "[ XMS memory allocation error" smallxms/*.txt >/dev/null || fail "--xms-kb 12: no error line"
[[ -f vultrine.xm ]] || fail "a console failure deleted vultrine.xm"
for bad in "--xms-kb 65536" "--xms-kb 12 --no-xms"; do
  # shellcheck disable=SC2086
  expect_exit 2 $bad
done

# --speed 2 about halves the show after the key (the retrace waits keep the display's rate).
normal=$(find dumps -name '*.txt' | sort | tail -1)
expect_exit 0 --headless --quiet --speed 2 --keys n@0.5 --dump-screens fast
fast=$(find fast -name '*.txt' | sort | tail -1)
awk -v normal="$(awk 'NR == 1 { print $2 }' "$normal")" -v fast="$(awk 'NR == 1 { print $2 }' "$fast")" \
    'BEGIN { ratio = (fast - 0.5) / (normal - 0.5); exit !(ratio > 0.45 && ratio < 0.55) }' ||
  fail "--speed 2 ended at $(head -1 "$fast"), speed 1 at $(head -1 "$normal")"

# --audio records the card over the whole run in virtual time: the same keys give the same bytes.
expect_exit 0 --headless --quiet --verbose --keys y@0.5,esc@12 --audio one.wav
expect_in err "zorvan: audio: "
expect_exit 0 --headless --quiet --keys y@0.5,esc@12 --audio two.wav
cmp -s one.wav two.wav || fail "two recordings with the same keys differ"
(($(tail -c 200000 one.wav | tr -d '\0' | wc -c) > 100000)) || fail "the recording of the song is silent"
expect_exit 1 --headless --quiet --keys n@0.5 --audio no_folder/a.wav
expect_in err "cannot write no_folder/a.wav"

# --video refuses a name that is no video up front, and a file it cannot create with exit 1.
expect_exit 2 --keys n@0.5 --video show.avi
expect_in err ".mp4"
expect_exit 1 --keys n@0.5 --video no_folder/show.mp4
expect_in err "cannot write no_folder/show.mp4"

# A dump folder that cannot be made is refused up front.
touch not_a_folder
expect_exit 2 --headless --quiet --keys n@0.5 --dump-screens not_a_folder/sub
expect_in err "cannot create"

# A frame or a dump that cannot be written (the file size limit stands for a full disk) ends the
# show there with 1 and the file's name: no scene after the question starts.
for case in "--frames full:cannot write frame full/000001.png" \
            "--dump-screens full:cannot write screen dump full/0001.txt"; do
  rm -rf full
  # stderr goes through a pipe, which the limit does not touch.
  # shellcheck disable=SC2086
  message=$( (trap '' XFSZ; ulimit -f 0; env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$zorvan" \
               --headless --keys n@0.5 ${case%%:*} 2>&1 >/dev/null) )
  code=$?
  [[ $code -eq 1 ]] || fail "${case%%:*} on a full disk exited $code: $message"
  # The report is the last line: nothing (no leak) follows it.
  [[ $(tail -1 <<<"$message") == "zorvan: ${case#*:}" ]] || fail "${case%%:*} on a full disk said: $message"
  [[ $message == *scroll* ]] && fail "${case%%:*}: the show went on after the failed write"
done

# Without the blob image the show ends when the blob scene opens it: the run-time library's
# report on stderr (and on the text screen), the error number as exit code.
rm 64_blob.raw
expect_exit 2 --headless --quiet --keys n@0.5 --dump-screens missing
[[ $(cat err) == "Runtime error 2: file not found (64_blob.raw)" ]] || fail "missing blob: $(cat err)"
last=$(find missing -name '*.txt' | sort | tail -1)
expect_in "$last" "mode 03h"
expect_in "$last" "Runtime error 2: file not found (64_blob.raw)"

exit $((failures > 0))
