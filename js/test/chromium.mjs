// The package's tests (cases.mjs) in a headless Chromium, on a page served
// from 127.0.0.1 that loads the package as a browser does: an ES module
// and its WebAssembly file, fetched relative to the module.
//   usage: chromium.mjs [MODULE [WASM]]: the page imports MODULE (a path the
//   server gives, by default /package/sealwort.mjs) and, where given, loads
//   WASM with loadWasm() first.
//   SEALWORT_JS_BUNDLE  a folder served as /bundle/ (a bundle of the package)
//   SEALWORT_JS_CSP     the Content-Security-Policy every response carries
//   SEALWORT_CHROMIUM (else chromium on PATH), and node.test.mjs's settings
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

const here = path.dirname(fileURLToPath(import.meta.url));
const roots = {
  package: path.resolve(setting('SEALWORT_JS_PACKAGE')),
  test: here,
  ...(process.env.SEALWORT_JS_BUNDLE ? { bundle: path.resolve(process.env.SEALWORT_JS_BUNDLE) } : {}),
};
const files = {
  '/data/contract.tsv': setting('SEALWORT_CONTRACT'),
  '/data/utf8.txt': path.join(setting('SEALWORT_SOURCE_DIR'), 'tests/data/utf8_decoding.txt'),
  '/data/fixture.tsv': setting('SEALWORT_JS_FIXTURE'),
  '/data/edges.tsv': path.join(setting('SEALWORT_SOURCE_DIR'), 'tests/data/edges.tsv'),
};
const types = { '.mjs': 'text/javascript', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.html': 'text/html', '.json': 'application/json' };

// A file of one of the roots, or of `files`; nothing outside them.
function fileFor(pathname) {
  if (files[pathname]) return files[pathname];
  const [, root, rest] = /^\/([a-z]+)\/(.*)$/.exec(pathname) ?? [];
  if (!roots[root]) return null;
  const file = path.resolve(roots[root], rest);
  return file.startsWith(roots[root] + path.sep) ? file : null;
}

// Under /always/, every file as it is elsewhere, but a module's WebCrypto
// threshold set to 0, so that every AES call of it goes to WebCrypto.
const kThreshold = /\bkWebCryptoAesFrom = \d+;/;
async function bodyOf(url) {
  const pathname = decodeURIComponent(new URL(url, 'http://127.0.0.1').pathname);
  const always = pathname.startsWith('/always/');
  const file = fileFor(always ? pathname.slice('/always'.length) : pathname);
  if (!file) throw new Error('not served');
  const body = await readFile(file);
  if (!always || !/\.m?js$/.test(file)) return [file, body];
  const code = body.toString('utf8');
  if (!kThreshold.test(code)) throw new Error(`${file} has no WebCrypto threshold`);
  return [file, code.replace(kThreshold, 'kWebCryptoAesFrom = 0;')];
}

const server = http.createServer(async (request, response) => {
  try {
    const [file, body] = await bodyOf(request.url);
    // The strictest policy the package works under: its own scripts, and
    // compiling WebAssembly ('wasm-unsafe-eval'), which js/README.md names.
    response.writeHead(200, {
      'content-type': types[path.extname(file)] ?? 'text/plain',
      'content-security-policy': process.env.SEALWORT_JS_CSP
        ?? "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src data:",
    });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: process.env.SEALWORT_CHROMIUM || 'chromium',
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
let failed = 0;
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => console.log(`page: ${message.text()}`));
  const [module, wasm] = process.argv.slice(2);
  const query = new URLSearchParams({ ...(module ? { module } : {}), ...(wasm ? { wasm } : {}) });
  await page.goto(`${address}/test/browser.html?${query}`);
  const results = await Promise.race([
    page.waitForFunction(() => window.sealwortResults, null, { timeout: 300000 })
      .then((handle) => handle.jsonValue()),
    new Promise((resolve, reject) => page.on('pageerror', reject)),
  ]);
  console.log(`Chromium ${browser.version()}, driven from Node.js ${process.version}`);
  for (const result of results) {
    const note = result.skip ? ` # SKIP ${result.skip}` : (result.ok ? '' : `\n  ${result.error}`);
    console.log(`${result.ok ? 'ok' : 'not ok'} - ${result.name}${note}`);
    if (!result.ok) failed += 1;
  }
  if (results.length === 0) throw new Error('the page ran no tests');
  if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
} finally {
  await browser.close();
  server.close();
}
if (failed) {
  console.error(`${failed} failed in Chromium`);
  process.exit(1);
}
