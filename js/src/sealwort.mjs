// Sealwort for JavaScript: the library's message and AES functions, run by
// its own core compiled to WebAssembly (sealwort.wasm, beside this file).
//
// Strings stand for bytes of a code page, `encoding`: UTF-8 unless said
// otherwise, or a Windows code page of the library's own tables, converted
// as kernel32 converts them (best fit and default character included).
// Everything else about the formats, the checks and the limits is the
// core's.  Calls are synchronous, but for the AES functions' *Async forms
// (WebCrypto's AES is only asynchronous); the module is ready once `ready`
// has resolved, which importing this file waits for.

const kUtf8Page = 65001;

// The labels a caller may give for a code page, beside its number and
// "cpN" / "windows-N"; which pages there are tables for, the core says.
const kPageLabels = new Map([
  ['utf-8', kUtf8Page], ['utf8', kUtf8Page],
  ['tis-620', 874], ['shift_jis', 932], ['windows-31j', 932], ['gbk', 936],
  ['euc-kr', 949], ['big5', 950],
]);

// The longest input an int32_t length (or a ciphertext's text) can carry.
const kMaxInput = 2 ** 31 - 1;
const kAesBlock = 16;
// Where node:crypto's AES overtakes the WebAssembly core's, whose calls
// cost less (bench/js_bench.mjs).
const kPlatformAesFrom = 512;
// Where a browser's WebCrypto AES overtakes the core: each of its calls
// goes to another thread and back (bench/js_browser_bench.mjs).
const kWebCryptoAesFrom = 4096;

export class SealwortError extends Error {
  constructor(code, message) {
    super(message);
    this.name = 'SealwortError';
    this.code = code;
  }
}

let wasm = null;     // the instance's exports, once ready
let memory = null;
let heap = null;     // views of memory, made again after it grows
let words = null;
let scratch = 0;     // where the core writes a call's results (48 bytes)
let limits = null;
let loadError = null;
let nodeCrypto = null;  // node:crypto, in Node.js
// The longest string the engine makes (V8: 2 ** 29 - 24 characters),
// measured once by the first call that needs it, not at import: repeat()
// past it throws at once, and below it builds a rope without copying.
let maxString = 0;
function maxStringLength() {
  if (maxString === 0) {
    const fits = (n) => { try { return ' '.repeat(n).length === n; } catch { return false; } };
    let [low, high] = [0, 2 ** 32];
    while (high - low > 1) {
      const middle = Math.floor((low + high) / 2);
      if (fits(middle)) low = middle; else high = middle;
    }
    maxString = low;
  }
  return maxString;
}

function bytesOfHeap() {
  if (heap.byteLength === 0) {
    heap = new Uint8Array(memory.buffer);
    words = new Uint32Array(memory.buffer, scratch, 4);
  }
  return heap;
}

// The result words at `scratch`; calls do not nest, so one area serves all.
function results() {
  bytesOfHeap();
  return words;
}

function core() {
  if (wasm === null) {
    if (loadError) throw new SealwortError('LOAD_FAILED', loadError.message);
    throw new SealwortError('NOT_READY', 'the WebAssembly module is not loaded yet: await ready first');
  }
  return wasm;
}

// The library reports a failure as 0; every refusal is checked before the
// call, so what is left is memory (wasm32 holds at most 4 GiB).
function outOfMemory(name) {
  return new SealwortError('OUT_OF_MEMORY', `Sealwort_${name} ran out of memory`);
}

function codePage(encoding) {
  if (encoding === 'utf-8') return kUtf8Page;
  let page;
  if (typeof encoding === 'number') {
    page = encoding;
  } else if (typeof encoding === 'string') {
    const label = encoding.trim().toLowerCase();
    const numbered = /^(?:cp|windows-)(\d+)$/.exec(label);
    page = numbered ? Number(numbered[1]) : kPageLabels.get(label);
  }
  if (page !== kUtf8Page && !(Number.isInteger(page) && core().SealwortJs_HasCodePage(page))) {
    throw new SealwortError('ENCODING', `no code page table for encoding ${String(encoding)}`);
  }
  return page;
}

const kLoneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const wellFormed = String.prototype.isWellFormed
  ? (text) => text.isWellFormed() : (text) => !kLoneSurrogate.test(text);
const encoder = new TextEncoder();
// ignoreBOM: a leading U+FEFF is part of the text, as the library keeps it.
const decoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

// A view's bytes as the engine knows them: a subclass's own `length` or
// `byteLength` getter cannot make a call read past what was copied in.
const getter = (prototype, name) => Object.getOwnPropertyDescriptor(prototype, name).get;
const typedArray = Object.getPrototypeOf(Uint8Array.prototype);
const typedArrayTag = getter(typedArray, Symbol.toStringTag);
const viewFields = (prototype) => ['buffer', 'byteOffset', 'byteLength'].map((n) => getter(prototype, n));
const typedArrayFields = viewFields(typedArray);
const dataViewFields = viewFields(DataView.prototype);

function checkLength(length, limit, name, atLeast = false) {
  if (length > limit) {
    const size = atLeast ? `at least ${length}` : `${length}`;
    throw new SealwortError('LIMIT', `${name} is ${size} bytes; the longest is ${limit}`);
  }
}

// Allocations in the module's memory for one call, all wiped and released
// at its end, so that no input or result outlives the call in the heap.
// Addresses are unsigned: wasm32 gives them as signed 32-bit numbers.
class Call {
  constructor() {
    this.allocated = [];
    this.results = [];
  }

  allocate(size) {
    const at = core().malloc(Math.max(size, 1)) >>> 0;
    if (at === 0) throw new SealwortError('OUT_OF_MEMORY', `no room for ${size} bytes`);
    this.allocated.push([at, size]);
    return at;
  }

  // A buffer the library made, whose first `size` bytes are wiped when it
  // is released with the others.
  adopt(at, size) {
    this.results.push([at, size]);
    return at;
  }

  release() {
    if (wasm === null) return;  // the module stopped: its memory is gone
    const h = bytesOfHeap();
    for (const [at, size] of this.results) {
      h.fill(0, at, at + size);
      wasm.Sealwort_FreeBuffer(at);
    }
    for (const [at, size] of this.allocated) {
      h.fill(0, at, at + size);
      wasm.free(at);
    }
  }

  // [address, length] of bytes copied in, with a zero byte after them.
  bytes(view) {
    const at = this.allocate(view.length + 1);
    const h = bytesOfHeap();
    h.set(view, at);
    h[at + view.length] = 0;
    return [at, view.length];
  }

  // [address, length] of a string's bytes in `page`, zero-terminated, at
  // most `limit` of them.  The shortest the string can be in the page is
  // checked before anything is copied: a UTF-16 unit is at least a byte of
  // UTF-8, and a character (at most two units) at least a byte of a page.
  text(value, name, page, limit) {
    if (!wellFormed(value)) {
      throw new SealwortError('ENCODING', `${name} holds a lone surrogate, which no code page has`);
    }
    checkLength(page === kUtf8Page ? value.length : Math.ceil(value.length / 2), limit, name, true);
    const room = value.length * 3 + 1;
    const at = this.allocate(room);
    const { written } = encoder.encodeInto(value, bytesOfHeap().subarray(at, at + room));
    bytesOfHeap()[at + written] = 0;
    if (page === kUtf8Page) {
      checkLength(written, limit, name);
      return [at, written];
    }
    const [converted, length] = this.convert('FromUtf8', page, at, written);
    checkLength(length, limit, name);
    if (converted === at) return [at, written];
    const copy = this.allocate(length + 1);
    const h = bytesOfHeap();
    h.copyWithin(copy, converted, converted + length);
    h[copy + length] = 0;
    return [copy, length];
  }

  // [address, length] of a conversion of `length` bytes at `at`.
  convert(direction, page, at, length) {
    const outcome = core()[`SealwortJs_${direction}`](page, at, length, scratch, scratch + 4);
    if (outcome === 2) return [at, length];
    if (outcome !== 1) throw outOfMemory(direction);
    const [converted, convertedLength] = results();
    return [this.adopt(converted, convertedLength), convertedLength];
  }

  // The zero-terminated text of a library result.
  resultText() {
    const at = results()[0];
    const length = bytesOfHeap().indexOf(0, at) - at;
    return [this.adopt(at, length + 1), length];
  }
}

function run(work) {
  core();
  const call = new Call();
  try {
    return work(call);
  } finally {
    call.release();
  }
}

// The bytes of a typed array, DataView or ArrayBuffer, in place.
function asBytes(value, name, orString = true) {
  if (Object.getPrototypeOf(value ?? 0) === Uint8Array.prototype && !Object.hasOwn(value, 'length')) {
    return value;  // a plain Uint8Array, whose length is the engine's
  }
  if (ArrayBuffer.isView(value)) {
    const fields = typedArrayTag.call(value) === undefined ? dataViewFields : typedArrayFields;
    const [buffer, offset, length] = fields.map((field) => field.call(value));
    return new Uint8Array(buffer, offset, length);
  }
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  throw new TypeError(`${name} must be bytes${orString ? ' or a string' : ''}, not ${kindOf(value)}`);
}

function kindOf(value) {
  return value === null ? 'null' : typeof value;
}

// The options argument: an object, or not given.
function optionsOf(options) {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object') {
    throw new TypeError(`options must be an object, not ${kindOf(options)}`);
  }
  return options;
}

// The password of the options, or kDefault where none is given at all: a
// `password` key holding undefined or null is a mistake (an unset variable),
// never a request for the default passphrase.
const kDefault = Symbol('the default passphrase');
function passwordOf(options) {
  if (!('password' in options)) return kDefault;
  const { password } = options;
  if (password === undefined || password === null) {
    throw new TypeError(`password is ${password}: leave it out for the default passphrase`);
  }
  return password;
}

// [address, length] of an argument in the module's memory: a string in
// `page`, or bytes, whose length is checked against `limit`, and by
// `fits` where given, before they are copied.
function inMemory(call, value, name, page, limit, fits = () => {}) {
  if (typeof value === 'string') {
    const [at, length] = call.text(value, name, page, limit);
    fits(length);
    return [at, length];
  }
  const view = asBytes(value, name);
  checkLength(view.length, limit, name);
  fits(view.length);
  return call.bytes(view);
}

// A message, password or ciphertext in the module's memory, checked as the
// library would refuse it: not empty, no zero byte, not too long.
function textArgument(call, value, name, page, limit, fits) {
  const [at, length] = inMemory(call, value, name, page, limit, fits);
  if (length === 0) throw new SealwortError('EMPTY_INPUT', `empty ${name}`);
  if (bytesOfHeap().indexOf(0, at) !== at + length) {
    throw new SealwortError('NUL_BYTE', `${name} holds a NUL byte, which ends a C string`);
  }
  return at;
}

// A ciphertext string is its UTF-8 bytes, which the library's Base64 reads
// skipping whatever is not of its alphabet, as it does in C.
function ciphertextArgument(call, value) {
  return textArgument(call, value, 'ciphertext', kUtf8Page, kMaxInput);
}

// The string the engine makes of `length` bytes of well-formed UTF-8 at
// `at`: one unit a character, two past U+FFFF.  Counted only where the
// bytes could make more units than a string holds.
function checkStringLength(at, length) {
  if (length <= maxStringLength()) return;
  const h = bytesOfHeap();
  let units = 0;
  for (let i = at; i < at + length; ++i) units += (h[i] & 0xC0) !== 0x80 ? 1 + (h[i] >= 0xF0) : 0;
  if (units > maxStringLength()) {
    throw new SealwortError('LIMIT', `the text is ${units} characters; the longest string is ${maxStringLength()}`);
  }
}

function decodeText(call, page, at, length) {
  const [text, n] = call.convert('ToUtf8', page, at, length);
  checkStringLength(text, n);
  return decoder.decode(bytesOfHeap().subarray(text, text + n));
}

function copyOut(at, length) {
  return bytesOfHeap().slice(at, at + length);
}

// [address, length] of what the library's message function `name` (or its
// WithPassword form, given a password) makes of `text`.
function messageCall(call, name, text, password, page) {
  const done = password === kDefault
    ? core()[`Sealwort_${name}`](text, scratch)
    : core()[`Sealwort_${name}WithPassword`](
      textArgument(call, password, 'password', page, kMaxInput), text, scratch);
  if (!done) throw outOfMemory(name);
  return call.resultText();
}

// A message of `length` bytes whose Base64 (4 characters for each 3 bytes
// of it and its terminator) is past the longest string is refused before
// it is encrypted, and, given as bytes, before it is copied.
function ciphertextFits(length) {
  const characters = 4 * Math.ceil((length + 1) / 3);
  if (characters > maxStringLength()) {
    throw new SealwortError('LIMIT', `message is ${length} bytes, whose ciphertext of ${characters} `
                            + `characters is past the longest string (${maxStringLength()})`);
  }
}

/**
 * Encrypts a message (a string in `encoding`, or bytes as they are) under a
 * password, or under the build's default passphrase where the options have
 * no `password` key.  Gives the Base64 ciphertext.
 */
export function encryptMessage(message, options) {
  const given = optionsOf(options);
  const { encoding = 'utf-8' } = given;
  const password = passwordOf(given);
  const page = codePage(encoding);
  return run((call) => {
    const text = textArgument(call, message, 'message', page, limits.maxMessageLength,
                              ciphertextFits);
    const [at, length] = messageCall(call, 'EncryptMessage', text, password, page);
    return decoder.decode(bytesOfHeap().subarray(at, at + length));
  });
}

// [address, length] of the decryption, held to the message check.
function decrypted(call, ciphertext, options) {
  const given = optionsOf(options);
  const { encoding = 'utf-8', check = true } = given;
  const password = passwordOf(given);
  const page = codePage(encoding);
  const text = ciphertextArgument(call, ciphertext);
  const [at, length] = messageCall(call, 'DecryptMessage', text, password, page);
  if (check && !core().SealwortJs_EndsAtTerminator(text, length)) {
    throw new SealwortError('DECRYPTION_FAILED', 'wrong password or damaged message');
  }
  return [page, at, length];
}

/**
 * Decrypts a ciphertext of encryptMessage (or of the library) into a
 * string: its bytes read in `encoding`, each invalid sequence as U+FFFD.
 * A wrong password or a damaged, cut or extended ciphertext throws
 * SealwortError DECRYPTION_FAILED, as far as the format can tell, unless
 * `check` is false.
 */
export function decryptMessage(ciphertext, options) {
  return run((call) => {
    const [page, at, length] = decrypted(call, ciphertext, options);
    return decodeText(call, page, at, length);
  });
}

/** As decryptMessage, giving the message's bytes. */
export function decryptMessageBytes(ciphertext, options) {
  return run((call) => {
    const [, at, length] = decrypted(call, ciphertext, options);
    return copyOut(at, length);
  });
}

function badCiphertext(detail = '') {
  return new SealwortError('DECRYPTION_FAILED', `wrong key or damaged ciphertext${detail}`);
}

// The key block (32 bytes) and IV (16) the core makes of a key, copied out
// of its memory, which is wiped; the caller wipes the copy after use.
function keyBlock(keyAt, keyLength) {
  core().SealwortJs_AesParameters(keyAt, keyLength, scratch);
  const h = bytesOfHeap();
  const parameters = h.slice(scratch, scratch + 48);
  h.fill(0, scratch, scratch + 48);
  return parameters;
}

// AES-256-CBC through node:crypto (OpenSSL, on the CPU's AES instructions)
// with the key block and IV the core gives: the library's bytes, faster
// than the WebAssembly core from kPlatformAesFrom bytes on.
function nodeAes(encrypt, parameters, input) {
  try {
    const [key, iv] = [parameters.subarray(0, 32), parameters.subarray(32)];
    const cipher = encrypt ? nodeCrypto.createCipheriv('aes-256-cbc', key, iv)
      : nodeCrypto.createDecipheriv('aes-256-cbc', key, iv);
    let body, tail;
    try {
      body = cipher.update(input);
      tail = cipher.final();
    } catch (error) {
      if (encrypt) throw error;
      throw badCiphertext();  // the padding did not check
    }
    const out = new Uint8Array(body.length + tail.length);
    out.set(body);
    out.set(tail, body.length);
    body.fill(0);
    return out;
  } finally {
    parameters.fill(0);
  }
}
nodeAes.from = kPlatformAesFrom;

// WebCrypto's SubtleCrypto where node:crypto is absent: a page or worker
// of a secure context (https:, localhost) has it, others do not.
function webCrypto() {
  return nodeCrypto ? null : globalThis.crypto?.subtle ?? null;
}

// A promise of AES-256-CBC (PKCS #7 padding, as the core's) through
// webCrypto() under the core's key block and IV.  importKey, encrypt and
// decrypt copy what they are given before they return, so the key block
// and the copy of the input are wiped at once; the copy is taken before
// the caller's call releases the module's memory (where a string's bytes
// are) and the caller's buffer can change.
function webAes(encrypt, parameters, input) {
  const subtle = webCrypto();
  const iv = parameters.slice(32);
  let imported;
  try {
    imported = subtle.importKey('raw', parameters.subarray(0, 32), 'AES-CBC', false,
                                [encrypt ? 'encrypt' : 'decrypt']);
  } finally {
    parameters.fill(0);
  }
  const copy = input.slice();
  return imported.then((cryptoKey) => {
    const algorithm = { name: 'AES-CBC', iv };
    let done;
    try {
      done = encrypt ? subtle.encrypt(algorithm, cryptoKey, copy)
        : subtle.decrypt(algorithm, cryptoKey, copy);
    } finally {
      copy.fill(0);
    }
    return done;
  }, (error) => {
    copy.fill(0);
    throw error;
  }).then((result) => new Uint8Array(result), (error) => {
    // An OperationError from decrypt: the padding did not check.
    if (!encrypt && error?.name === 'OperationError') throw badCiphertext();
    throw error;
  });
}
webAes.from = kWebCryptoAesFrom;

// The encryption or decryption of `data` (bytes; for encryption also a
// string in `page`): from `outside.from` bytes on by `outside` (node:crypto,
// or WebCrypto's promise), under that the core's.
function aes(call, encrypt, data, key, page, outside = nodeCrypto ? nodeAes : null) {
  const name = encrypt ? 'data' : 'ciphertext';
  const limit = encrypt ? limits.aesMaxPlaintext : kMaxInput;
  const [keyAt, keyLength] = inMemory(call, key, 'key', page, limits.maxKeyLength);
  const view = typeof data === 'string' && encrypt ? null : asBytes(data, name, encrypt);
  let at, length;
  if (view) {
    length = view.length;
    checkLength(length, limit, name);
  } else {
    [at, length] = call.text(data, name, page, limit);
  }
  if (!encrypt && length === 0) throw new SealwortError('EMPTY_INPUT', 'empty ciphertext');
  if (!encrypt && length % kAesBlock !== 0) {
    throw badCiphertext(`: ${length} bytes is not a positive multiple of the AES block (16)`);
  }
  if (outside && length >= outside.from) {
    return outside(encrypt, keyBlock(keyAt, keyLength), view ?? bytesOfHeap().subarray(at, at + length));
  }
  if (view) [at] = call.bytes(view);
  const function_ = encrypt ? 'AES_Encrypt' : 'AES_Decrypt';
  if (!core()[`Sealwort_${function_}`](at, length, keyAt, keyLength, scratch, scratch + 4)) {
    if (!encrypt) throw badCiphertext();
    throw outOfMemory(function_);
  }
  const [result, resultLength] = results();
  return copyOut(call.adopt(result, resultLength), resultLength);
}

/**
 * Encrypts bytes (or a string in `encoding`) with AES-256-CBC under a key
 * of 0 to 32 bytes.  Gives 16 * (floor(length / 16) + 1) bytes.
 */
export function aesEncrypt(data, key, options) {
  const { encoding = 'utf-8' } = optionsOf(options);
  const page = codePage(encoding);
  return run((call) => aes(call, true, data, key, page));
}

/**
 * Decrypts an AES ciphertext into its bytes.  Bad padding or a length that
 * is not a multiple of 16 throws SealwortError DECRYPTION_FAILED, and an
 * empty one EMPTY_INPUT;
 * there is no other integrity check.
 */
export function aesDecrypt(data, key, options) {
  const { encoding = 'utf-8' } = optionsOf(options);
  const page = codePage(encoding);
  return run((call) => aes(call, false, data, key, page));
}

// The string of decrypted bytes in `page`; the bytes are wiped.
function plainText(call, page, plain) {
  const [at, length] = call.bytes(plain);
  plain.fill(0);
  return decodeText(call, page, at, length);
}

/** As aesDecrypt, giving its bytes read as a string in `encoding`. */
export function aesDecryptText(data, key, options) {
  const { encoding = 'utf-8' } = optionsOf(options);
  const page = codePage(encoding);
  return run((call) => plainText(call, page, aes(call, false, data, key, page)));
}

// [page, a promise of the AES call's bytes]: in Node.js the synchronous
// call's, elsewhere from kWebCryptoAesFrom bytes on WebCrypto's where the
// context has it.  Every refusal rejects.
async function aesAsync(encrypt, data, key, options) {
  const { encoding = 'utf-8' } = optionsOf(options);
  const page = codePage(encoding);
  const outside = webCrypto() ? webAes : nodeCrypto ? nodeAes : null;
  return [page, await run((call) => aes(call, encrypt, data, key, page, outside))];
}

/**
 * As aesEncrypt, resolving to its bytes.  In a browser (no node:crypto,
 * crypto.subtle present) data of kWebCryptoAesFrom bytes on is encrypted
 * by WebCrypto's AES-CBC, under the same key block and IV.
 */
export function aesEncryptAsync(data, key, options) {
  return aesAsync(true, data, key, options).then(([, bytes]) => bytes);
}

/** As aesDecrypt, resolving to its bytes, on WebCrypto as aesEncryptAsync. */
export function aesDecryptAsync(data, key, options) {
  return aesAsync(false, data, key, options).then(([, bytes]) => bytes);
}

/** As aesDecryptText, resolving to its string, on WebCrypto as aesEncryptAsync. */
export function aesDecryptTextAsync(data, key, options) {
  return aesAsync(false, data, key, options)
    .then(([page, plain]) => run((call) => plainText(call, page, plain)));
}

/** The library's limits, in bytes. */
export let MAX_KEY_LENGTH;
export let AES_MAX_PLAINTEXT;
export let MAX_MESSAGE_LENGTH;

// Lines marked "node-only" are what Node.js alone has (node:fs, node:crypto);
// the browser build of the module (MakeBrowser.cmake) is this file without them.
const inNode = typeof process === 'object' && process.release?.name === 'node'
  && typeof Deno === 'undefined' && typeof Bun === 'undefined';

async function wasmBytes(url) {
  if (url.protocol === 'file:' && inNode) return (await import('node:fs/promises')).readFile(url); // node-only
  const response = await fetch(url);
  if (!response.ok) throw new Error(`HTTP ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

// A compiled module of `source`: a URL (or its text, taken relative to this
// module), a fetch Response, the file's bytes or a WebAssembly.Module.
async function compiled(source) {
  if (source instanceof WebAssembly.Module) return source;
  if (typeof Response === 'function' && source instanceof Response) {
    if (!source.ok) throw new Error(`HTTP ${source.status} ${source.statusText}`);
    return WebAssembly.compile(await source.arrayBuffer());
  }
  if (typeof source === 'string' || source instanceof URL) {
    return WebAssembly.compile(await wasmBytes(new URL(source, import.meta.url)));
  }
  return WebAssembly.compile(asBytes(source, 'source', true));
}

async function instantiate(source) {
  let module;
  try {
    module = await compiled(source);
  } catch (error) {
    loadError = new SealwortError('LOAD_FAILED', `cannot load ${String(source)}: ${error.message}`);
    throw loadError;
  }
  const instance = await WebAssembly.instantiate(module, {
    // Growth detaches the views, which bytesOfHeap() makes again.
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: {
      proc_exit(status) {
        wasm = null;
        throw new SealwortError('ABORTED', `the WebAssembly module stopped (status ${status})`);
      },
    },
  });
  if (inNode) nodeCrypto = await import('node:crypto'); // node-only
  const exports = instance.exports;
  memory = exports.memory;
  exports._initialize();
  scratch = exports.malloc(48) >>> 0;
  heap = new Uint8Array(0);
  exports.SealwortJs_Limits(scratch);
  const [maxKey, aesMax, messageMax] = results();
  limits = { maxKeyLength: maxKey, aesMaxPlaintext: aesMax, maxMessageLength: messageMax };
  [MAX_KEY_LENGTH, AES_MAX_PLAINTEXT, MAX_MESSAGE_LENGTH] = [maxKey, aesMax, messageMax];
  loadError = null;
  wasm = exports;
}

/**
 * Loads sealwort.wasm from `source` (a URL, a Response, its bytes or a
 * compiled WebAssembly.Module), where it is not beside this module, as in
 * a bundle.  Rejects with SealwortError LOAD_FAILED.
 */
export function loadWasm(source) {
  return instantiate(source);
}

/** Resolves once the module has loaded sealwort.wasm from beside itself;
 *  rejects with SealwortError LOAD_FAILED (calls then throw it too, until
 *  loadWasm succeeds). */
export const ready = instantiate(new URL('./sealwort.wasm', import.meta.url));
await ready.catch(() => {}); // esm-only
