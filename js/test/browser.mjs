// The page's side of chromium.mjs: the package as a page imports it (or
// the module the query names, then loading the wasm it names), and each
// case's outcome in window.sealwortResults.
import { asyncCases } from './async_cases.mjs';
import { cases, edgeCases } from './cases.mjs';

// What the modules give WebCrypto, seen before they load: the bytes of
// each encrypt and decrypt call, and of each key imported.
const subtle = { calls: [], keys: [] };
const watched = [['encrypt', subtle.calls], ['decrypt', subtle.calls], ['importKey', subtle.keys]];
for (const [name, seen] of watched) {
  const original = SubtleCrypto.prototype[name];
  SubtleCrypto.prototype[name] = function watching(...args) {
    const bytes = args[name === 'importKey' ? 1 : 2];
    seen.push(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));
    return original.apply(this, args);
  };
}

const query = new URLSearchParams(location.search);
const modulePath = query.get('module') ?? '/package/sealwort.mjs';
const sealwort = await import(modulePath);
// The same module served with its WebCrypto threshold at 0 (chromium.mjs).
const always = await import(`/always${modulePath}`);
if (query.get('wasm')) {
  await sealwort.loadWasm(query.get('wasm'));
  await always.loadWasm(query.get('wasm'));
}

async function text(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  return response.text();
}

const data = {
  contract: await text('/data/contract.tsv'),
  utf8: await text('/data/utf8.txt'),
  fixture: await text('/data/fixture.tsv'),
};
const results = [];
for (const [name, work, skip] of edgeCases(sealwort, await text('/data/edges.tsv'))) {
  if (!work) {
    results.push({ name: `edge table: ${name}`, ok: true, skip });
    continue;
  }
  try {
    work();
    results.push({ name: `edge table: ${name}`, ok: true });
  } catch (error) {
    results.push({ name: `edge table: ${name}`, ok: false, error: String(error?.stack ?? error) });
  }
}
for (const [name, work] of cases(sealwort, data)) {
  try {
    work();
    results.push({ name, ok: true });
  } catch (error) {
    results.push({ name, ok: false, error: String(error?.stack ?? error) });
  }
}
const asynchronous = [
  ...asyncCases(sealwort, data, 'asynchronous AES', { subtle, from: 4096 }),
  ...asyncCases(always, data, 'asynchronous AES, WebCrypto at every length', { subtle, from: 0 }),
];
for (const [name, work] of asynchronous) {
  try {
    await work();
    results.push({ name, ok: true });
  } catch (error) {
    results.push({ name, ok: false, error: String(error?.stack ?? error) });
  }
}
// Where the context has no crypto.subtle, the core answers.
Object.defineProperty(crypto, 'subtle', { value: undefined, configurable: true });
try {
  const before = subtle.calls.length;
  const cipher = sealwort.aesEncrypt(new Uint8Array(65536), 'key');
  const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
  const ok = same(await always.aesEncryptAsync(new Uint8Array(65536), 'key'), cipher)
    && same(await always.aesDecryptAsync(cipher, 'key'), new Uint8Array(65536))
    && subtle.calls.length === before;
  results.push({ name: 'asynchronous AES without crypto.subtle: the core', ok,
                 error: ok ? undefined : 'WebCrypto called, or a wrong answer' });
} catch (error) {
  results.push({ name: 'asynchronous AES without crypto.subtle: the core', ok: false, error: String(error) });
} finally {
  delete crypto.subtle;
}
window.sealwortResults = results;
