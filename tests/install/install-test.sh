#!/bin/sh
# Installs the build into a scratch directory as a package would (cmake --install, DESTDIR) and
# checks what lands there: exactly the program and its manual page, a program that answers
# --version and --help, and the same version in the manual page and the Debian changelog.
# Usage: install-test.sh BUILD_DIR VERSION SOURCE_DIR
set -eu

build=$1
version=$2
source=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talveron-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
dest=$scratch/root

fail() {
  echo "install-test: $*" >&2
  exit 1
}

DESTDIR=$dest cmake --install "$build" --prefix /usr >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }

files=$(cd "$dest" && find . ! -type d | sort)
expected=$(printf '%s\n' ./usr/bin/talveron ./usr/share/man/man1/talveron.1)
[ "$files" = "$expected" ] || fail "installed files are:
$files"
[ -x "$dest/usr/bin/talveron" ] || fail "the program is not executable"

program=$dest/usr/bin/talveron
out=$("$program" --version 2>"$scratch/err") || fail "--version exits with $?"
[ "$out" = "talveron $version" ] || fail "--version prints '$out'"
[ ! -s "$scratch/err" ] || fail "--version writes to standard error"

"$program" --help >"$scratch/help" 2>"$scratch/err" || fail "--help exits with $?"
[ "$(head -n 1 "$scratch/help")" = "Usage: talveron [--data PATH]" ] ||
  fail "--help starts with '$(head -n 1 "$scratch/help")'"
grep -q 'talveron(1)' "$scratch/help" || fail "--help does not name the manual page"
[ ! -s "$scratch/err" ] || fail "--help writes to standard error"

status=0
"$program" --bogus >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" = 2 ] || fail "an unknown argument exits with $status"
[ ! -s "$scratch/out" ] || fail "an unknown argument writes to standard output"
[ "$(wc -l <"$scratch/err")" = 1 ] || fail "an unknown argument writes $(wc -l <"$scratch/err") lines"

# Standard output that cannot be written is a failure, not a silent success.
if [ -w /dev/full ]; then
  status=0
  "$program" --version >/dev/full 2>/dev/null || status=$?
  [ "$status" = 1 ] || fail "--version on a full disk exits with $status"
fi

head -n 1 "$dest/usr/share/man/man1/talveron.1" | grep -q "\"talveron $version\"" ||
  fail "the manual page does not carry version $version"

if [ -f "$source/debian/changelog" ]; then
  packaged=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$source/debian/changelog")
  [ "$packaged" = "$version" ] || fail "debian/changelog is at $packaged, the build at $version"
fi
echo "install-test: talveron $version installs and runs"
