// The package's tests in Node.js: cases.mjs, and what only Node can check
// (the header's version and limits, CommonJS, buffers of gigabytes).
//   SEALWORT_JS_PACKAGE  the package folder (built, or installed by npm)
//   SEALWORT_JS_LARGE    1: the cases that fill 4 GiB of WebAssembly memory
//   SEALWORT_JS_DIFFERENTIAL  make_differential's cases
//   SEALWORT_CONTRACT, SEALWORT_JS_FIXTURE, SEALWORT_SOURCE_DIR
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { pathToFileURL } from 'node:url';
import { Worker } from 'node:worker_threads';

import { asyncCases } from './async_cases.mjs';
import { cases, edgeCases } from './cases.mjs';

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

const packageDir = setting('SEALWORT_JS_PACKAGE');
const source = setting('SEALWORT_SOURCE_DIR');
const s = await import(pathToFileURL(path.join(packageDir, 'sealwort.mjs')).href);
const data = {
  contract: readFileSync(setting('SEALWORT_CONTRACT'), 'utf8'),
  utf8: readFileSync(path.join(source, 'tests/data/utf8_decoding.txt'), 'utf8'),
  fixture: readFileSync(setting('SEALWORT_JS_FIXTURE'), 'utf8'),
};

const large = process.env.SEALWORT_JS_LARGE === '1';
for (const [name, work] of cases(s, data, { large })) test(name, work);
for (const [name, work] of asyncCases(s, data, 'asynchronous AES')) test(name, work);
const edges = readFileSync(path.join(source, 'tests/data/edges.tsv'), 'utf8');
for (const [name, work, skip] of edgeCases(s, edges)) {
  test(`edge table: ${name}`, skip ? { skip } : {}, work ?? (() => {}));
}

test("a differential against the native library's UTF-8 forms: 100,000 random cases", () => {
  const text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
  const fromHex = (field) => Buffer.from(field, 'hex');
  const string = (field) => text.decode(fromHex(field));
  const counts = new Map();
  const mismatches = [];
  const held = (kind, klass, ok, what) => {
    const key = `${kind}/${klass}`;
    counts.set(key, (counts.get(key) ?? 0) + 1);
    if (!ok && mismatches.length < 5) mismatches.push(`${key}: ${what}`);
  };
  for (const line of readFileSync(setting('SEALWORT_JS_DIFFERENTIAL'), 'utf8').split('\n')) {
    if (!line) continue;
    const [kind, klass, a, b, c, d, e] = line.split('\t');
    const password = kind === 'aes' ? null : string(a);
    if (kind === 'text') {
      const cipher = fromHex(c).toString('latin1');
      const message = string(b);
      const got = s.encryptMessage(message, { password });
      held(kind, klass, got === cipher && s.decryptMessage(got, { password }) === message, b);
    } else if (kind === 'repair') {
      const cipher = fromHex(c).toString('latin1');
      held(kind, klass, s.encryptMessage(fromHex(b), { password }) === cipher
           && s.decryptMessage(cipher, { password }) === string(d), b);
    } else if (kind === 'noisy') {
      const noisy = string(b);
      let got;
      try { got = s.decryptMessage(noisy, { password }); } catch (error) { got = error.code; }
      held(kind, klass, got === (d === 'ok' ? string(c) : 'DECRYPTION_FAILED'), b);
    } else if (kind === 'aes') {
      const [key, data] = [fromHex(a), string(b)];
      const got = s.aesEncrypt(data, key);
      held(kind, klass, Buffer.from(got).equals(fromHex(c)) && s.aesDecryptText(got, key) === data, b);
    } else {
      throw new Error(`a differential case of no known kind: ${kind}`);
    }
  }
  const total = [...counts.values()].reduce((sum, n) => sum + n, 0);
  console.log(`differential: ${total} cases, ${[...counts].map(([k, n]) => `${k} ${n}`).join(', ')}`);
  if (mismatches.length) throw new Error(`mismatches, the first: ${mismatches.join('; ')}`);
  if (total !== 100000 || ![...counts.keys()].filter((k) => k.endsWith('/bom')).length) {
    throw new Error(`${total} cases`);
  }
});

test("a ciphertext past the engine's longest string is refused before any copy", () => {
  let error;
  try { s.encryptMessage(new Uint8Array(402653166)); } catch (caught) { error = caught; }
  if (error?.code !== 'LIMIT' || !/past the longest string \(536870888\)/.test(error.message)) {
    throw new Error(`a message of 402653166 bytes: ${error}`);
  }
});

test("the header's limits and version", () => {
  const header = readFileSync(path.join(source, 'include/sealwort.h'), 'utf8');
  const define = (name) => Number(new RegExp(`#define ${name} (\\d+)`).exec(header)[1]);
  for (const name of ['MAX_KEY_LENGTH', 'AES_MAX_PLAINTEXT', 'MAX_MESSAGE_LENGTH']) {
    if (s[name] !== define(`SEALWORT_${name}`)) throw new Error(`${name} is ${s[name]}`);
  }
  const version = ['MAJOR', 'MINOR', 'PATCH'].map((p) => define(`SEALWORT_VERSION_${p}`)).join('.');
  const { version: packaged } = JSON.parse(readFileSync(path.join(packageDir, 'package.json')));
  if (packaged !== version) throw new Error(`package ${packaged}, library ${version}`);
});

test('CommonJS: the same functions once ready, and NOT_READY before', async () => {
  const cjs = createRequire(import.meta.url)(path.join(packageDir, 'sealwort.cjs'));
  const before = [cjs.MAX_KEY_LENGTH, cjs.AES_MAX_PLAINTEXT, cjs.MAX_MESSAGE_LENGTH];
  if (before.join() !== [s.MAX_KEY_LENGTH, s.AES_MAX_PLAINTEXT, s.MAX_MESSAGE_LENGTH].join()) {
    throw new Error(`the limits before ready: ${before}`);
  }
  let code;
  try { cjs.encryptMessage('a'); } catch (error) { code = error.code; }
  if (code !== 'NOT_READY') throw new Error(`before ready: ${code}`);
  await cjs.ready;
  const cipher = cjs.encryptMessage('Hello, world', { password: 'password' });
  if (cipher !== s.encryptMessage('Hello, world', { password: 'password' })) throw new Error(cipher);
  if (cjs.MAX_KEY_LENGTH !== 32) throw new Error(`MAX_KEY_LENGTH ${cjs.MAX_KEY_LENGTH}`);
});

// A module whose core exits as it starts: proc_exit, the one way the core
// stops, in a WebAssembly module of 87 bytes written out here.
const exitingModule = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
  0x01, 0x08, 0x02, 0x60, 0x01, 0x7f, 0x00, 0x60, 0x00, 0x00, // types (i32) -> (), () -> ()
  0x02, 0x24, 0x01, 0x16, ...new TextEncoder().encode('wasi_snapshot_preview1'),
  0x09, ...new TextEncoder().encode('proc_exit'), 0x00, 0x00, // import proc_exit: function 0
  0x03, 0x02, 0x01, 0x01, // function 1 of type () -> ()
  0x07, 0x0f, 0x01, 0x0b, ...new TextEncoder().encode('_initialize'), 0x00, 0x01,
  0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x03, 0x10, 0x00, 0x0b, // proc_exit(3)
]);

test('ABORTED: a core that exits rejects with ABORTED, then NOT_READY until loadWasm', async () => {
  const alone = mkdtempSync(path.join(tmpdir(), 'sealwort-'));
  try {
    copyFileSync(path.join(packageDir, 'sealwort.mjs'), path.join(alone, 'sealwort.mjs'));
    const m = await import(pathToFileURL(path.join(alone, 'sealwort.mjs')).href);
    const bytes = readFileSync(path.join(packageDir, 'sealwort.wasm'));
    const cipher = s.encryptMessage('Hello, world', { password: 'password' });
    const call = () => {
      try { return m.encryptMessage('Hello, world', { password: 'password' }); } catch (error) { return error.code; }
    };
    await m.loadWasm(bytes);
    if (call() !== cipher) throw new Error(`before: ${call()}`);
    const stopped = await m.loadWasm(exitingModule).then(() => null, (e) => e);
    if (stopped?.code !== 'ABORTED' || !stopped.message.includes('status 3')) {
      throw new Error(`a core that exits: ${stopped}`);
    }
    if (call() !== 'NOT_READY') throw new Error(`a call after it: ${call()}`);
    await m.loadWasm(bytes);
    if (call() !== cipher) throw new Error(`after loadWasm: ${call()}`);
  } finally {
    rmSync(alone, { recursive: true });
  }
});

test('workers: each its own instance, all at the same time, the same answers', async () => {
  const messages = Array.from({ length: 500 }, (_, i) => `message ${i} `.repeat(1 + (i % 9)));
  const expected = messages.map((m) => s.encryptMessage(m, { password: 'password' }));
  const url = pathToFileURL(path.join(packageDir, 'sealwort.mjs')).href;
  const script = new URL('./worker.mjs', import.meta.url);
  const results = await Promise.all(Array.from({ length: 4 }, () => new Promise((resolve, reject) => {
    const worker = new Worker(script, { workerData: { url, messages } });
    worker.once('message', resolve);
    worker.once('error', reject);
  })));
  for (const got of results) {
    if (JSON.stringify(got) !== JSON.stringify(expected)) throw new Error('a worker disagrees');
  }
});

test('loadWasm: a module without sealwort.wasm beside it fails each call, until told where it is', async () => {
  const alone = mkdtempSync(path.join(tmpdir(), 'sealwort-'));
  try {
    copyFileSync(path.join(packageDir, 'sealwort.mjs'), path.join(alone, 'sealwort.mjs'));
    const m = await import(pathToFileURL(path.join(alone, 'sealwort.mjs')).href);
    const code = () => { try { m.encryptMessage('a'); } catch (error) { return error.code; } return 'none'; };
    if (code() !== 'LOAD_FAILED') throw new Error(`a call with no sealwort.wasm: ${code()}`);
    const rejected = await m.ready.then(() => 'resolved', (error) => error.code);
    if (rejected !== 'LOAD_FAILED') throw new Error(`ready: ${rejected}`);
    const wasmFile = path.join(packageDir, 'sealwort.wasm');
    const bytes = readFileSync(wasmFile);
    const cipher = s.encryptMessage('Hello, world', { password: 'password' });
    for (const source of [bytes, new Response(bytes), await WebAssembly.compile(bytes),
      pathToFileURL(wasmFile).href, pathToFileURL(wasmFile)]) {
      await m.loadWasm(source);
      if (m.encryptMessage('Hello, world', { password: 'password' }) !== cipher) {
        throw new Error(`loaded from a ${source.constructor.name}: another ciphertext`);
      }
    }
    const missing = await m.loadWasm(pathToFileURL(path.join(alone, 'x.wasm'))).then(() => null, (e) => e);
    if (missing?.code !== 'LOAD_FAILED' || !missing.message.includes('x.wasm')) {
      throw new Error(`a missing file: ${missing}`);
    }
    if (code() !== 'none') throw new Error('a failed load dropped the loaded module');
  } finally {
    rmSync(alone, { recursive: true });
  }
});
