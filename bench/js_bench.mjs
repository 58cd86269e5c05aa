// The npm package's speed against the native library, in one run: message
// calls at 16 B, 256 B and 4 KiB (the native figures from sealwort_bench's
// C loop), AES over 64 KiB against node:crypto's aes-256-cbc, and the cost
// of one short AES call.  Rounds alternate between the sides (and between
// packages, to compare builds); the table gives medians, in nanoseconds
// per call, and the last package's ratio to the native library.
//   usage: node bench/js_bench.mjs SEALWORT_BENCH PACKAGE_DIR... (ROUNDS=5)
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [nativeBench, ...packageDirs] = process.argv.slice(2);
if (!nativeBench || packageDirs.length === 0) {
  console.error('usage: node bench/js_bench.mjs SEALWORT_BENCH PACKAGE_DIR...');
  process.exit(2);
}
const rounds = Number(process.env.ROUNDS ?? 5);
const packages = [];
for (const dir of packageDirs) {
  packages.push(await import(pathToFileURL(path.resolve(dir, 'sealwort.mjs')).href));
}
const s = packages[0];

// The build's AES IV, read off a known answer: the first block of the
// encryption of nothing under the empty key is E(IV ^ padding).
function ivOf() {
  const empty = s.aesEncrypt(new Uint8Array(0), new Uint8Array(0));
  const key = new Uint8Array(32).fill(0x80);
  const decipher = crypto.createDecipheriv('aes-256-ecb', key, null).setAutoPadding(false);
  const block = decipher.update(empty);
  return block.map((b) => b ^ 16);
}
const iv = ivOf();

function perCall(work) {
  let n = 1;
  for (;;) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < n; ++i) work();
    const ns = Number(process.hrtime.bigint() - start);
    if (ns > 2e8) return ns / n;
    n *= 2;
  }
}

const password = 'password';
const rows = [];
for (const size of [16, 256, 4096]) {
  const message = 'x'.repeat(size);
  const cipher = s.encryptMessage(message, { password });
  rows.push([`message encrypt ${size} B`, (m) => m.encryptMessage(message, { password }),
             `SealwortEncryptMessage/${size}/real_time/threads:1`]);
  rows.push([`message decrypt ${size} B`, (m) => m.decryptMessage(cipher, { password }),
             `SealwortDecryptMessage/${size}/real_time/threads:1`]);
}
const key = new Uint8Array(32).fill(7);
const data = new Uint8Array(64 << 10).fill(1);
const aesCipher = s.aesEncrypt(data, key);
const nodeEncrypt = (bytes) => {
  const c = crypto.createCipheriv('aes-256-cbc', key, iv);
  return Buffer.concat([c.update(bytes), c.final()]);
};
const nodeDecrypt = (bytes) => {
  const d = crypto.createDecipheriv('aes-256-cbc', key, iv);
  return Buffer.concat([d.update(bytes), d.final()]);
};
if (!nodeEncrypt(data).equals(Buffer.from(aesCipher))) throw new Error('node:crypto disagrees');
rows.push(['AES encrypt 64 KiB', (m) => m.aesEncrypt(data, key), 'SealwortAesEncrypt/65536',
           () => nodeEncrypt(data)]);
rows.push(['AES decrypt 64 KiB', (m) => m.aesDecrypt(aesCipher, key), 'SealwortAesDecrypt/65536',
           () => nodeDecrypt(aesCipher)]);
const small = data.subarray(0, 16);
rows.push(['AES encrypt 16 B (a call)', (m) => m.aesEncrypt(small, key), 'SealwortAesEncrypt/16',
           () => nodeEncrypt(small)]);

const filter = rows.map(([, , native]) => native.replace(/[/:]/g, '.')).join('|');
const samples = rows.map(() => ({ js: packages.map(() => []), native: [], node: [] }));
for (let round = 0; round < rounds; ++round) {
  const report = JSON.parse(execFileSync(nativeBench, [`--benchmark_filter=^(${filter})$`,
    '--benchmark_format=json', '--benchmark_min_time=0.2'], { encoding: 'utf8' }));
  const native = new Map(report.benchmarks.map((b) => [b.name, b.real_time]));
  rows.forEach(([, work, name, nodeWork], i) => {
    samples[i].native.push(native.get(name));
    packages.forEach((m, k) => samples[i].js[k].push(perCall(() => work(m))));
    if (nodeWork) samples[i].node.push(perCall(nodeWork));
  });
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ns = (value) => (value === undefined ? '–' : Math.round(value).toLocaleString('en'));
console.log(`Node.js ${process.versions.node}, ${rounds} rounds, medians in ns per call\n`);
const names = packageDirs.map((dir) => path.relative(process.cwd(), path.resolve(dir)));
console.log(`| Row | ${names.join(' | ')} | native C | node:crypto | last / native |`);
console.log(`|---|${names.map(() => '---|').join('')}---|---|---|`);
rows.forEach(([label], i) => {
  const { js, native, node } = samples[i];
  const ratio = median(js[js.length - 1]) / median(native);
  console.log(`| ${label} | ${js.map((one) => ns(median(one))).join(' | ')} | ${ns(median(native))} | `
              + `${node.length ? ns(median(node)) : '–'} | ${ratio.toFixed(2)} |`);
});
