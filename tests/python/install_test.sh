#!/usr/bin/env bash
# The Python module installed the two ways its users install it, each into a
# fresh venv and checked there:
#   - the wheel that `cmake --build BUILD --target wheel` makes: tagged
#     manylinux for its glibc, its library stripped and needing nothing but
#     glibc, the licence files and the authors in its metadata; installed
#     and used with libcrypto++ masked (an empty file bound over it in a
#     mount namespace of its own, when root), SEALWORT_LIBRARY unset and
#     nothing on the loader's path: it must load its own copy;
#   - `pip install --no-build-isolation` of the source folder, offline: it
#     must load the system's libsealwort.so.1 (here the build's, on the
#     loader's path).
# usage: install_test.sh PYTHON SOURCE_DIR LIBRARY WORK_DIR BUILD_DIR
set -euo pipefail
python=$1 source=$2 library=$3 work=$4 build=$5
rm -rf "$work"
mkdir -p "$work"
fail() { echo "install_test: $*" >&2; exit 1; }
unset SEALWORT_LIBRARY LD_LIBRARY_PATH PYTHONPATH

cmake --build "$build" --target wheel > "$work/wheel.log" 2>&1 ||
  { tail -n 20 "$work/wheel.log" >&2; fail "the wheel target failed"; }
wheel=$(ls "$build"/dist/sealwort-*.whl)
case "${wheel##*/}" in
  sealwort-*-py3-none-manylinux_2_*_"$(uname -m)".whl) ;;
  *) fail "the wheel's tag does not name the glibc it needs: ${wheel##*/}" ;;
esac
mkdir "$work/unpacked"
"$python" -m zipfile -e "$wheel" "$work/unpacked"
bundled=$work/unpacked/sealwort/libsealwort.so.1
readelf -S "$bundled" | grep -q '\.debug_info' && fail "the wheel's library is not stripped"
needed=$(readelf -d "$bundled" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
for name in $needed; do
  case "$name" in
    libc.so.6 | libm.so.6 | ld-linux*) ;;
    *) fail "the wheel's library needs $name: $needed" ;;
  esac
done
for item in LICENSE THIRD-PARTY-NOTICES; do
  ls "$work"/unpacked/sealwort-*.dist-info/"$item" > /dev/null 2>&1 || fail "the wheel has no $item"
done
metadata=$(cat "$work"/unpacked/sealwort-*.dist-info/METADATA)
grep -q '^Author-email: ' <<< "$metadata" || fail "the wheel's METADATA names no author"
grep -q '^Project-URL: ' <<< "$metadata" || fail "the wheel's METADATA has no project URL"
url=$(sed -n 's/^Project-URL: Homepage, //p' <<< "$metadata")
grep -qxF "Home-page: $url" <<< "$metadata" || fail "the wheel's Home-page is not its Homepage ($url)"
grep -qx 'Classifier: License :: OSI Approved :: MIT License' <<< "$metadata" ||
  fail "the wheel's METADATA has no licence classifier"
grep -qx 'Description-Content-Type: text/markdown' <<< "$metadata" &&
  grep -q '^# sealwort$' <<< "$metadata" || fail "the wheel's METADATA does not carry python/README.md"

"$python" -m venv "$work/wheel-venv"
"$work/wheel-venv/bin/python" -m pip install -q --no-index --no-deps "$wheel" ||
  fail "pip could not install $wheel"
check_bundled=("$work/wheel-venv/bin/python" -I "$source/python/tests/check_installed.py" bundled)
cryptopp=$("$python" -c 'import ctypes.util; print(ctypes.util.find_library("crypto++") or "")')
cryptopp=$(realpath "/usr/lib/$(gcc -print-multiarch)/$cryptopp" 2> /dev/null || true)
if [ "$(id -u)" -eq 0 ] && [ -f "$cryptopp" ] && unshare --mount true 2> /dev/null; then
  (cd "$work" && unshare --mount --propagation private bash -euc '
    mount --bind /dev/null "$1"; shift
    if "$1" -c "import ctypes; ctypes.CDLL(\"libcrypto++.so.8\")" 2> /dev/null; then
      echo "install_test: libcrypto++ is not masked" >&2; exit 1
    fi
    "$@"' mask "$cryptopp" "${check_bundled[@]}") || fail "the wheel does not stand alone"
  echo "wheel: ${wheel##*/}, used with $cryptopp masked"
else
  (cd "$work" && "${check_bundled[@]}")
  echo "wheel: ${wheel##*/} (libcrypto++ not masked: that needs root and a mount namespace)"
fi

# The source folder as users have it (pip builds in it, so a copy).
cp -r "$source/python" "$work/pip-source"
# The source install needs the build backend, which the system has.
"$python" -m venv --system-site-packages "$work/pip-venv"
"$work/pip-venv/bin/python" -m pip install -q --no-index --no-deps --no-build-isolation \
  "$work/pip-source" > "$work/pip.log" 2>&1 || { tail -n 20 "$work/pip.log" >&2; fail "pip install failed"; }
(cd "$work" && LD_LIBRARY_PATH=$(dirname "$library") \
  "$work/pip-venv/bin/python" -I "$source/python/tests/check_installed.py" system)
