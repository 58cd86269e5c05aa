#!/usr/bin/env bash
# What the command's page promises of files it replaces and of mistyped
# options, each case as a user meets it.
# usage: claims_test.sh SEALWORT [NO_TMPFILE_SHIM]  (the shim, preloaded,
#        refuses O_TMPFILE; without it that half is left out)
set -u
S=$(realpath "$1")
NO_TMPFILE=
[ -n "${2:-}" ] && NO_TMPFILE=$(realpath "$2")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
umask 077
printf 'some data\n' > data.bin

echo "== the nearest option is named"
for case in "decrypt --pasword-file|--password-file" "aes-encrypt --key-hx|--key-hex" \
            "encrypt --thread|--threads"; do
  option=${case%%|*} nearest=${case#*|}
  # shellcheck disable=SC2086
  check "$option" 2 "unknown option '${option#* }' for ${option%% *} (did you mean '$nearest'?)" -- \
    "$S" $option x
done
check "no option near it" 2 "unknown option '--frobnicate'" -- "$S" decrypt --frobnicate x
lacks "nothing suggested far from every option" err.txt "did you mean"

echo "== a replaced file keeps its mode, owner and group"
# With O_TMPFILE and, through the preloaded shim, without it, where the
# file is written under a temporary name and renamed over the target; the
# target named directly or through a symbolic link; a read-only one under
# --force.
modes=(tmpfile)
[ -n "$NO_TMPFILE" ] && modes+=(named)
owner=$(id -u):$(id -g)
[ "$(id -u)" -eq 0 ] && owner=65534:65534
[ "$(id -u)" -eq 0 ] || echo "skipped: another owner kept on replace needs root to give the file one"
for mode in "${modes[@]}"; do
  preload=
  [ "$mode" = named ] && preload=$NO_TMPFILE
  for case in "target.enc|640|" "link.enc|640|" "target.enc|444|--force" "target.enc|604|"; do
    IFS='|' read -r name bits force <<< "$case"
    rm -f target.enc link.enc
    printf 'old\n' > target.enc
    [ "$name" = link.enc ] && ln -s target.enc link.enc
    chmod "$bits" target.enc
    [ "$(id -u)" -eq 0 ] && chown "$owner" target.enc
    # shellcheck disable=SC2086
    check "$mode: replace $name ($bits $owner) $force" 0 "" -- \
      env LD_PRELOAD="$preload" "$S" aes-encrypt -q $force --key-hex 00 data.bin -o "$name"
    [ "$(stat -c %u:%g:%a target.enc)" = "$owner:$bits" ] && pass ||
      fail "$mode: $name: owner, group and mode after replacing: $(stat -c %u:%g:%a target.enc)"
    [ "$name" != link.enc ] || [ -L link.enc ] && pass || fail "$mode: the link was replaced by a file"
    "$S" aes-decrypt --key-hex 00 target.enc -o back.bin && same "$mode: $name holds the new data" data.bin back.bin
    [ -z "$(find . -name '.sealwort-*')" ] && pass || fail "$mode: a temporary file was left"
  done
done
# Where the caller may not give the file its owner (a user replacing
# root's file in a folder open to all), the file becomes the caller's,
# with its mode kept, and the replace succeeds.
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$work"
  mkdir user shared && chmod 0777 shared
  cp "$S" user/sealwort
  cp "$(ldd "$S" | awk '/libsealwort/ { print $3 }')" user/
  chmod -R a+rX user
  printf 'old\n' > shared/root.enc && chmod 0646 shared/root.enc
  chmod 644 data.bin
  check "a user replaces root's file" 0 "" -- setpriv --reuid=65534 --regid=65534 --clear-groups -- \
    env LD_LIBRARY_PATH="$work/user" "$work/user/sealwort" aes-encrypt -q --key-hex 00 data.bin -o shared/root.enc
  [ "$(stat -c %u:%g:%a shared/root.enc)" = 65534:65534:646 ] && pass ||
    fail "owner, group and mode where the owner cannot be kept: $(stat -c %u:%g:%a shared/root.enc)"
fi

finish claims
