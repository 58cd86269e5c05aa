#!/usr/bin/env bash
# The package as npm publishes it: `npm pack` of the built package folder,
# installed offline into a fresh project, where the Node.js tests, the
# Chromium page and a TypeScript consumer (tsc --strict, ES module and
# CommonJS) run against the installed copy.
#   usage: package_test.sh WORK_DIR   (with node.test.mjs's settings)
set -euo pipefail
work=$1
tests=$(cd "$(dirname "$0")" && pwd)
fail() { echo "package_test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/project"
version=$(node -p "require(process.argv[1]).version" "$SEALWORT_JS_PACKAGE/package.json")
tarball=$(cd "$work" && npm pack --silent "$SEALWORT_JS_PACKAGE")
[ "$tarball" = "sealwort-$version.tgz" ] || fail "npm pack made $tarball, not sealwort-$version.tgz"
listed=$(tar -tzf "$work/$tarball" | sort | tr '\n' ' ')
expected="package/LICENSE package/README.md package/THIRD-PARTY-NOTICES package/package.json package/sealwort.browser.mjs package/sealwort.cjs package/sealwort.d.cts package/sealwort.d.ts package/sealwort.mjs package/sealwort.wasm "
[ "$listed" = "$expected" ] || fail "the tarball holds: $listed"

cd "$work/project"
npm init -y > /dev/null
npm pkg set type=module
npm install --offline --no-audit --no-fund "../$tarball" > /dev/null
installed=$work/project/node_modules/sealwort
[ -f "$installed/sealwort.wasm" ] || fail "npm install left no sealwort.wasm in $installed"

SEALWORT_JS_PACKAGE=$installed node --test "$tests/node.test.mjs"
SEALWORT_JS_PACKAGE=$installed node "$tests/chromium.mjs"

# Bundles of the installed package made by esbuild: for browsers (the
# "browser" condition, no node: imports), its .wasm beside the bundle and,
# in a second run, loaded from elsewhere with loadWasm(); and for Node.js.
esbuild=$tests/node_modules/.bin/esbuild
echo "export * from 'sealwort';" > entry.mjs
"$esbuild" entry.mjs --bundle --format=esm --platform=browser --log-level=warning --outfile=bundle/sealwort.mjs
grep -q "node:" bundle/sealwort.mjs && fail "the browser bundle names a node: module"
"$esbuild" entry.mjs --bundle --format=esm --platform=node --log-level=warning --outfile=node-bundle/sealwort.mjs
cp "$installed/sealwort.wasm" node-bundle/
check='const s = await import(process.argv[1]); const c = s.encryptMessage("Hello, world", { password: "password" });
console.log(c, s.decryptMessage(c, { password: "password" }));'
[ "$(node --input-type=module -e "$check" "$PWD/node-bundle/sealwort.mjs")" = "+ipoYT4heZQnB5moMg== Hello, world" ] \
  || fail "the Node.js bundle did not answer"
SEALWORT_JS_BUNDLE=$PWD/bundle node "$tests/chromium.mjs" /bundle/sealwort.mjs /package/sealwort.wasm
cp "$installed/sealwort.wasm" bundle/
SEALWORT_JS_BUNDLE=$PWD/bundle node "$tests/chromium.mjs" /bundle/sealwort.mjs

cp "$tests/consumer/index.ts" "$tests/consumer/require.cts" "$tests/consumer/tsconfig.json" .
"$tests/node_modules/.bin/tsc" -p tsconfig.json
expected_cipher="+ipoYT4heZQnB5moMg== DECRYPTION_FAILED 4"
[ "$(node out/index.js)" = "$expected_cipher" ] || fail "the ES module consumer printed: $(node out/index.js)"
[ "$(node out/require.cjs)" = "+ipoYT4heZQnB5moMg== 32" ] || fail "the CommonJS consumer printed: $(node out/require.cjs)"
echo "package_test: $tarball installs and passes in Node.js, Chromium, esbuild's bundles and tsc --strict"
