#!/usr/bin/env bash
# The README's first command, scripts/demo.sh, run as a user runs it: in a
# copy of the tracked tree, with no build in it. demo.sh installs what is
# missing through scripts/setup.sh build; this test installs nothing, so it
# is skipped (exit 77) where setup.sh --check build names something, and
# apt-get and dpkg are replaced by stand-ins that fail the run if called.
# usage: demo_test.sh SOURCE_DIR
set -u
source_dir=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/sealwort-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT

if ! lacking=$("$source_dir/scripts/setup.sh" --check build); then
  echo "skipped: scripts/setup.sh build would install $(echo "$lacking" | paste -sd' ')"
  exit 77
fi

# The tracked files as the working tree has them (links as links), or,
# outside a git checkout, the tree without what builds leave in it.
tree="$work/sealwort"
mkdir "$tree"
if git -C "$source_dir" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git -C "$source_dir" ls-files -z |
    (cd "$source_dir" && while IFS= read -r -d '' f; do
      [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"
    done) | tar -C "$source_dir" --null -T - -cf - | tar -C "$tree" -xf - || exit 1
else
  tar -C "$source_dir" --exclude='./build*' --exclude=./.deps --exclude=./.git \
    --exclude=node_modules -cf - . | tar -C "$tree" -xf - || exit 1
fi

mkdir "$work/bin"
for tool in apt-get apt dpkg sudo; do
  printf '#!/bin/sh\necho "demo.sh ran %s $*: this test installs nothing" >&2\nexit 1\n' "$tool" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done

mkdir "$work/tmp"
TMPDIR="$work/tmp" PATH="$work/bin:$PATH" "$tree/scripts/demo.sh" > "$work/out.txt" 2>&1
rc=$?
passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
[ "$rc" -eq 0 ] && pass || fail "demo.sh exited $rc"
# Outside the tree it leaves nothing: its scratch folder is gone.
[ -z "$(ls -A "$work/tmp")" ] && pass || fail "demo.sh left $(ls -A "$work/tmp") in TMPDIR"
message='"Hello from Sealwort"'
ciphertexts=()
for family in "message family (default passphrase)" "message family (password from a file)"; do
  # The section's decrypt line takes the ciphertext its encrypt line gave
  # and gives the message back.
  section=$(sed -n "/^== $family\$/,/^==/p" "$work/out.txt")
  ciphertext=$(sed -n "s|^encrypt $message  ->  \([A-Za-z0-9+/=]\{4,\}\)\$|\1|p" <<< "$section")
  [ -n "$ciphertext" ] && grep -qxF "decrypt $ciphertext  ->  $message" <<< "$section" && pass ||
    fail "no round trip under '== $family'"
  ciphertexts+=("$ciphertext")
done
[ "${ciphertexts[0]}" != "${ciphertexts[1]}" ] && pass ||
  fail "the password file's ciphertext is the default passphrase's: ${ciphertexts[0]}"
grep -qx "README.md: [0-9]* bytes -> ciphertext [0-9]* bytes -> decrypted [0-9]* bytes" "$work/out.txt" && pass ||
  fail "no line of the file's sizes"
grep -qx "decrypted file is identical to the original" "$work/out.txt" && pass ||
  fail "no line saying the decrypted file is identical"
[ -x "$tree/build/tools/sealwort" ] && [ ! -d "$tree/build/tests" ] && pass ||
  fail "demo.sh did not build the command alone, without the tests"
[ "$failed" -eq 0 ] || { echo "demo.sh's output:"; cat "$work/out.txt"; }
echo "demo: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
