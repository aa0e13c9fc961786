#!/bin/sh
# Sealing and opening a card file: `talveron seal` and `talveron unseal` against Debian's `age -p`
# and `age -d` on the same bytes, both with scrypt's work factor 18 (log2 N), for card files of
# 64 MiB and 1 GiB (SIZES, in MiB). A round runs each program once each way, the two in turn, the
# one that goes first alternating from round to round; the figures are the medians over ROUNDS
# rounds (default 9) of each round's ratio TALVERON / age (1 or less meets the target), with the
# smallest and the largest, beside the median times. A second ratio sets TALVERON against age
# followed by an fsync of age's output, which TALVERON does itself (it matters on a disk, not on
# tmpfs). Both ways are checked to give back the exact bytes.
#
#   BENCH_DIR=/dev/shm sh bench/sealing-vs-age.sh [BUILD_DIR]    # tmpfs
#   BENCH_DIR=/var/tmp sh bench/sealing-vs-age.sh [BUILD_DIR]    # a disk
#
# Each time runs from the command's start to its end on a pseudo-terminal of its own
# (bench/typed_run.py), the passphrase typed the moment each prompt is there, for both programs
# alike. BASELINE=other/talveron adds that binary's times to each round, to set a change against.
set -eu
. "$(dirname "$0")/figures.shlib"
build=${1:-build}
binary=$(program_in "$build")
command -v age >/dev/null || { echo "Debian's age is needed (tools/install-deps test)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed (tools/install-deps test)" >&2; exit 1; }
typed="python3 $(cd "$(dirname "$0")" && pwd)/typed_run.py"

export LC_ALL=C
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/talveron-sealing-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

rounds=${ROUNDS:-9}
sizes=${SIZES:-64 1024}
baseline=${BASELINE:-}
pass="bench words 42"


# The card file of $1 MiB: card lines of exactly 128 bytes, the first 64 MiB of them repeated.
make_plain() {
  awk 'BEGIN {
    for (i = 0; i < 524288; i++) {
      line = sprintf("\"Card %06d\",\"%016d\",\"11/91\",\"Box %06d\",\"Town, ST 00000\",\"555-0100\",1500,20", i, i, i)
      while (length(line) < 126) line = line " "
      printf "%s\r\n", line
    }
  }' >"$work/64"
  [ "$(wc -c <"$work/64")" -eq 67108864 ] || { echo "the card file is not 64 MiB" >&2; exit 1; }
  : >"$work/plain"
  copies=$(($1 / 64))
  while [ "$copies" -gt 0 ]; do cat "$work/64" >>"$work/plain"; copies=$((copies - 1)); done
  rm -f "$work/64"
}

# One program's seal or open in the data directory of its own; prints its milliseconds.
talveron_seal() { $typed "$pass" "Passphrase:" "Passphrase again:" -- "$1" seal "$work/$2/"; }
talveron_open() { $typed "$pass" "Passphrase:" -- "$1" unseal "$work/$2/"; }
# age's, and (second figure) with its output flushed to the disk after it.
age_seal() {
  rm -f "$work/age.age"
  $typed --sync "$work/age.age" "$pass" "Enter passphrase" "Confirm passphrase" -- \
    age -p -o "$work/age.age" "$work/plain"
}
age_open() {
  rm -f "$work/age.out"
  $typed --sync "$work/age.out" "$pass" "Enter passphrase" -- age -d -o "$work/age.out" "$work/age.age"
}

# One size: the rounds, then the figures.
measure() {
  make_plain "$1"
  mkdir -p "$work/cards" "$work/baseline"
  rm -f "$work/cards/"* "$work/baseline/"*
  cp "$work/plain" "$work/cards/MDX.DAT"
  [ -z "$baseline" ] || cp "$work/plain" "$work/baseline/MDX.DAT"
  seal_t="" seal_a="" seal_f="" open_t="" open_a="" open_f="" seal_b="" open_b=""
  seal_r="" seal_rf="" open_r="" open_rf=""
  round=1
  while [ "$round" -le "$rounds" ]; do
    for way in seal open; do
      if [ $((round % 2)) = 1 ]; then
        t=$(talveron_$way "$binary" cards)
        a=$(age_$way)
      else
        a=$(age_$way)
        t=$(talveron_$way "$binary" cards)
      fi
      [ -z "$baseline" ] || eval "${way}_b=\"\$${way}_b $(talveron_$way "$baseline" baseline)\""
      af=${a#* } a=${a% *}
      eval "${way}_t=\"\$${way}_t $t\" ${way}_a=\"\$${way}_a $a\" ${way}_f=\"\$${way}_f $af\""
      eval "${way}_r=\"\$${way}_r $(ratio "$t" "$a")\" ${way}_rf=\"\$${way}_rf $(ratio "$t" "$af")\""
    done
    round=$((round + 1))
  done
  cmp -s "$work/plain" "$work/cards/MDX.DAT" || { echo "talveron unseal gave other bytes" >&2; exit 1; }
  cmp -s "$work/plain" "$work/age.out" || { echo "age -d gave other bytes" >&2; exit 1; }

  echo "$1 MiB card file, work factor 18, $rounds rounds, on $(df -PT "$work" | awk 'NR == 2 { print $2 " (" $7 ")" }')"
  printf '%-5s %9s %7s  %-16s %10s  %-16s\n' "" "TALVERON" "age" "ratio (range)" "age+fsync" "ratio (range)"
  for way in seal open; do
    eval "t=\$${way}_t a=\$${way}_a f=\$${way}_f r=\$${way}_r rf=\$${way}_rf"
    printf '%-5s %9s %7s  %-16s %10s  %-16s\n' "$way" "$(echo "$t" | median)" "$(echo "$a" | median)" \
      "$(spread "$r")" "$(echo "$f" | median)" "$(spread "$rf")"
  done
  if [ -n "$baseline" ]; then
    echo "baseline $baseline: seal $(echo "$seal_b" | median) ms, open $(echo "$open_b" | median) ms"
  fi
}

for size in $sizes; do
  measure "$size"
  echo
done
echo "(times in ms, medians; ratios are the medians of each round's TALVERON / age, smallest-largest in brackets)"
