// The package's tests, for Node.js (node.test.mjs) and Chromium
// (browser.mjs) alike: the call contract, the UTF-8 table, the native
// library's cases (make_fixture) and the errors.  `data` holds the texts of
// the contract, the UTF-8 table and the fixture; each case throws on a
// fault.

const encoder = new TextEncoder();

function hex(bytes) {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function fromHex(text) {
  const bytes = new Uint8Array(text.length / 2);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(text.substr(2 * i, 2), 16);
  return bytes;
}

const utf8 = new TextDecoder('utf-8', { fatal: true });

function equal(actual, expected, what) {
  const a = actual instanceof Uint8Array ? hex(actual) : actual;
  const e = expected instanceof Uint8Array ? hex(expected) : expected;
  if (a !== e) throw new Error(`${what}: got ${JSON.stringify(a)}, expected ${JSON.stringify(e)}`);
}

// That `work` throws a SealwortError (of `code`, where given) whose message
// holds `words`.
function refuses(s, work, code, words, what) {
  try {
    work();
  } catch (error) {
    if (!(error instanceof s.SealwortError)) throw new Error(`${what}: threw ${error}`);
    if (code) equal(error.code, code, `${what}: code`);
    if (words && !error.message.includes(words)) {
      throw new Error(`${what}: message "${error.message}" lacks "${words}"`);
    }
    return;
  }
  throw new Error(`${what}: did not throw`);
}

function rows(text, kind) {
  return text.split('\n').filter((line) => line && !line.startsWith('#'))
    .map((line) => line.split('\t')).filter((fields) => fields[0] === kind);
}

// A field of the contract: "hex:" and its bytes, or its text as UTF-8.
function contractValue(field) {
  return field.startsWith('hex:') ? fromHex(field.slice(4)) : encoder.encode(field);
}

// Each function of the contract as the package calls it: the plain forms
// with bytes, the UTF-8 forms with strings.
function call(s, name, args) {
  const [a, b] = args.map(contractValue);
  const text = (bytes) => utf8.decode(bytes);
  const ascii = (bytes) => String.fromCharCode(...bytes);
  switch (name) {
    case 'EncryptMessage': return encoder.encode(s.encryptMessage(a));
    case 'DecryptMessage': return s.decryptMessageBytes(ascii(a));
    case 'EncryptMessageWithPassword': return encoder.encode(s.encryptMessage(b, { password: a }));
    case 'DecryptMessageWithPassword': return s.decryptMessageBytes(ascii(b), { password: a });
    case 'EncryptMessageWithUTF8': return encoder.encode(s.encryptMessage(text(a)));
    case 'DecryptMessageWithUTF8': return encoder.encode(s.decryptMessage(ascii(a)));
    case 'EncryptMessageWithPasswordAndUTF8':
      return encoder.encode(s.encryptMessage(text(b), { password: text(a) }));
    case 'DecryptMessageWithPasswordAndUTF8':
      return encoder.encode(s.decryptMessage(ascii(b), { password: text(a) }));
    case 'AES_Encrypt': return s.aesEncrypt(a, b);
    case 'AES_Decrypt': return s.aesDecrypt(a, b);
    case 'AES_EncryptWithUTF8': return s.aesEncrypt(text(a), b);
    case 'AES_DecryptWithUTF8': return encoder.encode(s.aesDecryptText(a, b));
    default: throw new Error(`the contract names a function the tests do not know: ${name}`);
  }
}

export function cases(s, data, { large = false } = {}) {
  const list = [];
  const test = (name, work) => list.push([name, work]);

  test('the contract: known answers, default passphrase included', () => {
    const answers = [...rows(data.contract, 'answer'), ...rows(data.contract, 'default')];
    if (answers.length < 8) throw new Error(`only ${answers.length} known answers`);
    for (const [, name, result, ...args] of answers) {
      equal(call(s, name, args), contractValue(result), `${name}(${args.join(', ')})`);
    }
  });

  test('the contract: the message check, and check: false', () => {
    for (const [, what, outcome, ciphertext, password, plaintext] of rows(data.contract, 'verdict')) {
      const text = utf8.decode(contractValue(ciphertext));
      if (outcome === 'ok') {
        equal(s.decryptMessageBytes(text, { password }), contractValue(plaintext), what);
      } else {
        refuses(s, () => s.decryptMessage(text, { password }), 'DECRYPTION_FAILED',
                'wrong password or damaged message', what);
        if (what !== 'not Base64') s.decryptMessageBytes(text, { password, check: false });
      }
    }
  });

  test('the contract: refusals, in its words', () => {
    const failures = rows(data.contract, 'failure');
    if (failures.length === 0) throw new Error('no refusals in the contract');
    for (const [, name, reason, ...args] of failures) {
      refuses(s, () => call(s, name, args), undefined, reason, `${name} refuses "${reason}"`);
    }
  });

  test('decrypted UTF-8: each maximal ill-formed subpart is one U+FFFD', () => {
    const lines = data.utf8.split('\n').filter((l) => l && !l.startsWith('#'));
    for (const line of lines) {
      const [bytes, expected] = line.split(' ');
      const cipher = s.encryptMessage(fromHex(bytes), { password: 'p' });
      equal(hex(encoder.encode(s.decryptMessage(cipher, { password: 'p' }))), expected, bytes);
    }
  });

  test("the native library's messages, both ways", () => {
    const messages = rows(data.fixture, 'message');
    equal(messages.length, 1000, 'cases');
    for (const [, message, password, cipher] of messages) {
      const options = password ? { password: fromHex(password) } : {};
      const expected = utf8.decode(fromHex(cipher));
      equal(s.encryptMessage(fromHex(message), options), expected, `message ${message}`);
      equal(s.decryptMessageBytes(expected, options), fromHex(message), `ciphertext ${expected}`);
    }
  });

  test("the native library's AES, both ways, and its verdicts on damaged ciphertexts", () => {
    const aes = rows(data.fixture, 'aes');
    equal(aes.length, 240, 'cases');
    for (const [, plain, key, cipher] of aes) {
      equal(s.aesEncrypt(fromHex(plain), fromHex(key)), fromHex(cipher), `data ${plain}`);
      equal(s.aesDecrypt(fromHex(cipher), fromHex(key)), fromHex(plain), `ciphertext ${cipher}`);
    }
    let refused = 0;
    for (const [, cipher, key, plain] of rows(data.fixture, 'aes_damaged')) {
      const work = () => s.aesDecrypt(fromHex(cipher), fromHex(key));
      if (plain === 'refused') {
        refuses(s, work, 'DECRYPTION_FAILED', 'wrong key or damaged ciphertext', cipher);
        refused += 1;
      } else {
        equal(work(), fromHex(plain), `damaged ${cipher}`);
      }
    }
    if (refused < 100) throw new Error(`only ${refused} damaged ciphertexts refused`);
  });

  test("code pages: the native library's tables, best fit included", () => {
    const pages = new Set();
    for (const [, page, text, cipher, back] of rows(data.fixture, 'encode')) {
      const options = { password: 'password', encoding: Number(page) };
      const expected = utf8.decode(fromHex(cipher));
      equal(s.encryptMessage(utf8.decode(fromHex(text)), options), expected, `${page}: ${text}`);
      equal(hex(encoder.encode(s.decryptMessage(expected, options))), back, `${page}: ${expected}`);
      pages.add(page);
    }
    for (const [, page, bytes, cipher, text] of rows(data.fixture, 'decode')) {
      const options = { password: 'password', encoding: `windows-${page}` };
      equal(hex(encoder.encode(s.decryptMessage(utf8.decode(fromHex(cipher)), options))), text,
            `${page}: ${bytes}`);
    }
    equal(pages.size, 14, 'code pages');
  });

  test('code pages: names, and the AES text forms', () => {
    const key = 'key';
    for (const [encoding, bytes] of [['utf-8', 'e282ac'], ['cp1252', '80'], [1252, '80'],
      ['Windows-1252', '80'], ['shift_jis', '8140'], ['gbk', 'a1a1'], ['big5', 'a140']]) {
      const text = encoding === 'utf-8' ? '€' : (bytes === '80' ? '€' : '\u3000');
      const cipher = s.aesEncrypt(text, key, { encoding });
      equal(cipher, s.aesEncrypt(fromHex(bytes), key), `${encoding}: ${text}`);
      equal(s.aesDecryptText(cipher, key, { encoding }), text, `${encoding}: back`);
    }
    for (const encoding of ['latin1', 'iso-8859-1', 20127, 'windows-1259', '', null, {}]) {
      refuses(s, () => s.encryptMessage('a', { encoding }), 'ENCODING', 'no code page table',
              `encoding ${encoding}`);
    }
  });

  test('refusals before any work', () => {
    const cases = [
      [() => s.encryptMessage(''), 'EMPTY_INPUT', 'empty message'],
      [() => s.encryptMessage(new Uint8Array(0)), 'EMPTY_INPUT', 'empty message'],
      [() => s.encryptMessage('a', { password: '' }), 'EMPTY_INPUT', 'empty password'],
      [() => s.decryptMessage(''), 'EMPTY_INPUT', 'empty ciphertext'],
      [() => s.encryptMessage('a\0b'), 'NUL_BYTE', 'message holds a NUL byte'],
      [() => s.encryptMessage(Uint8Array.of(65, 0)), 'NUL_BYTE', 'message holds a NUL byte'],
      [() => s.encryptMessage('a', { password: 'p\0' }), 'NUL_BYTE', 'password holds a NUL byte'],
      [() => s.decryptMessage('QUJD\u00e9'), 'NOT_BASE64', 'non-ASCII'],
      [() => s.encryptMessage('a\uD800b'), 'ENCODING', 'lone surrogate'],
      [() => s.encryptMessage('\uDC00'), 'ENCODING', 'lone surrogate'],
      [() => s.aesEncrypt('a', new Uint8Array(s.MAX_KEY_LENGTH + 1)), 'LIMIT',
        `key is ${s.MAX_KEY_LENGTH + 1} bytes; the longest is ${s.MAX_KEY_LENGTH}`],
      [() => s.aesDecrypt(new Uint8Array(0), 'k'), 'DECRYPTION_FAILED', 'not a positive multiple'],
      [() => s.aesDecrypt(new Uint8Array(17), 'k'), 'DECRYPTION_FAILED', 'not a positive multiple'],
      [() => s.aesDecrypt(new Uint8Array(16), 'k'), 'DECRYPTION_FAILED',
        'wrong key or damaged ciphertext'],
    ];
    for (const [work, code, words] of cases) refuses(s, work, code, words, words);
    for (const bad of [42, null, {}, ['a']]) {
      let threw = false;
      try { s.encryptMessage(bad); } catch (error) { threw = error instanceof TypeError; }
      if (!threw) throw new Error(`message ${JSON.stringify(bad)}: no TypeError`);
    }
  });

  test('bytes of any view, and a surrogate pair', () => {
    const data = encoder.encode('Hello, world');
    const cipher = s.aesEncrypt(data, 'key');
    equal(s.aesEncrypt(data.buffer, 'key'), cipher, 'ArrayBuffer');
    equal(s.aesEncrypt(new DataView(data.buffer), 'key'), cipher, 'DataView');
    const wide = new Uint8Array(data.length + 4);
    wide.set(data, 2);
    equal(s.aesEncrypt(wide.subarray(2, 2 + data.length), 'key'), cipher, 'a subarray');
    const text = 'a\u{1F600}b';
    equal(s.decryptMessage(s.encryptMessage(text)), text, 'U+1F600');
  });

  test('the limits, and a key of the longest length', () => {
    equal(s.MAX_KEY_LENGTH, 32, 'MAX_KEY_LENGTH');
    equal(s.AES_MAX_PLAINTEXT, 2147483631, 'AES_MAX_PLAINTEXT');
    equal(s.MAX_MESSAGE_LENGTH, 1610612732, 'MAX_MESSAGE_LENGTH');
    const key = new Uint8Array(s.MAX_KEY_LENGTH).fill(7);
    equal(s.aesDecryptText(s.aesEncrypt('x', key), key), 'x', 'a 32-byte key');
  });

  test('long messages: every length across a Base64 group and a megabyte', () => {
    for (let n = 1; n <= 70; ++n) {
      const text = 'é'.repeat(n);
      equal(s.decryptMessage(s.encryptMessage(text, { password: 'pw' }), { password: 'pw' }), text,
            `${n} characters`);
    }
    const big = new Uint8Array(1 << 20).map((_, i) => 1 + (i % 255));
    equal(s.decryptMessageBytes(s.encryptMessage(big)), big, 'a megabyte');
  });

  if (large) {
    test('a message past the limit is refused before any copy', () => {
      refuses(s, () => s.encryptMessage(new Uint8Array(s.MAX_MESSAGE_LENGTH + 1)), 'LIMIT',
              `message is ${s.MAX_MESSAGE_LENGTH + 1} bytes; the longest is ${s.MAX_MESSAGE_LENGTH}`,
              'message limit');
    });
    test('running out of memory is an error, and the module goes on', () => {
      const longest = new Uint8Array(s.MAX_MESSAGE_LENGTH).fill(65);
      refuses(s, () => s.encryptMessage(longest), 'OUT_OF_MEMORY', 'ran out of memory',
              'the longest message, its copy and its 2 GiB of Base64 in 4 GiB');
      equal(s.decryptMessage(s.encryptMessage('after')), 'after', 'a call after it');
    });
  }
  return list;
}
