// The page's side of chromium.mjs: the package as a page imports it (or
// the module the query names, then loading the wasm it names), and each
// case's outcome in window.sealwortResults.
import { cases, edgeCases } from './cases.mjs';

const query = new URLSearchParams(location.search);
const sealwort = await import(query.get('module') ?? '/package/sealwort.mjs');
if (query.get('wasm')) await sealwort.loadWasm(query.get('wasm'));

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
window.sealwortResults = results;
