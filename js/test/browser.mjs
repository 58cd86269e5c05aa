// The page's side of chromium.mjs: the package as a page imports it, and
// each case's outcome in window.sealwortResults.
import { cases, edgeCases } from './cases.mjs';

const sealwort = await import(new URLSearchParams(location.search).get('module') ?? '/package/sealwort.mjs');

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
