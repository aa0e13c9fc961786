#!/bin/sh
# tools/install-deps against fake id, sudo and apt-get on a PATH that holds nothing else (so
# cmake, g++, make and tmux are missing): who installs what, and what is printed when nobody may.
# Usage: install-deps-test.sh SOURCE_DIR
set -eu

tool=$1/tools/install-deps
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talveron-deps-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
log=$scratch/log
failures=0

fail() {
  echo "install-deps-test: $*" >&2
  failures=$((failures + 1))
}

# A PATH of fakes. $1: the user id `id -u` gives; $2: sudo "none", "refuses" or "works".
fakes() {
  bin=$scratch/bin-$1-$2
  mkdir -p "$bin"
  printf '#!/bin/sh\necho %s\n' "$1" >"$bin/id"
  printf '#!/bin/sh\necho "apt-get $*" >>"%s"\n' "$log" >"$bin/apt-get"
  case $2 in
    refuses) printf '#!/bin/sh\nexit 1\n' >"$bin/sudo" ;;
    works) printf '#!/bin/sh\n[ "$1" = -n ] && shift\necho "sudo $1" >>"%s"\n"$@"\n' "$log" >"$bin/sudo" ;;
  esac
  # Only the fakes written here: chmod follows links, and env belongs to root.
  chmod +x "$bin/id" "$bin/apt-get"
  [ ! -e "$bin/sudo" ] || chmod +x "$bin/sudo"
  ln -sf "$(command -v env)" "$bin/env"
  echo "$bin"
}

# $1 user id, $2 sudo, $3 sets; leaves the status in $status, the output in $scratch/out.
run() {
  : >"$log"
  bin=$(fakes "$1" "$2")
  status=0
  # shellcheck disable=SC2086
  PATH=$bin "$tool" $3 </dev/null >"$scratch/out" 2>&1 || status=$?
}

contains() { grep -q -e "$2" "$1"; }

# Nobody may install: one apt-get line to run as root, without recommends, status 1, nothing
# tried.
for sudo in none refuses; do
  run 1000 "$sudo" ""
  [ "$status" = 1 ] || fail "user, sudo $sudo: status $status"
  contains "$scratch/out" '^  apt-get update && apt-get install --no-install-recommends cmake g++ make' ||
    fail "user, sudo $sudo: no apt-get line: $(cat "$scratch/out")"
  ! contains "$scratch/out" 'Installing' || fail "user, sudo $sudo: says it is installing"
  [ ! -s "$log" ] || fail "user, sudo $sudo: ran $(cat "$log")"
done

# The program's set alone has no test tools; the test set adds them.
run 1000 none ""
! contains "$scratch/out" 'tmux\|libgtest' || fail "the build set asks for test tools"
run 1000 none "test"
contains "$scratch/out" 'apt-get install --no-install-recommends cmake g++ make.* tmux' ||
  fail "the test set: $(cat "$scratch/out")"

# Root installs directly; a user through a sudo that works.
run 0 none "test"
[ "$status" = 0 ] || fail "root: status $status: $(cat "$scratch/out")"
contains "$log" '^apt-get install -y --no-install-recommends cmake g++ make.* tmux' ||
  fail "root: apt-get ran as: $(cat "$log")"
! contains "$log" 'sudo' || fail "root used sudo"
run 1000 works ""
[ "$status" = 0 ] || fail "sudo: status $status: $(cat "$scratch/out")"
contains "$log" '^sudo env' || fail "sudo: the install did not go through sudo: $(cat "$log")"
contains "$log" '^apt-get install -y --no-install-recommends cmake g++ make' ||
  fail "sudo: apt-get ran as: $(cat "$log")"

# --list names every package of the sets, installed or not, one a line, and installs nothing.
bin=$(fakes 0 none)
printf '#!/bin/sh\n' >"$bin/tmux"
chmod +x "$bin/tmux"
run 0 none "--list bench"
[ "$status" = 0 ] || fail "--list: status $status"
[ "$(cat "$scratch/out")" = "$(printf 'cmake\ng++\nmake\nlibncurses-dev\nlibsodium-dev\nnlohmann-json3-dev\nlibssl-dev\nlibxml2-dev\nlibutf8proc-dev\nlibbenchmark-dev')" ] ||
  fail "--list bench: $(cat "$scratch/out")"
run 0 none "--list test"
contains "$scratch/out" '^tmux$' || fail "--list test leaves out the tmux that is there"
[ ! -s "$log" ] || fail "--list ran $(cat "$log")"

run 1000 none "nonsense"
[ "$status" = 2 ] || fail "an unknown set: status $status"

[ "$failures" = 0 ] || exit 1
echo "install-deps-test: passed"
