#!/usr/bin/env bash
# The Debian packages, made the documented way (dpkg-buildpackage -us -uc -b
# in a copy of the source tree, offline, the symbols file checked at level
# 4 by dpkg-gensymbols, a python3 of the user's own first on PATH), the
# same packages byte for byte from a copy in another folder, then:
# lintian --pedantic without an error or a
# warning, hardening-check on every binary, and from the packages unpacked
# into a scratch root a C consumer through pkg-config, the command, the
# Python module and the SQLite extension; then the packages' autopkgtest.
# usage: debian_test.sh SOURCE_DIR WORK_DIR C_COMPILER
set -euo pipefail
# Others read what is made here (the overlays' folders become the
# testbed's /usr, /etc and /var, where postgres runs its server): the
# usual umask, whatever the caller's.
umask 022
source=$1 work=$2 cc=$3
rm -rf "$work"
mkdir -p "$work/sealwort"
fail() { echo "debian_test: $*" >&2; exit 1; }

# The tree as committed, without builds.
(cd "$source" && find . -mindepth 1 -maxdepth 1 ! -name '.git' ! -name 'build*' ! -name '.deps' \
   ! -name 'obj-*' -exec cp -a {} "$work/sealwort/" \;)
find "$work/sealwort" \( -name __pycache__ -o -name node_modules \) -prune -exec rm -rf {} +
# The same tree in a folder of another name and length, for the second build.
elsewhere=$work/elsewhere/sealwort-in-a-longer-folder
mkdir -p "$elsewhere"
cp -a "$work/sealwort/." "$elsewhere"
# A python3 of the user's own first on PATH (as pyenv puts one), which the
# build must not take for Debian's.
mkdir "$work/foreign"
for name in python3 python3.11; do
  printf '#!/bin/sh\necho "a foreign python ran: $0" >&2\nexit 1\n' > "$work/foreign/$name"
  chmod +x "$work/foreign/$name"
done
export PATH=$work/foreign:/usr/sbin:/usr/bin:/sbin:/bin
(cd "$work/sealwort" && find . | sort) > "$work/tree-before.txt"
build() {
  (cd "$1" && dpkg-buildpackage -us -uc -b) > "$1.log" 2>&1 ||
    { tail -n 30 "$1.log" >&2; fail "dpkg-buildpackage failed; the log is $1.log"; }
}
build "$work/sealwort"
mapfile -t debs < <(ls "$work"/*.deb | grep -v -- -dbgsym_)
[ "${#debs[@]}" -eq 6 ] || fail "${#debs[@]} packages, not 6: ${debs[*]}"

# Reproducible: the other folder gives the same packages, byte for byte,
# and so does a build without the tests (nocheck).
grep -q '^[0-9]*% tests passed, 0 tests failed' "$work/sealwort.log" ||
  fail "the build ran no tests (dh_auto_test); the log is $work/sealwort.log"
DEB_BUILD_OPTIONS=nocheck build "$elsewhere"
grep -q 'tests passed' "$elsewhere.log" && fail "DEB_BUILD_OPTIONS=nocheck ran the tests"
for deb in "$work"/*.deb; do
  if ! cmp -s "$deb" "$work/elsewhere/${deb##*/}"; then
    # What differs, in the listings (names, modes, sizes), before failing.
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$work/elsewhere/${deb##*/}") | head -n 20 >&2
    fail "${deb##*/} differs when built in another folder"
  fi
done
[ "$(ls "$work"/*.deb | wc -l)" -eq "$(ls "$work"/elsewhere/*.deb | wc -l)" ] ||
  fail "the other folder gave other packages: $(ls "$work"/elsewhere/*.deb)"
echo "reproducible: $(ls "$work"/*.deb | wc -l) packages identical from two folders"

lintian --pedantic --fail-on error,warning,pedantic "$work"/*.changes > "$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian"; }
echo "lintian --pedantic: $(grep -c . "$work/lintian.txt" || true) tags"

# clean gives the tree back as it was.
(cd "$work/sealwort" && fakeroot debian/rules clean) >> "$work/sealwort.log" 2>&1 || fail "debian/rules clean"
(cd "$work/sealwort" && find . | sort) > "$work/tree-after.txt"
cmp -s "$work/tree-before.txt" "$work/tree-after.txt" ||
  fail "clean changed: $(diff "$work/tree-before.txt" "$work/tree-after.txt" | head -5 | tr '\n' ' ')"
# The source package, from that clean tree, is lintian-clean too.
(cd "$work/sealwort" && dpkg-source -b .) >> "$work/sealwort.log" 2>&1 || fail "dpkg-source -b"
lintian --pedantic --fail-on error,warning,pedantic "$work"/*.dsc > "$work/lintian-source.txt" 2>&1 ||
  { cat "$work/lintian-source.txt" >&2; fail "lintian on the source package"; }

# Each package carries the notices its copyright file points to; the -dev
# package the README, the manual and an example; the command is Multi-Arch: foreign.
# (Listings are read whole: grep -q would end the pipe early, which
# pipefail takes for a failure.)
for deb in "${debs[@]}"; do
  package=$(dpkg-deb -f "$deb" Package)
  grep -Eq "usr/share/doc/$package/THIRD-PARTY-NOTICES(\.gz)?\$" <<< "$(dpkg-deb -c "$deb")" ||
    fail "$package has no THIRD-PARTY-NOTICES"
done
listing=$(dpkg-deb -c "$(ls "$work"/libsealwort-dev_*.deb)")
for item in README.md docs/library.md examples/consumer.c; do
  grep -Eq "usr/share/doc/libsealwort-dev/$item(\.gz)?\$" <<< "$listing" ||
    fail "libsealwort-dev has no $item"
done
[ "$(dpkg-deb -f "$(ls "$work"/sealwort_*.deb)" Multi-Arch)" = foreign ] || fail "the command is not Multi-Arch: foreign"
# The command links its own copy of the library, not the shared one.
case "$(dpkg-deb -f "$(ls "$work"/sealwort_*.deb)" Depends)" in
  *libsealwort*) fail "the command's package depends on the library's" ;;
esac

root=$work/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
libdir=$(dirname "$(ls "$root"/usr/lib/*/libsealwort.so.1)")
# Debian's own binaries fail the control-flow check (its start files lack
# the marks), so it is not required.
for binary in "$libdir/libsealwort.so.1" "$root/usr/bin/sealwort" "$libdir/sqlite3/libsealwort_sqlite.so" \
              "$root/usr/lib/postgresql/15/lib/sealwort.so"; do
  hardening-check --nocfprotection "$binary" > /dev/null || { hardening-check "$binary"; fail "hardening"; }
done
readelf -d "$root/usr/bin/sealwort" | grep -q 'RUNPATH\|RPATH' && fail "the packaged command has a RUNPATH"

export PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Werror "$source/tests/package/consumer.c" $(pkg-config --cflags --libs sealwort) \
  -o "$work/consumer"
unset PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
export LD_LIBRARY_PATH=$libdir
"$work/consumer"
# The packages are built with the shipped settings: the committed contract's answers.
default=$(awk -F'\t' '$1 == "default" && $2 == "EncryptMessage" && $4 == "Hello, world" { print $3 }' \
  "$source/tests/data/contract.tsv")
[ -n "$default" ] || fail "no default answer in the contract"
[ "$("$root/usr/bin/sealwort" encrypt "Hello, world")" = "$default" ] || fail "the command"
PYTHONPATH=$root/usr/lib/python3/dist-packages /usr/bin/python3 -I -c '
import sys; sys.path.insert(0, sys.argv[1])
import sealwort, sqlite3
assert sealwort.__file__.startswith(sys.argv[1]), sealwort.__file__
assert sealwort.encrypt_message("Hello, world") == sys.argv[3]
db = sqlite3.connect(":memory:"); db.enable_load_extension(True); db.load_extension(sys.argv[2])
assert db.execute("SELECT sealwort_decrypt(?)", (sys.argv[3],)).fetchone()[0] == "Hello, world"
' "$root/usr/lib/python3/dist-packages" "$libdir/sqlite3/libsealwort_sqlite.so" "$default"

# The packages' own autopkgtest (debian/tests), on this machine (null), in a
# mount namespace whose /usr, /etc and /var are overlays on scratch folders:
# installing the packages and the tests' dependencies changes nothing here.
if [ "$(id -u)" -ne 0 ] || ! command -v autopkgtest > /dev/null || ! unshare --mount true 2> /dev/null; then
  echo "autopkgtest: skipped (needs root, autopkgtest and a mount namespace)"
else
  env PATH=/usr/sbin:/usr/bin:/sbin:/bin unshare --mount --propagation private bash -euc '
    overlay=$1; shift
    for folder in usr etc var; do
      mkdir -p "$overlay/upper/$folder" "$overlay/work/$folder"
      mount -t overlay overlay \
        -o "lowerdir=/$folder,upperdir=$overlay/upper/$folder,workdir=$overlay/work/$folder" "/$folder"
    done
    autopkgtest "$@" -- null' overlay "$work/overlay" --output-dir "$work/autopkgtest" "$work"/*.deb \
    "$work/sealwort/" > "$work/autopkgtest.log" 2>&1 ||
    { tail -n 20 "$work/autopkgtest.log" >&2; fail "autopkgtest; its output is in $work/autopkgtest"; }
  echo "autopkgtest: $(tr -s ' ' < "$work/autopkgtest/summary")"
fi
echo "Debian packages: ${debs[*]##*/}"
