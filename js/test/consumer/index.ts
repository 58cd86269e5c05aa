// A TypeScript program of a package user, checked with tsc --strict: the
// ES module's declarations as a caller uses them, and what they refuse.
import {
  aesDecrypt, aesDecryptAsync, aesEncrypt, aesEncryptAsync, decryptMessage, encryptMessage, loadWasm, MAX_KEY_LENGTH, ready,
  SealwortError,
  type DecryptOptions, type SealwortErrorCode,
} from 'sealwort';

await ready;
const cipher: string = encryptMessage('Hello, world', { password: 'password' });
const options: DecryptOptions = { password: 'wrong-password', encoding: 'windows-1252' };
let code: SealwortErrorCode | undefined;
try {
  decryptMessage(cipher, options);
} catch (error) {
  if (error instanceof SealwortError) code = error.code;
}
const key = new Uint8Array(MAX_KEY_LENGTH);
const sealed = aesEncrypt('data', key);
// A result's buffer is an ArrayBuffer, which the functions take back.
const bytes: Uint8Array = aesDecrypt(sealed.buffer, key);
const later: Uint8Array = await aesDecryptAsync(await aesEncryptAsync(bytes, key), key);
// What the declarations refuse; never run.
export function refusedByTheTypes(): void {
  // @ts-expect-error a number is no message
  encryptMessage(42);
  // @ts-expect-error AES ciphertext is bytes
  aesDecrypt('text', key);
  // @ts-expect-error an encoding goes in the options
  aesEncrypt('data', key, 'cp1252');
  // @ts-expect-error the asynchronous form gives a promise
  const now: Uint8Array = aesDecryptAsync(sealed, key);
  void loadWasm(new URL('https://example.invalid/sealwort.wasm'));
}
console.log(cipher, code, later.length);
