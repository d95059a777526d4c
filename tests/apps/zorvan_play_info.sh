#!/usr/bin/env bash
# zorvan-play --info against the shared corpus, a built IT module and a few broken files:
#   zorvan_play_info.sh ZORVAN_PLAY CORPUS_DIR WRITE_TEST_IT
# Every corpus file loads, its figures agree with inventory.tsv, the IT module's instruments,
# samples, message and voices are told, and the broken files give their codes.
set -uo pipefail
play=$1
corpus=$2
write_it=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# key of one file's block in --info output
value() { awk -v key="$2" -F': ' '$1 == key { print substr($0, length(key) + 3); exit }' "$1"; }

# The built IT module: two instruments, the kit's 20 samples (the other instrument plays one of
# them) each listed once with its number, two channels whose background notes want 4 voices, the
# message's two lines; it renders to its end in a batch like the other formats.
it=$work/kit.it
"$write_it" "$it" || fail "write_test_it"
"$play" --info "$it" >"$work/out"
[[ $? == 0 && $(value "$work/out" format) == IT && $(value "$work/out" instruments) == 2 &&
   $(value "$work/out" samples) == 20 && $(value "$work/out" voices) == 4 &&
   $(value "$work/out" duration) =~ ^[0-9]+\.[0-9]+$ ]] ||
  fail "kit.it: $(tr '\n' ' ' <"$work/out")"
"$play" --info --json "$it" | jq -e '.message == ["drum kit", "twenty samples"] and
    ([.instrument_table[0].samples[].number] | sort) == [range(1; 21)] and
    .instrument_table[0].samples[19].name == "drum 20" and
    [.instrument_table[1].samples[].number] == [3] and .voices == 4' >/dev/null ||
  fail "kit.it: --json"
mkdir -p "$work/batch"
cp "$it" "$work/kit2.it"
"$play" --output-dir "$work/batch" --jobs 2 "$it" "$work/kit2.it" >/dev/null 2>&1 &&
  cmp -s "$work/batch/kit.wav" "$work/batch/kit2.wav" && [[ -s $work/batch/kit.wav ]] || fail "kit.it: batch render"

if [[ ! -f $corpus/inventory.tsv ]]; then
  echo "no module corpus at $corpus (set ZORVAN_CORPUS_DIR): the rest skipped"
  ((failures == 0)) || exit 1
  exit 77
fi

while IFS=$'\t' read -r path format signature channels details bytes; do
  [[ $path == path ]] && continue
  out=$work/out
  "$play" --info "$corpus/$path" >"$out"
  status=$?
  if [[ $path == openmpt/test.s3m ]]; then
    # Shorter than the 1084 bytes read first, and complete; of its two samples the 16-bit stereo
    # one is left out.
    [[ $status == 0 && $(value "$out" result) == 0 && $(value "$out" samples) == 1 ]] ||
      fail "$path: result $(value "$out" result), samples $(value "$out" samples)"
    continue
  fi
  [[ $status == 0 && $(value "$out" result) == 0 ]] || { fail "$path: result $(value "$out" result)"; continue; }
  [[ $(value "$out" format) == "$format" ]] || fail "$path: format $(value "$out" format)"
  [[ $(value "$out" duration) =~ ^[0-9]+(\.[0-9]{1,3})?$ ]] || fail "$path: duration $(value "$out" duration)"
  [[ $(value "$out" loops_to) =~ ^([0-9]+|none)$ ]] || fail "$path: loops_to $(value "$out" loops_to)"
  # The same fields as JSON, with the tables.
  "$play" --info --json "$corpus/$path" | jq -e --arg format "$format" --argjson length "$(value "$out" song_length)" \
    '.format == $format and (.duration | type) == "number" and (.order_table | length) == $length and
     all(.instrument_table[]; (.name | type) == "string" and all(.samples[]; .length >= 0))' >/dev/null ||
    fail "$path: --json"
  [[ $(value "$out" file_channels) == "$channels" ]] || fail "$path: file_channels $(value "$out" file_channels)"
  get() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$details"; }
  case $format in
    MOD)
      [[ $(value "$out" song_length) == "$(get songlen)" ]] || fail "$path: song_length"
      [[ $(value "$out" variant) == "$signature" ]] || fail "$path: variant $(value "$out" variant)"
      [[ $(value "$out" samples) == "$(get samples_used)" ]] || fail "$path: samples"
      [[ $(value "$out" speed) == 6 && $(value "$out" tempo) == 125 ]] || fail "$path: speed/tempo" ;;
    XM)
      [[ $(value "$out" instruments) == "$(get ins)" ]] || fail "$path: instruments"
      [[ $(value "$out" samples) == "$(get smp)" ]] || fail "$path: samples"
      [[ $(value "$out" speed) == "$(get tempo)" && $(value "$out" tempo) == "$(get bpm)" ]] || fail "$path: speed/tempo"
      linear=0; [[ $details == *linear-freq* ]] && linear=1
      [[ $(value "$out" linear) == "$linear" ]] || fail "$path: linear" ;;
    S3M)
      [[ $(value "$out" samples) == "$(get pcm_smp)" ]] || fail "$path: samples"
      [[ $(value "$out" speed) == "$(get speed)" && $(value "$out" tempo) == "$(get tempo)" ]] || fail "$path: speed/tempo" ;;
  esac
done <"$corpus/inventory.tsv"

xm=$corpus/debian/heroes-sound-tracks/intro.xm
: >"$work/empty"
head -c 2048 /dev/zero >"$work/zeros"
head -c 1000 "$xm" >"$work/truncated.xm"
cp "$xm" "$work/old.xm" && chmod u+w "$work/old.xm"
printf '\x03\x01' | dd of="$work/old.xm" bs=1 seek=58 conv=notrunc status=none
for case in "missing:1" "empty:4" "zeros:4" "truncated.xm:6" "old.xm:5"; do
  name=${case%%:*}
  code=${case##*:}
  "$play" --info "$work/$name" >"$work/out"
  status=$?
  [[ $(value "$work/out" result) == "$code" && $status == 1 ]] || fail "$name: result $(value "$work/out" result)"
  [[ -n $(value "$work/out" error) ]] || fail "$name: no error text"
done
"$play" --info "$xm" "$work/zeros" >/dev/null
[[ $? == 1 ]] || fail "one failed file of two must give exit code 1"
# One JSON object per line and file, a failed one included.
{ "$play" --info --json "$xm" "$work/zeros" || true; } | jq -s -e 'length == 2 and .[1].result == 4' >/dev/null ||
  fail "--json of two files"
# Cut inside its sample data (5000 of 138573 bytes: in the first instrument's sample), a file
# loads with what it lacks told, its later instruments empty; --json tells it per sample.
head -c 5000 "$xm" >"$work/cut.xm"
"$play" --info "$work/cut.xm" >"$work/out"
[[ $? == 0 && $(value "$work/out" result) == 0 && $(value "$work/out" missing_bytes) == 47502 &&
   $(value "$work/out" cut_samples) == 1.1 && $(value "$work/out" lost_instruments) == 7 ]] ||
  fail "cut.xm: result $(value "$work/out" result), missing $(value "$work/out" missing_bytes)"
"$play" --info --json "$work/cut.xm" | jq -e '.instrument_table[0].samples[0].missing_bytes == 47502' >/dev/null ||
  fail "cut.xm: --json"
# A pass whose length is known: 23.04 s of rows at 50 ticks a second, after the six ticks before
# the first row and the first interrupt's 800 us.
strange=$work/strange.txt
"$play" --info "$corpus/micromod/Strange.mod" >"$strange"
[[ $(value "$strange" duration) == 23.161 && $(value "$strange" loops_to) == 0 ]] ||
  fail "Strange.mod: duration $(value "$strange" duration), loops_to $(value "$strange" loops_to)"
"$play" --info "$xm" "$xm" >/dev/null || fail "two loaded files must give exit code 0"
# The rule set: the tracker's by default, with the switches of the file's format; the intro's has none.
[[ $(value "$strange" rules) == tracker && $(value "$strange" rule_switches) == *tempoChangeAfterFirstTick* ]] ||
  fail "Strange.mod: rules $(value "$strange" rules), switches $(value "$strange" rule_switches)"
"$play" --info --rules intro "$xm" >"$work/out"
[[ $(value "$work/out" rules) == intro && $(value "$work/out" rule_switches) == none ]] ||
  fail "--rules intro: rules $(value "$work/out" rules), switches $(value "$work/out" rule_switches)"
"$play" --info --json "$xm" | jq -e '.rules == "tracker" and (.rule_switches | index("keyOffEffectOnItsTick"))' >/dev/null ||
  fail "--json: rules"

((failures == 0)) && echo "all zorvan-play --info checks passed"
exit $((failures > 0))
