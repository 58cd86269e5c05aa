#!/usr/bin/env bash
# The Python module installed the two ways its users install it, each into a
# fresh venv and checked there with the library just built:
#   - the wheel `python3 -m build --no-isolation --wheel` makes with the
#     library inside, used with SEALWORT_LIBRARY unset and nothing on the
#     loader's path: it must load its own copy;
#   - `pip install --no-build-isolation` of the source folder, offline: it
#     must load the system's libsealwort.so.1 (here the build's, on the
#     loader's path).
# usage: install_test.sh PYTHON SOURCE_DIR LIBRARY WORK_DIR
set -euo pipefail
python=$1 source=$2 library=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
fail() { echo "install_test: $*" >&2; exit 1; }
unset SEALWORT_LIBRARY LD_LIBRARY_PATH PYTHONPATH

# Builds write into the folder they build, so each gets a copy.
cp -r "$source/python" "$work/wheel-source"
cp -r "$source/python" "$work/pip-source"

(cd "$work/wheel-source" &&
  SEALWORT_WHEEL_LIBRARY=$library "$python" -m build --no-isolation --wheel --outdir "$work/dist" .) \
  > "$work/build.log" 2>&1 || { tail -n 20 "$work/build.log" >&2; fail "the wheel build failed"; }
wheel=$(ls "$work"/dist/sealwort-*-py3-none-linux_*.whl 2> /dev/null) ||
  fail "no platform wheel in $work/dist: $(ls "$work/dist")"
"$python" -m venv "$work/wheel-venv"
"$work/wheel-venv/bin/python" -m pip install -q --no-index --no-deps "$wheel" ||
  fail "pip could not install $wheel"
(cd "$work" && "$work/wheel-venv/bin/python" -I "$source/python/tests/check_installed.py" bundled)

# The source install needs the build backend, which the system has.
"$python" -m venv --system-site-packages "$work/pip-venv"
"$work/pip-venv/bin/python" -m pip install -q --no-index --no-deps --no-build-isolation \
  "$work/pip-source" > "$work/pip.log" 2>&1 || { tail -n 20 "$work/pip.log" >&2; fail "pip install failed"; }
(cd "$work" && LD_LIBRARY_PATH=$(dirname "$library") \
  "$work/pip-venv/bin/python" -I "$source/python/tests/check_installed.py" system)
