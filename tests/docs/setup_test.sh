#!/usr/bin/env bash
# What the README says of the setup scripts, without installing anything:
# setup.sh --check names what a tree lacks, apt.sh waits for another apt,
# and the locales the README lists are those setup.sh makes.
# usage: setup_test.sh SOURCE_DIR
set -u
source_dir=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/sealwort-setup.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }

echo "== setup.sh --check names what a tree lacks, installing nothing"
# A tree of the scripts and js/test's lock file alone: no .deps/, no
# node_modules. apt-get, dpkg, sudo, localedef and npm are stand-ins that
# fail if called (dpkg answers what it has).
mkdir -p "$work/tree/scripts" "$work/tree/js/test" "$work/bin"
cp "$source_dir"/scripts/*.sh "$work/tree/scripts/"
cp "$source_dir/js/test/package-lock.json" "$work/tree/js/test/"
for tool in apt-get dpkg sudo localedef npm; do
  # dpkg may only be asked what it has.
  printf '#!/bin/sh\n[ "%s $*" = "dpkg --print-foreign-architectures" ] && exec /usr/bin/dpkg "$@"\n' \
    "$tool" > "$work/bin/$tool"
  printf 'echo "ran %s $*" >> "%s/ran.txt"\nexit 1\n' "$tool" "$work" >> "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
checked() { PATH="$work/bin:$PATH" "$work/tree/scripts/setup.sh" --check "$@" > "$work/out.txt" 2>&1; }
if checked build; then
  [ ! -s "$work/out.txt" ] && pass || fail "--check build printed: $(cat "$work/out.txt")"
  checked test
  rc=$?
  [ "$rc" -eq 1 ] && grep -qx "Crypto++ built for wasm32-emscripten" "$work/out.txt" &&
    grep -qx "js/test's npm packages" "$work/out.txt" && pass ||
    fail "--check test in a bare tree: status $rc: $(cat "$work/out.txt")"
  checked --windows
  rc=$?
  [ "$rc" -eq 1 ] && grep -qx "Crypto++ built for i686-w64-mingw32" "$work/out.txt" &&
    grep -qx "Crypto++ built for x86_64-w64-mingw32" "$work/out.txt" && pass ||
    fail "--check --windows in a bare tree: status $rc: $(cat "$work/out.txt")"
else
  echo "skipped: the build packages are missing ($(paste -sd' ' "$work/out.txt")): --check's bare tree"
fi
checked frobnicate
rc=$?
[ "$rc" -eq 2 ] && grep -q "usage: .*--check" "$work/out.txt" && pass || fail "an unknown part: status $rc"
[ ! -e "$work/ran.txt" ] && pass || fail "--check ran: $(paste -sd' ' "$work/ran.txt")"

echo "== apt.sh waits for another apt-get update"
# An apt-get that answers as a held lock does for its first calls.
cat > "$work/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >> "$work/apt-args.txt"
calls=\$(wc -l < "$work/apt-args.txt")
if [ "\$calls" -le "\${LOCKED_CALLS:-0}" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
  exit 100
fi
[ -z "\${OTHER_ERROR:-}" ] || { echo "E: \$OTHER_ERROR" >&2; exit 100; }
exit 0
EOF
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin/apt-get" "$work/bin/sudo"
# apt_update under a lock held for LOCKED_CALLS calls, waiting at most WAIT s.
update() {
  rm -f "$work/apt-args.txt"
  (export PATH="$work/bin:$PATH" LOCKED_CALLS=$1 OTHER_ERROR=${3:-}
   . "$source_dir/scripts/apt.sh"; apt_wait=$2; apt_update) > "$work/out.txt" 2>&1
}
update 1 900
rc=$?
[ "$rc" -eq 0 ] && [ "$(wc -l < "$work/apt-args.txt")" -eq 2 ] &&
  [ "$(grep -c "waiting for another apt-get update to finish" "$work/out.txt")" -eq 1 ] && pass ||
  fail "a lock held once: status $rc, $(wc -l < "$work/apt-args.txt") calls: $(cat "$work/out.txt")"
grep -q -- "-o DPkg::Lock::Timeout=900 update" "$work/apt-args.txt" && pass ||
  fail "apt-get update without DPkg::Lock::Timeout: $(cat "$work/apt-args.txt")"
update 5 0
rc=$?
[ "$rc" -eq 100 ] && [ "$(wc -l < "$work/apt-args.txt")" -eq 1 ] && grep -q "Could not get lock" "$work/out.txt" &&
  pass || fail "past the wait: status $rc: $(cat "$work/out.txt")"
update 0 900 "The repository is not signed"
rc=$?
[ "$rc" -eq 100 ] && [ "$(wc -l < "$work/apt-args.txt")" -eq 1 ] && grep -q "not signed" "$work/out.txt" &&
  pass || fail "another error, at once: status $rc: $(cat "$work/out.txt")"

echo "== the README's locales are those setup.sh makes"
made=$(sed -n '/<<.LOCALES.$/,/^LOCALES$/p' "$source_dir/scripts/setup.sh" | awk 'NF == 3 { print $1 }' | sort)
listed=$(sed -n '/locales\*\* in `\/usr\/lib\/locale\/locale-archive`/,/Undo/p' "$source_dir/README.md" |
         grep -o '[a-z][a-z]_[A-Z][A-Z]\.[A-Za-z0-9-]*[A-Za-z0-9]' | sort)
count=$(sed -n 's/.*\*\*\([A-Z][a-z]*\) locales\*\*.*/\1/p' "$source_dir/README.md")
words=(Zero One Two Three Four Five Six Seven Eight Nine Ten Eleven Twelve)
[ -n "$made" ] && [ "$made" = "$listed" ] && pass ||
  fail "setup.sh makes $(echo $made), the README lists $(echo $listed)"
[ "$count" = "${words[$(echo "$made" | wc -l)]}" ] && pass || fail "the README counts '$count' locales"

echo "setup: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
