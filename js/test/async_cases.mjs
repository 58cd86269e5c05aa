// The asynchronous AES functions, for Node.js (node:crypto or the core)
// and Chromium (WebCrypto from the module's threshold on, or from the
// first byte in the module served with its threshold at 0): the native
// library's cases and verdicts, the refusals as rejections, and, where
// `subtle` (what browser.mjs saw of SubtleCrypto's calls) is given, which
// calls went to WebCrypto (`calls`: the bytes given to encrypt and decrypt,
// `keys`: to importKey) and that they were wiped after them.  Each case is an
// async function that rejects on a fault.
import { equal, fromHex, rows } from './cases.mjs';

async function rejects(s, promise, code, words, what) {
  if (!(promise instanceof Promise)) throw new Error(`${what}: gave no promise`);
  try {
    await promise;
  } catch (error) {
    if (code === TypeError ? !(error instanceof TypeError) : !(error instanceof s.SealwortError)) {
      throw new Error(`${what}: rejected with ${error}`);
    }
    if (code !== TypeError) equal(error.code, code, `${what}: code`);
    if (words && !error.message.includes(words)) {
      throw new Error(`${what}: message "${error.message}" lacks "${words}"`);
    }
    return;
  }
  throw new Error(`${what}: did not reject`);
}

// `label` names the module; `from` is the length from which its calls go
// to WebCrypto (undefined: never, as in Node.js).
export function asyncCases(s, data, label, { subtle, from } = {}) {
  const list = [];
  const test = (name, work) => list.push([`${label}: ${name}`, work]);

  test("the native library's AES, both ways, and its verdicts on damaged ciphertexts", async () => {
    const before = subtle?.calls.length;
    const aes = rows(data.fixture, 'aes');
    equal(aes.length, 240, 'cases');
    let outside = 0;
    for (const [, plain, key, cipher] of aes) {
      equal(await s.aesEncryptAsync(fromHex(plain), fromHex(key)), fromHex(cipher), `data ${plain}`);
      equal(await s.aesDecryptAsync(fromHex(cipher), fromHex(key)), fromHex(plain), `ciphertext ${cipher}`);
      outside += (plain.length / 2 >= from) + (cipher.length / 2 >= from);
    }
    let refused = 0;
    for (const [, cipher, key, plain] of rows(data.fixture, 'aes_damaged')) {
      const work = s.aesDecryptAsync(fromHex(cipher), fromHex(key));
      if (plain === 'refused') {
        await rejects(s, work, 'DECRYPTION_FAILED', 'wrong key or damaged ciphertext', cipher);
        refused += 1;
      } else {
        equal(await work, fromHex(plain), `damaged ${cipher}`);
      }
      outside += cipher.length / 2 >= from;
    }
    if (refused < 100) throw new Error(`only ${refused} damaged ciphertexts refused`);
    if (subtle) equal(subtle.calls.length - before, outside, 'calls that went to WebCrypto');
  });

  test('strings and code pages, both sides of the threshold', async () => {
    for (const length of [1, 4095, 4096, 70000]) {
      const text = '\u00e9'.repeat(length);
      for (const encoding of ['utf-8', 1252]) {
        const cipher = await s.aesEncryptAsync(text, 'key', { encoding });
        equal(cipher, s.aesEncrypt(text, 'key', { encoding }), `${encoding}, ${length}`);
        equal(await s.aesDecryptTextAsync(cipher, 'key', { encoding }), text, `${encoding}, ${length}: back`);
        equal(await s.aesDecryptAsync(cipher.buffer, 'key'), s.aesDecrypt(cipher, 'key'),
              `${encoding}, ${length}: bytes`);
      }
    }
  });

  test('refusals reject', async () => {
    const cases = [
      [() => s.aesDecryptAsync(new Uint8Array(0), 'k'), 'EMPTY_INPUT', 'empty ciphertext'],
      [() => s.aesDecryptAsync(new Uint8Array(4097), 'k'), 'DECRYPTION_FAILED', 'not a positive multiple'],
      [() => s.aesDecryptAsync(new Uint8Array(8192), 'k'), 'DECRYPTION_FAILED', 'wrong key or damaged'],
      [() => s.aesDecryptTextAsync(new Uint8Array(16), 'k'), 'DECRYPTION_FAILED', 'wrong key or damaged'],
      [() => s.aesEncryptAsync('a', new Uint8Array(s.MAX_KEY_LENGTH + 1)), 'LIMIT', 'key is'],
      [() => s.aesEncryptAsync('\uD800', 'k'), 'ENCODING', 'lone surrogate'],
      [() => s.aesEncryptAsync('a', 'k', { encoding: 'koi8-r' }), 'ENCODING', 'koi8-r'],
      [() => s.aesEncryptAsync(5, 'k'), TypeError],
      [() => s.aesDecryptAsync(new Uint8Array(16), 'k', 1252), TypeError],
    ];
    for (const [work, code, words] of cases) await rejects(s, work(), code, words, String(work));
  });

  if (subtle) {
    test('WebCrypto from the threshold on, and its key block and input wiped', async () => {
      for (const length of [from - 16, from, from + 16, 65536].filter((n) => n >= 16)) {
        const data = new Uint8Array(length - 1).fill(3);
        const cipher = s.aesEncrypt(data, 'key');
        const [calls, keys] = [subtle.calls.length, subtle.keys.length];
        equal(await s.aesEncryptAsync(data, 'key'), cipher, `encryption of ${length - 1}`);
        equal(await s.aesDecryptAsync(cipher, 'key'), data, `decryption of ${length}`);
        const expected = (length - 1 >= from) + (length >= from);
        equal(subtle.calls.length - calls, expected, `WebCrypto calls at ${length}`);
        equal(subtle.keys.length - keys, expected, `keys imported at ${length}`);
        for (const bytes of [...subtle.calls.slice(calls), ...subtle.keys.slice(keys)]) {
          if (bytes.some((b) => b !== 0)) throw new Error(`what WebCrypto was given at ${length}: not wiped`);
        }
      }
    });
  }
  return list;
}
