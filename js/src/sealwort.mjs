// Sealwort for JavaScript: the library's message and AES functions, run by
// its own core compiled to WebAssembly (sealwort.wasm, beside this file).
//
// Strings stand for bytes of a code page, `encoding`: UTF-8 unless said
// otherwise, or a Windows code page of the library's own tables, converted
// as kernel32 converts them (best fit and default character included).
// Everything else about the formats, the checks and the limits is the
// core's.  Calls are synchronous; the module is ready once `ready` has
// resolved, which importing this file waits for.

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
    throw new SealwortError('NOT_READY', loadError
      ? `the WebAssembly module did not load: ${loadError.message}`
      : 'the WebAssembly module is not loaded yet: await ready first');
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
const decoder = new TextDecoder('utf-8', { fatal: true });

function checkLength(length, limit, name) {
  if (length > limit) {
    throw new SealwortError('LIMIT', `${name} is ${length} bytes; the longest is ${limit}`);
  }
}

// Allocations in the module's memory for one call, all released at its end.
// Addresses are unsigned: wasm32 gives them as signed 32-bit numbers.
class Call {
  constructor() {
    this.allocated = [];
    this.results = [];
  }

  allocate(size) {
    const at = core().malloc(Math.max(size, 1)) >>> 0;
    if (at === 0) throw new SealwortError('OUT_OF_MEMORY', `no room for ${size} bytes`);
    this.allocated.push(at);
    return at;
  }

  // A buffer the library made, released with the others.
  adopt(at) {
    this.results.push(at);
    return at;
  }

  release() {
    for (const at of this.results) wasm.Sealwort_FreeBuffer(at);
    for (const at of this.allocated) wasm.free(at);
  }

  // [address, length] of bytes copied in, with a zero byte after them.
  bytes(view) {
    const at = this.allocate(view.length + 1);
    const h = bytesOfHeap();
    h.set(view, at);
    h[at + view.length] = 0;
    return [at, view.length];
  }

  // [address, length] of a string's bytes in `page`, zero-terminated.
  text(value, name, page) {
    if (!wellFormed(value)) {
      throw new SealwortError('ENCODING', `${name} holds a lone surrogate, which no code page has`);
    }
    checkLength(value.length, kMaxInput, name);  // no character is less than one byte
    const room = value.length * 3 + 1;
    const at = this.allocate(room);
    const { written } = encoder.encodeInto(value, bytesOfHeap().subarray(at, at + room));
    bytesOfHeap()[at + written] = 0;
    if (page === kUtf8Page) return [at, written];
    const [converted, length] = this.convert('FromUtf8', page, at, written);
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
    return [this.adopt(converted), convertedLength];
  }

  // The zero-terminated text of a library result.
  resultText() {
    const at = this.adopt(results()[0]);
    return [at, bytesOfHeap().indexOf(0, at) - at];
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
  if (value instanceof Uint8Array) return value;
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  const kind = value === null ? 'null' : typeof value;
  throw new TypeError(`${name} must be bytes${orString ? ' or a string' : ''}, not ${kind}`);
}

// [address, length] of an argument in the module's memory: a string in
// `page`, or bytes, whose length is checked before they are copied.
function inMemory(call, value, name, page, limit) {
  if (typeof value !== 'string') {
    const view = asBytes(value, name);
    checkLength(view.length, limit, name);
    return call.bytes(view);
  }
  const [at, length] = call.text(value, name, page);
  checkLength(length, limit, name);
  return [at, length];
}

// A message, password or ciphertext in the module's memory, checked as the
// library would refuse it: not empty, no zero byte, not too long.
function textArgument(call, value, name, page, limit) {
  const [at, length] = inMemory(call, value, name, page, limit);
  if (length === 0) throw new SealwortError('EMPTY_INPUT', `empty ${name}`);
  if (bytesOfHeap().indexOf(0, at) !== at + length) {
    throw new SealwortError('NUL_BYTE', `${name} holds a NUL byte, which ends a C string`);
  }
  return at;
}

function ciphertextArgument(call, value) {
  if (typeof value === 'string' && /[^\x00-\x7F]/.test(value)) {
    throw new SealwortError('NOT_BASE64',
                            'ciphertext is not Base64 text: it holds non-ASCII characters');
  }
  return textArgument(call, value, 'ciphertext', kUtf8Page, kMaxInput);
}

function decodeText(call, page, at, length) {
  const [text, n] = call.convert('ToUtf8', page, at, length);
  return decoder.decode(bytesOfHeap().subarray(text, text + n));
}

function copyOut(at, length) {
  return bytesOfHeap().slice(at, at + length);
}

// [address, length] of what the library's message function `name` (or its
// WithPassword form, given a password) makes of `text`.
function messageCall(call, name, text, password, page) {
  const done = password === undefined
    ? core()[`Sealwort_${name}`](text, scratch)
    : core()[`Sealwort_${name}WithPassword`](
      textArgument(call, password, 'password', page, kMaxInput), text, scratch);
  if (!done) throw outOfMemory(name);
  return call.resultText();
}

/**
 * Encrypts a message (a string in `encoding`, or bytes as they are) under a
 * password, or under the build's default passphrase without one.  Gives the
 * Base64 ciphertext.
 */
export function encryptMessage(message, options = {}) {
  const { password, encoding = 'utf-8' } = options;
  const page = codePage(encoding);
  return run((call) => {
    const text = textArgument(call, message, 'message', page, limits.maxMessageLength);
    const [at, length] = messageCall(call, 'EncryptMessage', text, password, page);
    return decoder.decode(bytesOfHeap().subarray(at, at + length));
  });
}

// [address, length] of the decryption, held to the message check.
function decrypted(call, ciphertext, options) {
  const { password, encoding = 'utf-8', check = true } = options;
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
export function decryptMessage(ciphertext, options = {}) {
  return run((call) => {
    const [page, at, length] = decrypted(call, ciphertext, options);
    return decodeText(call, page, at, length);
  });
}

/** As decryptMessage, giving the message's bytes. */
export function decryptMessageBytes(ciphertext, options = {}) {
  return run((call) => {
    const [, at, length] = decrypted(call, ciphertext, options);
    return copyOut(at, length);
  });
}

function badCiphertext(detail = '') {
  return new SealwortError('DECRYPTION_FAILED', `wrong key or damaged ciphertext${detail}`);
}

// AES-256-CBC through node:crypto (OpenSSL, on the CPU's AES instructions)
// with the key block and IV the core gives: the library's bytes, faster
// than the WebAssembly core from kPlatformAesFrom bytes on.
function platformAes(encrypt, keyAt, keyLength, input) {
  core().SealwortJs_AesParameters(keyAt, keyLength, scratch);
  const h = bytesOfHeap();
  const parameters = h.slice(scratch, scratch + 48);
  h.fill(0, scratch, scratch + 48);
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

// The encryption or decryption of `data` (bytes; for encryption also a
// string in `page`).
function aes(call, encrypt, data, key, page) {
  const name = encrypt ? 'data' : 'ciphertext';
  const limit = encrypt ? limits.aesMaxPlaintext : kMaxInput;
  const [keyAt, keyLength] = inMemory(call, key, 'key', page, limits.maxKeyLength);
  const view = typeof data === 'string' && encrypt ? null : asBytes(data, name, encrypt);
  let at, length;
  if (view) {
    length = view.length;
  } else {
    [at, length] = call.text(data, name, page);
  }
  checkLength(length, limit, name);
  if (!encrypt && (length === 0 || length % kAesBlock !== 0)) {
    throw badCiphertext(`: ${length} bytes is not a positive multiple of the AES block (16)`);
  }
  if (nodeCrypto && length >= kPlatformAesFrom) {
    return platformAes(encrypt, keyAt, keyLength, view ?? bytesOfHeap().subarray(at, at + length));
  }
  if (view) [at] = call.bytes(view);
  const function_ = encrypt ? 'AES_Encrypt' : 'AES_Decrypt';
  if (!core()[`Sealwort_${function_}`](at, length, keyAt, keyLength, scratch, scratch + 4)) {
    if (!encrypt) throw badCiphertext();
    throw outOfMemory(function_);
  }
  const [result, resultLength] = results();
  return copyOut(call.adopt(result), resultLength);
}

/**
 * Encrypts bytes (or a string in `encoding`) with AES-256-CBC under a key
 * of 0 to 32 bytes.  Gives 16 * (floor(length / 16) + 1) bytes.
 */
export function aesEncrypt(data, key, options = {}) {
  const { encoding = 'utf-8' } = options;
  const page = codePage(encoding);
  return run((call) => aes(call, true, data, key, page));
}

/**
 * Decrypts an AES ciphertext into its bytes.  Bad padding or a length that
 * is not a positive multiple of 16 throws SealwortError DECRYPTION_FAILED;
 * there is no other integrity check.
 */
export function aesDecrypt(data, key, options = {}) {
  const { encoding = 'utf-8' } = options;
  const page = codePage(encoding);
  return run((call) => aes(call, false, data, key, page));
}

/** As aesDecrypt, giving its bytes read as a string in `encoding`. */
export function aesDecryptText(data, key, options = {}) {
  const { encoding = 'utf-8' } = options;
  const page = codePage(encoding);
  return run((call) => {
    const plain = aes(call, false, data, key, page);
    const [at, length] = call.bytes(plain);
    plain.fill(0);
    return decodeText(call, page, at, length);
  });
}

/** The library's limits, in bytes. */
export let MAX_KEY_LENGTH;
export let AES_MAX_PLAINTEXT;
export let MAX_MESSAGE_LENGTH;

async function wasmBytes(url) {
  if (url.protocol === 'file:' && typeof process === 'object' && process.versions?.node) {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

async function load() {
  const url = new URL('./sealwort.wasm', import.meta.url);
  let module;
  try {
    module = await WebAssembly.compile(await wasmBytes(url));
  } catch (error) {
    loadError = new SealwortError('LOAD_FAILED', `cannot load ${url}: ${error.message}`);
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
  if (typeof process === 'object' && process.release?.name === 'node'
      && typeof Deno === 'undefined' && typeof Bun === 'undefined') {
    nodeCrypto = await import('node:crypto');
  }
  const exports = instance.exports;
  memory = exports.memory;
  exports._initialize();
  scratch = exports.malloc(48) >>> 0;
  heap = new Uint8Array(0);
  exports.SealwortJs_Limits(scratch);
  const [maxKey, aesMax, messageMax] = results();
  limits = { maxKeyLength: maxKey, aesMaxPlaintext: aesMax, maxMessageLength: messageMax };
  [MAX_KEY_LENGTH, AES_MAX_PLAINTEXT, MAX_MESSAGE_LENGTH] = [maxKey, aesMax, messageMax];
  wasm = exports;
}

/** Resolves once the module is loaded; rejects with SealwortError LOAD_FAILED. */
export const ready = load();
await ready; // esm-only
