// The npm package's AES in a headless Chromium, against the native library,
// in one run: the synchronous functions (the WebAssembly core, all a page
// had before), the asynchronous ones as shipped (WebCrypto from the
// package's threshold on) and the asynchronous ones with WebCrypto at every
// length (the module served with its threshold at 0), at each length, so
// that the threshold can be read off where WebCrypto's column drops below
// the core's.  Rounds alternate between the columns; the table gives
// medians in nanoseconds per call, and the core's and the shipped
// functions' ratios to native.  EARLIER_PACKAGE_DIR, another build of the
// package, adds its column in the same rounds: its asynchronous functions
// where it has them, else its synchronous ones.  LENGTHS (bytes, comma
// separated) narrows the rows.
//   usage: NODE_PATH=js/test/node_modules node bench/js_browser_bench.mjs
//          SEALWORT_BENCH PACKAGE_DIR [EARLIER_PACKAGE_DIR]
//          (ROUNDS=5, LENGTHS, SEALWORT_CHROMIUM)
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';

const [nativeBench, packageDir, earlierDir] = process.argv.slice(2);
if (!nativeBench || !packageDir) {
  console.error('usage: node bench/js_browser_bench.mjs SEALWORT_BENCH PACKAGE_DIR [EARLIER_PACKAGE_DIR]');
  process.exit(2);
}
const { chromium } = createRequire(import.meta.url)('playwright-core');
const rounds = Number(process.env.ROUNDS ?? 5);
const lengths = process.env.LENGTHS ? process.env.LENGTHS.split(',').map(Number)
  : [256, 1024, 2048, 3072, 4096, 8192, 65536];
if (!lengths.every((length) => Number.isInteger(length) && length > 0)) {
  console.error(`js_browser_bench: LENGTHS=${process.env.LENGTHS} is not a list of byte counts`);
  process.exit(2);
}
const root = path.resolve(packageDir);
const earlierRoot = earlierDir && path.resolve(earlierDir);
// Earlier packages had one module for Node.js and browsers.
const earlierModule = earlierRoot && (existsSync(path.join(earlierRoot, 'sealwort.browser.mjs'))
  ? 'sealwort.browser.mjs' : 'sealwort.mjs');
const threshold = /const kWebCryptoAesFrom = \d+;/;

const server = http.createServer(async (request, response) => {
  const { pathname } = new URL(request.url, 'http://127.0.0.1');
  if (pathname === '/') {
    response.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><title>bench</title>');
    return;
  }
  const [, folder, name] =
    /^\/(package|always|earlier)\/(sealwort\.browser\.mjs|sealwort\.mjs|sealwort\.wasm)$/.exec(pathname) ?? [];
  try {
    if (!name || (folder === 'earlier' && !earlierRoot)) throw new Error('not served');
    let body = await readFile(path.join(folder === 'earlier' ? earlierRoot : root, name));
    if (folder === 'always' && name.endsWith('.mjs')) {
      const code = body.toString('utf8');
      if (!threshold.test(code)) throw new Error('the module has no WebCrypto threshold');
      body = code.replace(threshold, 'const kWebCryptoAesFrom = 0;');
    }
    response.writeHead(200, { 'content-type': name.endsWith('.wasm') ? 'application/wasm' : 'text/javascript' });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: process.env.SEALWORT_CHROMIUM || '/usr/bin/chromium', args: ['--disable-gpu'],
});

// Per call in the page: calls in a row (each awaited) until 200 ms pass.
async function pageRound(page) {
  return page.evaluate(async ([lengthsIn, earlierIn]) => {
    const shipped = await import('/package/sealwort.browser.mjs');
    await shipped.ready;
    const always = await import('/always/sealwort.browser.mjs');
    const earlier = earlierIn && await import(`/earlier/${earlierIn}`);
    if (earlier) await earlier.ready;
    const best = (module, name) => module[`${name}Async`] ?? module[name];
    const key = new Uint8Array(32).fill(7);
    const perCall = async (work) => {
      for (let n = 1; ; n *= 2) {
        const start = performance.now();
        for (let i = 0; i < n; ++i) await work();
        const ms = performance.now() - start;
        if (ms > 200) return (ms * 1e6) / n;
      }
    };
    const out = {};
    for (const length of lengthsIn) {
      const data = new Uint8Array(length).fill(1);
      const cipher = shipped.aesEncrypt(data, key);
      const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
      if (!same(await always.aesDecryptAsync(cipher, key), data)
          || !same(await always.aesEncryptAsync(data, key), cipher)) {
        throw new Error(`WebCrypto disagrees at ${length} bytes`);
      }
      if (earlier && (!same(await best(earlier, 'aesDecrypt')(cipher, key), data)
                      || !same(await best(earlier, 'aesEncrypt')(data, key), cipher))) {
        throw new Error(`the earlier package disagrees at ${length} bytes`);
      }
      out[length] = {
        decrypt: [await perCall(() => shipped.aesDecrypt(cipher, key)),
                  await perCall(() => shipped.aesDecryptAsync(cipher, key)),
                  await perCall(() => always.aesDecryptAsync(cipher, key)),
                  ...(earlier ? [await perCall(() => best(earlier, 'aesDecrypt')(cipher, key))] : [])],
        encrypt: [await perCall(() => shipped.aesEncrypt(data, key)),
                  await perCall(() => shipped.aesEncryptAsync(data, key)),
                  await perCall(() => always.aesEncryptAsync(data, key)),
                  ...(earlier ? [await perCall(() => best(earlier, 'aesEncrypt')(data, key))] : [])],
      };
    }
    return out;
  }, [lengths, earlierModule]);
}

const samples = {};
const nativeSamples = {};
try {
  const page = await browser.newPage();
  await page.goto(`${address}/`);  // an origin of 127.0.0.1: a secure context
  if (!(await page.evaluate(() => Boolean(globalThis.crypto?.subtle)))) throw new Error('no crypto.subtle');
  for (let round = 0; round < rounds; ++round) {
    const report = JSON.parse(execFileSync(nativeBench, ['--benchmark_filter=^SealwortAes(En|De)crypt/(1024|65536)$',
      '--benchmark_format=json', '--benchmark_min_time=0.2'], { encoding: 'utf8' }));
    for (const b of report.benchmarks) (nativeSamples[b.name] ??= []).push(b.real_time);
    const got = await pageRound(page);
    for (const [length, rows] of Object.entries(got)) {
      for (const [way, values] of Object.entries(rows)) {
        values.forEach((value, i) => ((samples[`${way} ${length}`] ??= [[], [], [], []])[i]).push(value));
      }
    }
  }
} finally {
  await browser.close();
  server.close();
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ns = (value) => (value === undefined ? '–' : Math.round(value).toLocaleString('en'));
console.log(`Chromium ${browser.version()}, ${rounds} rounds, medians in ns per call\n`);
console.log('| Row | core (aesDecrypt / aesEncrypt) | shipped async | WebCrypto always | native C '
            + `| core / native | shipped / native |${earlierRoot ? ' earlier package |' : ''}`);
console.log(`|---|---|---|---|---|---|---|${earlierRoot ? '---|' : ''}`);
for (const way of ['decrypt', 'encrypt']) {
  for (const length of lengths) {
    const [core, shipped, always, earlier] = samples[`${way} ${length}`].map(median);
    const name = `SealwortAes${way === 'decrypt' ? 'De' : 'En'}crypt/${length}`;
    const native = nativeSamples[name] ? median(nativeSamples[name]) : undefined;
    const ratio = (value) => (native ? (value / native).toFixed(1) : '–');
    console.log(`| AES ${way} ${length} B | ${ns(core)} | ${ns(shipped)} | ${ns(always)} | ${ns(native)} | `
                + `${ratio(core)} | ${ratio(shipped)} |${earlierRoot ? ` ${ns(earlier)} |` : ''}`);
  }
}
