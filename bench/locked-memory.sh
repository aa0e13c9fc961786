#!/bin/sh
# The program's memory on a sealed 50-card file (sealed by `talveron seal`, work factor 18), run
# as a plain user under Debian's default limit on locked memory: as root the program runs as
# nobody under a limit of 8 MiB, otherwise as the user under the user's own `ulimit -l`. Prints
# VmSize, VmRSS and VmLck (kB) of the screens at the passphrase box, at the menu and while
# listing, and of `talveron find` at its prompt and at its end; first as built (the locked heap
# and stack window), then with mlockall(2) called first thing in each way, through an
# LD_PRELOAD shim built here, to show what each way does under the limit.
#
#   sh bench/locked-memory.sh [BUILD_DIR]
set -eu
. "$(dirname "$0")/figures.shlib"
build=${1:-build}
binary=$(program_in "$build")
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }
command -v cc >/dev/null || { echo "a C compiler (cc) is needed for the mlockall shim" >&2; exit 1; }

export LC_ALL=C
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/talveron-locked-XXXXXX")
chmod 755 "$work"
server="talveron-bench-$$"
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
. "$(dirname "$0")/tmux-helpers.shlib"

if [ "$(id -u)" = 0 ]; then
  as="prlimit --memlock=8388608:8388608 setpriv --reuid=65534 --regid=65534 --clear-groups"
  echo "as nobody, limit on locked memory 8192 kB"
else
  as=""
  echo "as $(id -un), limit on locked memory $(ulimit -l) kB"
fi
passphrase="bench words 42"

# MLA_FLAGS (current, future, onfault) asks for mlockall first thing; at the end the result and
# the memory figures go to MLA_REPORT.
cat >"$work/shim.c" <<'EOF'
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
static int result = 0, error = 0;
__attribute__((constructor)) static void start(void) {
  const char* f = getenv("MLA_FLAGS");
  int flags = 0;
  if (f == NULL || *f == 0) return;
  if (strstr(f, "current")) flags |= MCL_CURRENT;
  if (strstr(f, "future")) flags |= MCL_FUTURE;
  if (strstr(f, "onfault")) flags |= MCL_ONFAULT;
  result = mlockall(flags);
  error = errno;
}
__attribute__((destructor)) static void end(void) {
  const char* r = getenv("MLA_REPORT");
  char line[256];
  FILE* out = r ? fopen(r, "w") : NULL;
  FILE* in = fopen("/proc/self/status", "r");
  if (out == NULL || in == NULL) return;
  fprintf(out, "mlockall %s\n", result == 0 ? "0" : strerror(error));
  while (fgets(line, sizeof line, in)) {
    if (!strncmp(line, "VmSize", 6) || !strncmp(line, "VmRSS", 5) || !strncmp(line, "VmLck", 5) ||
        !strncmp(line, "VmPeak", 6))
      fputs(line, out);
  }
  fclose(in);
  fclose(out);
}
EOF
cc -shared -fPIC -O2 -o "$work/shim.so" "$work/shim.c"
chmod 755 "$work/shim.so"

awk 'BEGIN {
  print "name,account,expires,address,city_state_zip,phone,credit_line,annual_fee"
  for (i = 0; i < 50; i++)
    printf "Card %02d,49275303181200%02d,11/29,Box %d,\"Town, ST\",555-0100,1500,20\n", i, i, i
}' >"$work/cards.csv"
mkdir "$work/cards"
"$binary" import --format csv "$work/cards.csv" --data "$work/cards/" >/dev/null
[ -z "$as" ] || chown -R 65534:65534 "$work/cards"
chmod 700 "$work/cards"

tm new-session -d -s bench -x 80 -y 25 "sh"
tm set-option -t bench remain-on-exit on >/dev/null
type_line() {
  tm send-keys -t bench -l "$1"
  tm send-keys -t bench Enter
}
tm send-keys -t bench "cd $work/cards && $as $binary seal; echo sealed-\$?" Enter
wait_for "^Passphrase:"
type_line "$passphrase"
wait_for "Passphrase again:"
type_line "$passphrase"
wait_for "sealed-0"

# The program the tmux shell runs now.
program_pid() { pgrep -P "$(tm display -p -t bench '#{pane_pid}')"; }
figures() {
  awk '/^VmSize|^VmRSS|^VmLck/ { printf "%s %s  ", $1, $2 }' "/proc/$(program_pid)/status"
}
# Waits for the first of two texts; prints which came.
first_of() {
  tries=0
  until screen_has "$1" || screen_has "$2"; do
    tries=$((tries + 1))
    [ "$tries" -lt 6000 ] || { echo "timed out waiting for: $1" >&2; exit 1; }
    sleep 0.01
  done
  if screen_has "$1"; then echo "$1"; else echo "$2"; fi
}
report() { tr '\n' ' ' <"$work/cards/.report" | sed 's/\t/ /g; s/  */ /g'; }

run_with() {
  flags=$1
  shim="env LD_PRELOAD=$work/shim.so MLA_FLAGS=$flags MLA_REPORT=$work/cards/.report"
  echo "== ${flags:-as built}"
  tm send-keys -t bench "clear; $as $shim $binary; echo ended-\$?" Enter
  wait_for "Press SpaceBar to continue"
  tm send-keys -t bench Space
  wait_for "Enter Drive & Path for Data File:"
  type_line "A:"
  wait_for "Enter passphrase:"
  box=$(figures)
  type_line "$passphrase"
  if [ "$(first_of '\*\*\* MENU \*\*\*' 'ended-')" = "ended-" ]; then
    echo "screens: at the box $box"
    echo "screens: ended after the passphrase: $(tm capture-pane -p -t bench | grep -v '^ *$' | tail -n 2 | tr '\n' ' ')"
  else
    menu=$(figures)
    tm send-keys -t bench 1
    wait_for "Send output to"
    tm send-keys -t bench S
    wait_for "Insert data disk"
    tm send-keys -t bench Enter
    wait_for "Card 00"
    listing=$(figures)
    tm send-keys -t bench Escape
    wait_for '\*\*\* MENU \*\*\*'
    tm send-keys -t bench 8
    wait_for "ended-"
    echo "screens: at the box $box"
    echo "screens: at the menu $menu"
    echo "screens: listing $listing"
    echo "screens: at the end $(report)"
  fi
  tm send-keys -t bench "clear; $as $shim $binary find 'card 07'; echo ended-\$?" Enter
  wait_for "^Passphrase:"
  prompt=$(figures)
  type_line "$passphrase"
  wait_for "ended-"
  echo "find: at the prompt $prompt"
  echo "find: printed $(tm capture-pane -p -t bench | grep -v '^ *$' | sed -n '2p')"
  echo "find: at the end $(report)"
}

run_with ""
run_with "current,onfault"
run_with "future,onfault"
run_with "current,future,onfault"
