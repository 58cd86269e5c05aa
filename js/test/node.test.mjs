// The package's tests in Node.js: cases.mjs, and what only Node can check
// (the header's version and limits, CommonJS, buffers of gigabytes).
//   SEALWORT_JS_PACKAGE  the package folder (built, or installed by npm)
//   SEALWORT_JS_LARGE    1: the cases that fill 4 GiB of WebAssembly memory
//   SEALWORT_CONTRACT, SEALWORT_JS_FIXTURE, SEALWORT_SOURCE_DIR
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import test from 'node:test';
import { pathToFileURL } from 'node:url';
import { Worker } from 'node:worker_threads';

import { cases } from './cases.mjs';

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
  let code;
  try { cjs.encryptMessage('a'); } catch (error) { code = error.code; }
  if (code !== 'NOT_READY') throw new Error(`before ready: ${code}`);
  await cjs.ready;
  const cipher = cjs.encryptMessage('Hello, world', { password: 'password' });
  if (cipher !== s.encryptMessage('Hello, world', { password: 'password' })) throw new Error(cipher);
  if (cjs.MAX_KEY_LENGTH !== 32) throw new Error(`MAX_KEY_LENGTH ${cjs.MAX_KEY_LENGTH}`);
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
