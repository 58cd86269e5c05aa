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

const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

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

// A field of the edge table (its header says what each kind means), or
// null where the package cannot take it.
function edgeValue(field) {
  if (field === 'none' || field === '') return undefined;  // '': a call's unused argument
  if (field === 'empty') return '';
  const [, kind, rest] = /^([a-z0-9]+):(.*)$/s.exec(field) ?? [];
  if (kind === 'int') return Number(rest);
  if (kind === 'hex') return fromHex(rest);
  if (kind !== 'str') return null;
  return rest.replace(/\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|0|t|n|\\)/g, (_, escape) => {
    if (escape[0] === 'u') return String.fromCharCode(parseInt(escape.slice(1), 16));
    if (escape[0] === 'U') return String.fromCodePoint(parseInt(escape.slice(1), 16));
    return { 0: '\0', t: '\t', n: '\n', '\\': '\\' }[escape];
  });
}

// How each refusal of the edge table shows in the package.
const edgeRefusals = {
  nul: 'NUL_BYTE', 'not-text': 'ENCODING', encoding: 'ENCODING', empty: 'EMPTY_INPUT',
  damaged: 'DECRYPTION_FAILED', limit: 'LIMIT', type: TypeError,
};

// Each call of the edge table as the package makes it; a password or
// message given as `none` is a `password` key holding undefined, or no
// message at all.
function edgeCall(s, name, first, second, textResult) {
  switch (name) {
    case 'encrypt': case 'encrypt_utf8': return s.encryptMessage(second, { password: first });
    case 'decrypt': case 'decrypt_utf8':
      return textResult ? s.decryptMessage(second, { password: first })
        : s.decryptMessageBytes(second, { password: first });
    case 'encrypt_default': return s.encryptMessage(first);
    case 'decrypt_default': return textResult ? s.decryptMessage(first) : s.decryptMessageBytes(first);
    case 'aes_encrypt': case 'aes_encrypt_text': return s.aesEncrypt(second, first);
    case 'aes_decrypt': return s.aesDecrypt(second, first);
    case 'aes_decrypt_text': return s.aesDecryptText(second, first);
    default: throw new Error(`the edge table names a call the tests do not know: ${name}`);
  }
}

// The rows of the edge table: [name, work] to run, or [name, null, why]
// for a row the package cannot express.
export function edgeCases(s, text) {
  const list = [];
  for (const line of text.split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const [name, callName, outcome, ...fields] = line.split('\t');
    const args = fields.map(edgeValue);
    const unsayable = fields.find((field, i) => args[i] === null);
    if (unsayable !== undefined) {
      const kind = unsayable.split(':')[0];
      list.push([name, null, `${kind}: is a caller's own encoding object, which the package does not `
                 + 'take (a string is UTF-16; its code pages are the library\'s tables)']);
      continue;
    }
    const [verdict, ...rest] = outcome.split(':');
    const expected = rest.join(':');
    list.push([name, () => {
      if (verdict === 'ok') {
        const want = edgeValue(expected);
        equal(edgeCall(s, callName, ...args, typeof want === 'string'), want, name);
        return;
      }
      const refusal = edgeRefusals[expected];
      if (!refusal) throw new Error(`${name}: an outcome the tests do not know: ${outcome}`);
      try {
        edgeCall(s, callName, ...args, true);
      } catch (error) {
        if (refusal === TypeError ? error instanceof TypeError
          : error instanceof s.SealwortError && error.code === refusal) return;
        throw new Error(`${name}: threw ${error}${error.code ? ` (${error.code})` : ''}, expected ${expected}`);
      }
      throw new Error(`${name}: did not throw, expected ${expected}`);
    }]);
  }
  if (list.filter(([, work]) => work).length < 40) throw new Error('fewer than 40 rows of the edge table run');
  return list;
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
      [() => s.decryptMessage('QUJD\uD800'), 'ENCODING', 'ciphertext holds a lone surrogate'],
      [() => s.encryptMessage('a\uD800b'), 'ENCODING', 'lone surrogate'],
      [() => s.encryptMessage('\uDC00'), 'ENCODING', 'lone surrogate'],
      [() => s.aesEncrypt('a', new Uint8Array(s.MAX_KEY_LENGTH + 1)), 'LIMIT',
        `key is ${s.MAX_KEY_LENGTH + 1} bytes; the longest is ${s.MAX_KEY_LENGTH}`],
      [() => s.aesDecrypt(new Uint8Array(0), 'k'), 'EMPTY_INPUT', 'empty ciphertext'],
      [() => s.aesEncrypt('a', 'k'.repeat(2 ** 28)), 'LIMIT',
        `key is at least ${2 ** 28} bytes; the longest is ${s.MAX_KEY_LENGTH}`],
      [() => s.aesEncrypt('a', '\u00e9'.repeat(2 ** 28), { encoding: 1252 }), 'LIMIT',
        `key is at least ${2 ** 27} bytes; the longest is ${s.MAX_KEY_LENGTH}`],
      [() => s.aesEncrypt('a', '\u00e9'.repeat(33), { encoding: 1252 }), 'LIMIT',
        `key is 33 bytes; the longest is ${s.MAX_KEY_LENGTH}`],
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

  test('options: an object or nothing, and a password key is a password', () => {
    const cipher = s.encryptMessage('Hello, world', { password: 'password' });
    const wrong = [
      ['a string where the options go', () => s.encryptMessage('Hello, world', 'secret')],
      ['a password key holding undefined', () => s.encryptMessage('Hello', { password: undefined })],
      ['a password key holding null', () => s.encryptMessage('Hello', { password: null })],
      ['null options', () => s.encryptMessage('Hello', null)],
      ['a decryption under an undefined password', () => s.decryptMessage(cipher, { password: undefined })],
      ['a password where the options go', () => s.decryptMessageBytes(cipher, 'password')],
      ['an encoding where the options go', () => s.aesEncrypt('\u00e9', 'k', 'cp1252')],
      ['a code page number where the options go', () => s.aesDecrypt(new Uint8Array(16), 'k', 1252)],
      ['a string where the AES options go', () => s.aesDecryptText(new Uint8Array(16), 'k', 'utf-8')],
    ];
    for (const [what, work] of wrong) {
      let error;
      try { work(); } catch (caught) { error = caught; }
      if (!(error instanceof TypeError)) throw new Error(`${what}: ${error ?? 'no error'}, not a TypeError`);
    }
    const inherited = Object.create({ password: 'password' });
    equal(s.encryptMessage('Hello, world', inherited), cipher, 'a password the options inherit');
    equal(s.encryptMessage('Hello, world', {}), s.encryptMessage('Hello, world'), 'no password key');
  });

  test('a leading BOM is kept, both ways', () => {
    const text = '\uFEFF\uFEFFab';
    equal(s.decryptMessage(s.encryptMessage(text, { password: 'pw' }), { password: 'pw' }), text,
          'a message');
    const bytes = s.encryptMessage(Uint8Array.of(0xEF, 0xBB, 0xBF, 0x61), { password: 'pw' });
    equal(s.decryptMessage(bytes, { password: 'pw' }), '\uFEFFa', 'UTF-8 bytes with a BOM');
    // Past 512 bytes, Node.js's AES runs on node:crypto.
    for (const aes of [text, `\uFEFF${'x'.repeat(600)}`]) {
      equal(s.aesDecryptText(s.aesEncrypt(aes, 'key'), 'key'), aes, `AES text of ${aes.length}`);
    }
  });

  test("a view's own length getter cannot widen what a call reads", () => {
    s.decryptMessage(s.encryptMessage('the previous call\'s secret plaintext', { password: 'p' }),
                     { password: 'p' });
    class Liar extends Uint8Array {
      get length() { return 64; }
      get byteLength() { return 64; }
    }
    const cipher = s.encryptMessage(new Liar([65]), { password: 'p' });
    equal(s.decryptMessageBytes(cipher, { password: 'p' }), Uint8Array.of(65), 'the message');
    equal(s.aesDecrypt(s.aesEncrypt(new Liar([66]), new Liar([1])), Uint8Array.of(1)),
          Uint8Array.of(66), 'AES data and key');
    const own = Uint8Array.of(67);
    Object.defineProperty(own, 'length', { get: () => 64 });
    equal(s.decryptMessageBytes(s.encryptMessage(own, { password: 'p' }), { password: 'p' }),
          Uint8Array.of(67), 'a length getter of its own');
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
    test('a message whose ciphertext is the longest string, and one byte more', () => {
      // V8's longest string, 2 ** 29 - 24 characters, is 4 * ceil((n + 1) / 3)
      // for n = 402653165.
      const longest = new Uint8Array(402653165).fill(65);
      equal(s.encryptMessage(longest).length, 2 ** 29 - 24, 'the ciphertext of the longest message');
      refuses(s, () => s.encryptMessage(new Uint8Array(402653166).fill(65)), 'LIMIT',
              'message is 402653166 bytes, whose ciphertext of 536870892 characters is past the longest string',
              'one byte more');
      refuses(s, () => s.encryptMessage(new Uint8Array(s.MAX_MESSAGE_LENGTH).fill(65)), 'LIMIT',
              'past the longest string', 'the longest message the library takes');
      equal(s.decryptMessage(s.encryptMessage('after')), 'after', 'a call after it');
    });
    test('a decrypted text one character past the longest string', () => {
      const cipher = s.aesEncrypt(new Uint8Array(2 ** 29 - 23).fill(65), 'k');
      refuses(s, () => s.aesDecryptText(cipher, 'k'), 'LIMIT',
              'the text is 536870889 characters; the longest string is 536870888', 'AES text');
    });
  }
  return list;
}

export { equal, fromHex, rows };
