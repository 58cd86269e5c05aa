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
  chmod -R a+rX user
  printf 'old\n' > shared/root.enc && chmod 0646 shared/root.enc
  chmod 644 data.bin
  check "a user replaces root's file" 0 "" -- setpriv --reuid=65534 --regid=65534 --clear-groups -- \
    "$work/user/sealwort" aes-encrypt -q --key-hex 00 data.bin -o shared/root.enc
  [ "$(stat -c %u:%g:%a shared/root.enc)" = 65534:65534:646 ] && pass ||
    fail "owner, group and mode where the owner cannot be kept: $(stat -c %u:%g:%a shared/root.enc)"
fi

echo "== a new file takes its input's permission bits, within the umask"
# (input, its mode, umask, the new file's mode): a file named, a file as
# standard input (its bits too) and a pipe, which gives 0666 within the
# umask.
for case in "file 755 022 755" "file 600 022 600" "file 664 022 644" "file 640 077 600" \
            "stdin 640 022 640" "pipe 600 027 640" "pipe 600 002 664"; do
  read -r input bits mask want <<< "$case"
  rm -f new.enc input.bin
  cp data.bin input.bin
  chmod "$bits" input.bin
  case "$input" in
    file) (umask "$mask"; "$S" aes-encrypt -q --key-hex 00 input.bin -o new.enc) ;;
    stdin) (umask "$mask"; "$S" aes-encrypt -q --key-hex 00 -o new.enc < input.bin) ;;
    pipe) (umask "$mask"; cat input.bin | "$S" aes-encrypt -q --key-hex 00 -o new.enc) ;;
  esac
  [ "$(stat -c %a new.enc 2> /dev/null)" = "$want" ] && pass ||
    fail "$input $bits under umask $mask: $(stat -c %a new.enc 2>&1), want $want"
done

echo "== progress under a terminal"
# Input that pauses 1.5 s: a job past a second shows its progress unless
# --no-progress or -q; a job done within a second shows none.
slow="(cat data.bin; sleep 1.5; cat data.bin)"
for case in "shown||1" "shown|--progress|1" "none|--no-progress|0" "none|-q|0" "quick||0"; do
  IFS='|' read -r name option want <<< "$case"
  source="$slow"
  [ "$name" = quick ] && source="cat data.bin"
  script -qec "$source | '$S' aes-encrypt $option --key-hex 00 -o progress.enc" /dev/null > tty.txt
  got=0
  grep -q 'sealwort: [0-9.]* [KMG]\?i\?B, [0-9.]* [KMG]\?i\?B/s' tty.txt && got=1
  [ "$got" = "$want" ] && pass || fail "progress ${option:-by default} ($name): $(tr -d '\033' < tty.txt | head -c 300)"
done

echo "== files stream through in constant memory"
# The peak for 256 MiB is that for 8 MiB, give or take 2 MiB, and under
# 16 MiB, through every AES form.  A sanitizer's shadow memory adds tens of
# MiB of its own: there only the difference is held.
cap=16384
nm -D "$S" 2> /dev/null | grep -q __asan_init && cap=
truncate -s 8M small.bin
truncate -s 256M large.bin
peak() { /usr/bin/time -f %M -o peak.txt "$@" 2> /dev/null && tail -n 1 peak.txt; }
for form in "" --base64; do
  for size in small large; do
    "$S" aes-encrypt $form --key-hex 00 "$size.bin" -o "$size.enc"
  done
  for command in aes-encrypt:bin aes-decrypt:enc; do
    small=$(peak "$S" "${command%:*}" $form --key-hex 00 "small.${command#*:}" -o out.bin)
    large=$(peak "$S" "${command%:*}" $form --key-hex 00 "large.${command#*:}" -o out.bin)
    [ -n "$small" ] && [ -n "$large" ] && [ "$large" -lt $((small + 2048)) ] &&
      { [ -z "$cap" ] || [ "$large" -lt "$cap" ]; } && pass ||
      fail "${command%:*} $form: peak $large KiB for 256 MiB, $small KiB for 8 MiB"
  done
done
rm -f small.* large.* out.bin

finish claims
