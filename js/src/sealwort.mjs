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

// The labels a caller may give for each code page, beside its number and
// "cpN" / "windows-N".
const kPageLabels = new Map([
  ['utf-8', kUtf8Page], ['utf8', kUtf8Page],
  ['tis-620', 874], ['shift_jis', 932], ['windows-31j', 932], ['gbk', 936],
  ['euc-kr', 949], ['big5', 950],
]);
const kPages = new Set([874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256,
                        1257, 1258, kUtf8Page]);

// The longest input an int32_t length (or a ciphertext's text) can carry.
const kMaxInput = 2 ** 31 - 1;
const kAesBlock = 16;

export class SealwortError extends Error {
  constructor(code, message) {
    super(message);
    this.name = 'SealwortError';
    this.code = code;
  }
}

let wasm = null;     // the instance's exports, once ready
let memory = null;
let heap = null;     // a view of memory, made again after it grows
let limits = null;
let loadError = null;

function bytesOfHeap() {
  if (heap.byteLength === 0) heap = new Uint8Array(memory.buffer);
  return heap;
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
  let page;
  if (typeof encoding === 'number') {
    page = encoding;
  } else if (typeof encoding === 'string') {
    const label = encoding.trim().toLowerCase();
    const numbered = /^(?:cp|windows-)(\d+)$/.exec(label);
    page = numbered ? Number(numbered[1]) : kPageLabels.get(label);
  }
  if (!kPages.has(page)) {
    throw new SealwortError('ENCODING', `no code page table for encoding ${String(encoding)}`);
  }
  return page;
}

const kLoneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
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
    if (kLoneSurrogate.test(value)) {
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
    const out = this.allocate(8);
    const outcome = core()[`SealwortJs_${direction}`](page, at, length, out, out + 4);
    if (outcome === 2) return [at, length];
    if (outcome !== 1) throw outOfMemory(direction);
    const words = new Int32Array(memory.buffer, out, 2);
    return [this.adopt(words[0] >>> 0), words[1]];
  }

  // The zero-terminated text of a library result whose address is at `out`.
  resultText(out) {
    const at = new Uint32Array(memory.buffer, out, 1)[0];
    this.adopt(at);
    const h = bytesOfHeap();
    const end = h.indexOf(0, at);
    return [at, end - at];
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

// A message, password or ciphertext in the module's memory, checked as the
// library would refuse it: not empty, no zero byte, not too long.
function textArgument(call, value, name, page, limit) {
  let at, length;
  if (typeof value === 'string') {
    [at, length] = call.text(value, name, page);
  } else {
    const view = asBytes(value, name);
    checkLength(view.length, limit, name);
    [at, length] = call.bytes(view);
  }
  if (length === 0) throw new SealwortError('EMPTY_INPUT', `empty ${name}`);
  checkLength(length, limit, name);
  if (bytesOfHeap().subarray(at, at + length).indexOf(0) !== -1) {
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
    const out = call.allocate(4);
    const done = password === undefined
      ? core().Sealwort_EncryptMessage(text, out)
      : core().Sealwort_EncryptMessageWithPassword(
        textArgument(call, password, 'password', page, kMaxInput), text, out);
    if (!done) throw outOfMemory('EncryptMessage');
    const [at, length] = call.resultText(out);
    let base64 = '';
    const h = bytesOfHeap();
    for (let i = 0; i < length; i += 8192) {
      base64 += String.fromCharCode.apply(null, h.subarray(at + i, at + Math.min(length, i + 8192)));
    }
    return base64;
  });
}

// [address, length] of the decryption, held to the message check.
function decrypted(call, ciphertext, options) {
  const { password, encoding = 'utf-8', check = true } = options;
  const page = codePage(encoding);
  const text = ciphertextArgument(call, ciphertext);
  const out = call.allocate(4);
  const done = password === undefined
    ? core().Sealwort_DecryptMessage(text, out)
    : core().Sealwort_DecryptMessageWithPassword(
      textArgument(call, password, 'password', page, kMaxInput), text, out);
  if (!done) throw outOfMemory('DecryptMessage');
  const [at, length] = call.resultText(out);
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

// [address, length] of AES data or a key: a string in `page`, or bytes.
function aesArgument(call, value, name, page, limit) {
  if (typeof value === 'string') {
    const [at, length] = call.text(value, name, page);
    checkLength(length, limit, name);
    return [at, length];
  }
  const view = asBytes(value, name);
  checkLength(view.length, limit, name);
  return call.bytes(view);
}

function aes(call, name, data, dataName, key, page, limit) {
  const [keyAt, keyLength] = aesArgument(call, key, 'key', page, limits.maxKeyLength);
  const [at, length] = aesArgument(call, data, dataName, page, limit);
  if (name === 'AES_Decrypt' && (length === 0 || length % kAesBlock !== 0)) {
    throw new SealwortError('DECRYPTION_FAILED', `wrong key or damaged ciphertext: ${length} bytes `
                            + 'is not a positive multiple of the AES block (16)');
  }
  const out = call.allocate(8);
  if (!core()[`Sealwort_${name}`](at, length, keyAt, keyLength, out, out + 4)) {
    if (name === 'AES_Decrypt') {
      throw new SealwortError('DECRYPTION_FAILED', 'wrong key or damaged ciphertext');
    }
    throw outOfMemory(name);
  }
  const words = new Uint32Array(memory.buffer, out, 2);
  return [call.adopt(words[0]), words[1]];
}

/**
 * Encrypts bytes (or a string in `encoding`) with AES-256-CBC under a key
 * of 0 to 32 bytes.  Gives 16 * (floor(length / 16) + 1) bytes.
 */
export function aesEncrypt(data, key, options = {}) {
  const { encoding = 'utf-8' } = options;
  const page = codePage(encoding);
  return run((call) => copyOut(...aes(call, 'AES_Encrypt', data, 'data', key, page,
                                      limits.aesMaxPlaintext)));
}

/**
 * Decrypts an AES ciphertext into its bytes.  Bad padding or a length that
 * is not a positive multiple of 16 throws SealwortError DECRYPTION_FAILED;
 * there is no other integrity check.
 */
export function aesDecrypt(data, key, options = {}) {
  const { encoding = 'utf-8' } = options;
  const page = codePage(encoding);
  return run((call) => copyOut(...aes(call, 'AES_Decrypt', asBytes(data, 'ciphertext', false),
                                      'ciphertext', key, page, kMaxInput)));
}

/** As aesDecrypt, giving its bytes read as a string in `encoding`. */
export function aesDecryptText(data, key, options = {}) {
  const { encoding = 'utf-8' } = options;
  const page = codePage(encoding);
  return run((call) => {
    const [at, length] = aes(call, 'AES_Decrypt', asBytes(data, 'ciphertext', false), 'ciphertext', key,
                             page, kMaxInput);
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
    env: { emscripten_notify_memory_growth() { heap = new Uint8Array(memory.buffer); } },
    wasi_snapshot_preview1: {
      proc_exit(status) {
        wasm = null;
        throw new SealwortError('ABORTED', `the WebAssembly module stopped (status ${status})`);
      },
    },
  });
  const exports = instance.exports;
  memory = exports.memory;
  heap = new Uint8Array(memory.buffer);
  exports._initialize();
  const at = exports.malloc(12) >>> 0;
  const words = new Int32Array(memory.buffer, at, 3);
  exports.SealwortJs_Limits(at);
  limits = { maxKeyLength: words[0], aesMaxPlaintext: words[1], maxMessageLength: words[2] };
  exports.free(at);
  [MAX_KEY_LENGTH, AES_MAX_PLAINTEXT, MAX_MESSAGE_LENGTH] =
    [limits.maxKeyLength, limits.aesMaxPlaintext, limits.maxMessageLength];
  wasm = exports;
}

/** Resolves once the module is loaded; rejects with SealwortError LOAD_FAILED. */
export const ready = load();
await ready; // esm-only
