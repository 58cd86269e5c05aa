// Sealwort for JavaScript: the library's message and AES functions.

/** A code page: 'utf-8' (the default), a Windows code page of the
 *  library's tables by number or as 'cpN' / 'windows-N' (874, 932, 936,
 *  949, 950, 1250 to 1258), or 'shift_jis', 'gbk', 'euc-kr', 'big5',
 *  'tis-620'. */
export type Encoding = string | number;

/** Bytes: a Uint8Array, another typed array or DataView, or an ArrayBuffer. */
export type Bytes = ArrayBufferView | ArrayBuffer;

export type SealwortErrorCode =
  | 'EMPTY_INPUT' | 'LIMIT' | 'NUL_BYTE' | 'ENCODING'
  | 'DECRYPTION_FAILED' | 'OUT_OF_MEMORY' | 'NOT_READY' | 'LOAD_FAILED' | 'ABORTED';

/** Every refusal and failure of the module; `code` says which. */
export class SealwortError extends Error {
  readonly code: SealwortErrorCode;
  constructor(code: SealwortErrorCode, message: string);
}

export interface EncryptOptions {
  /** Without the key, the build's default passphrase; undefined or null
   *  is a TypeError. */
  password?: string | Bytes;
  /** The code page strings stand for (the message's and the password's). */
  encoding?: Encoding;
}

export interface DecryptOptions extends EncryptOptions {
  /** The message check; false gives the decryption whatever it is. */
  check?: boolean;
}

export interface AesOptions {
  /** The code page a string of data or key stands for. */
  encoding?: Encoding;
}

/** Resolves once the WebAssembly module is loaded from beside this module
 *  (importing the ES module waits for it; a CommonJS caller awaits it
 *  before the first call); rejects with SealwortError LOAD_FAILED. */
export const ready: Promise<void>;

/** Loads sealwort.wasm from where it is, as in a bundle: a URL, a fetch
 *  Response, the file's bytes or a compiled module. */
export function loadWasm(source: string | URL | Response | Bytes | WebAssembly.Module): Promise<void>;

/** The Base64 ciphertext of a message. */
export function encryptMessage(message: string | Bytes, options?: EncryptOptions): string;
/** The message of a ciphertext, read in `encoding`. */
export function decryptMessage(ciphertext: string | Bytes, options?: DecryptOptions): string;
/** The message of a ciphertext, as bytes. */
export function decryptMessageBytes(ciphertext: string | Bytes, options?: DecryptOptions): Uint8Array<ArrayBuffer>;

/** AES-256-CBC: 16 * (floor(length / 16) + 1) bytes of ciphertext. */
export function aesEncrypt(data: string | Bytes, key: string | Bytes, options?: AesOptions): Uint8Array<ArrayBuffer>;
export function aesDecrypt(ciphertext: Bytes, key: string | Bytes, options?: AesOptions): Uint8Array<ArrayBuffer>;
/** As aesDecrypt, read as text in `encoding`. */
export function aesDecryptText(ciphertext: Bytes, key: string | Bytes, options?: AesOptions): string;

/** As aesEncrypt, aesDecrypt and aesDecryptText, resolving to their results
 *  (every refusal rejects).  In a browser (no node:crypto, crypto.subtle
 *  present) AES of 4096 bytes on runs on WebCrypto's AES-CBC. */
export function aesEncryptAsync(data: string | Bytes, key: string | Bytes, options?: AesOptions): Promise<Uint8Array<ArrayBuffer>>;
export function aesDecryptAsync(ciphertext: Bytes, key: string | Bytes, options?: AesOptions): Promise<Uint8Array<ArrayBuffer>>;
export function aesDecryptTextAsync(ciphertext: Bytes, key: string | Bytes, options?: AesOptions): Promise<string>;

/** The library's limits, in bytes. */
export const MAX_KEY_LENGTH: number;
export const AES_MAX_PLAINTEXT: number;
export const MAX_MESSAGE_LENGTH: number;
