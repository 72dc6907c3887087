#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it from outside, as
# another project would: a C host built with pkg-config's flags loads the
# installed filter, and the installed msgview renders the sample note with
# the installed filter, without options.
#
#   install_test.sh BUILD_DIR SOURCE_DIR C_COMPILER C_FLAGS BUILD_MSGVIEW
#
# C_FLAGS are the build's own (-m32, sanitizers), so that the host can load
# the library. BUILD_MSGVIEW is the build tree's msgview, or empty when the
# build has none.
set -euo pipefail
build="$1" source="$2" cc="$3" cflags="$4" built_msgview="$5"

# Outside the build tree, so that nothing can find the build's own library.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/msgfilter-install-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/installed" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
# A prefix that moved after installation still works: the .pc file and
# msgview find their files relative to themselves.
mv "$scratch/installed" "$scratch/moved"
prefix="$scratch/moved"

pc="$(find "$prefix" -name msgfilter.pc)"
[ -n "$pc" ] || fail "no msgfilter.pc installed"
export PKG_CONFIG_PATH="$(dirname "$pc")"
library="$(pkg-config --variable=library msgfilter)"
[ -f "$library" ] || fail "pkg-config names $library, which is not installed"
for header in abi.h entry.h hostfile.h instance.h output.h msgfilter.h; do
  [ -f "$(pkg-config --variable=includedir msgfilter)/msgfilter/$header" ] ||
    fail "header msgfilter/$header not installed"
done
[ "$(pkg-config --modversion msgfilter)" != "" ] || fail "no version"

# shellcheck disable=SC2086 # the flags are words
"$cc" $cflags $(pkg-config --cflags msgfilter) -std=c11 -Wall -Wextra -Werror \
  -o "$prefix/outside_host" "$source/tests/install/outside_host.c" -ldl
answer="$("$prefix/outside_host" "$library")"
expected="file types: 1143
position size: as the header says
instance: allocated and freed"
[ "$answer" = "$expected" ] || fail "the outside host printed:
$answer"

if [ -n "$built_msgview" ]; then
  msgview="$prefix/bin/msgview"
  [ -x "$msgview" ] || fail "bin/msgview not installed"
  [ -f "$prefix/share/man/man1/msgview.1" ] || fail "man page not installed"
  note="$source/examples/note.msg"
  "$msgview" -v "$note" >"$prefix/installed.txt" 2>"$prefix/installed.err" ||
    { cat "$prefix/installed.err" >&2; fail "installed msgview failed"; }
  # The installed filter, found without --filter.
  grep -qxF "msgview: filter $(realpath "$library")" "$prefix/installed.err" ||
    grep -qxF "msgview: filter $library" "$prefix/installed.err" ||
    fail "installed msgview loaded another filter: $(cat "$prefix/installed.err")"
  "$built_msgview" "$note" >"$prefix/built.txt"
  cmp -s "$prefix/installed.txt" "$prefix/built.txt" ||
    fail "installed msgview renders differently from the build tree's"
fi
echo "install test: ok"
