/*
 * sealwort.h - the public interface of the Sealwort library.
 *
 * Two families of encryption behind thirteen plain C functions:
 *
 *   Message family: a zero-terminated narrow text is encrypted into printable
 *   Base64 text (RC4 under a 40-bit key derived from an MD5 hash, the way the
 *   Windows CryptoAPI derives it) and back.  The password is first turned into
 *   a message key by encrypting it under itself twice.  The password-less
 *   functions use a default passphrase fixed at build time: anyone holding a
 *   library built with the same value can read those messages.
 *
 *   AES family: a byte buffer is encrypted with AES-256-CBC and PKCS #7
 *   padding under a caller key of 0 to 32 bytes, completed to 32 bytes with
 *   the byte 0x80, and an initialization vector fixed at build time.  The
 *   ciphertext is raw: no header, no stored IV, no integrity value.
 *
 * Conventions shared by every function:
 *   - The cipher functions return exactly 1 on success and 0 on failure; the
 *     reason for a failure is not reported.
 *   - On success the result is a new buffer owned by the caller, who releases
 *     it exactly once with Sealwort_FreeBuffer (never free() or delete).
 *   - On failure nothing is allocated and no out-parameter is written: they
 *     keep whatever the caller put there.
 *   - Every function may be called from any thread at any time, concurrently
 *     with any other.  The library creates no threads and keeps no per-thread
 *     state.  No exception ever leaves a function.
 *   - fork(): the child may call every function, whenever the fork happens.
 *     A fork made while another thread runs the one-time initialization of
 *     the first message call waits until it has finished.
 *   - The 32-bit Sealwort.dll takes any stack alignment its caller gives
 *     (the ABI promises 4 bytes) and keeps the callee-saved registers, the
 *     direction flag, the x87 control word and MXCSR as it found them.
 *
 * Local code page: the UTF8 variants convert between the caller's narrow
 * text and UTF-8.  On Windows the caller's text is in the ANSI code page
 * while the process's file functions use ANSI (AreFileApisANSI), else in the
 * OEM code page.  Elsewhere it is the character set of the calling thread's
 * current LC_CTYPE locale (setlocale/uselocale), read afresh on every call;
 * in the "C" or "POSIX" locale, whose character set is plain ASCII, the text
 * is taken to be UTF-8.  Ill-formed UTF-8 becomes one U+FFFD per maximal
 * ill-formed subpart and no valid byte around it is lost, on every platform
 * and Windows version; a double-byte lead byte without a trail that makes a
 * character is U+FFFD; a character outside the BMP that the target lacks
 * becomes "??".  In the Windows ANSI code pages (874, 932, 936, 949, 950,
 * 1250-1258; on Linux, locales of CP1250-CP1258, WINDOWS-31J, GBK, CP949,
 * BIG5 or TIS-620) every other byte and character converts as Windows
 * converts it, best fit and default character '?' included, on both
 * platforms.  In other Linux character sets an invalid byte is U+FFFD and
 * a character of the BMP that the target lacks is iconv's transliteration,
 * or one '?' where it has none or it is nothing, wherever it stands.
 */
#ifndef SEALWORT_H
#define SEALWORT_H

#include <stdint.h>

/* The library's version; the shared library's SONAME follows the major. */
#define SEALWORT_VERSION_MAJOR 1
#define SEALWORT_VERSION_MINOR 0
#define SEALWORT_VERSION_PATCH 0

/* Limits of the formats, for callers that size or check their data. */
/* The longest AES key, in bytes; shorter keys are completed with 0x80. */
#define SEALWORT_MAX_KEY_LENGTH 32
/* The longest AES plaintext: its ciphertext length still fits an int32_t. */
#define SEALWORT_AES_MAX_PLAINTEXT 2147483631
/* The AES ciphertext length for n bytes of plaintext (0 <= n). */
#define SEALWORT_AES_CIPHERTEXT_LENGTH(n) (16 * ((n) / 16 + 1))
/* The longest message, in bytes without its terminator. */
#define SEALWORT_MAX_MESSAGE_LENGTH 1610612732

/* SEALWORT_API marks the exported functions.  The library's build defines
 * SEALWORT_BUILDING; hosts define nothing. */
#if defined(_WIN32)
#if defined(SEALWORT_BUILDING)
#define SEALWORT_API __declspec(dllexport)
#else
#define SEALWORT_API __declspec(dllimport)
#endif
#define SEALWORT_CALL __cdecl
#elif defined(SEALWORT_BUILDING) && defined(__GNUC__)
#define SEALWORT_API __attribute__((visibility("default")))
#define SEALWORT_CALL
#else
#define SEALWORT_API
#define SEALWORT_CALL
#endif

/* Marks the functions whose result tells whether an out-parameter was
 * written: ignoring it is a bug the compiler can report. */
#if defined(__GNUC__)
#define SEALWORT_NODISCARD __attribute__((warn_unused_result))
#else
#define SEALWORT_NODISCARD
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------
 * Message family.
 *
 * Encrypt functions: pszMessage is a non-empty zero-terminated text.  On
 * success *ppszResult receives a new zero-terminated Base64 text (RFC 4648
 * alphabet, '=padding, no line breaks) of 4 * ceil((strlen + 1) / 3)
 * characters.  The same password and message always give the same text.
 *
 * Decrypt functions: pszMessage is a Base64 text as an Encrypt function made
 * it.  Reading is lenient: characters outside the Base64 alphabet ('=',
 * spaces, line breaks, ...) are skipped wherever they stand.  On success
 * *ppszResult receives the decrypted text up to its first zero byte.  A
 * wrong password is not detected: the call succeeds with meaningless text.
 * The one check the format allows, which the command, the bindings and
 * the SQL functions apply: the text's Base64 alphabet characters times 3/4
 * equal strlen(*ppszResult) + 1.  It rejects a cut or extended text and
 * about 299 of 300 wrong passwords, never a change that keeps the length
 * and the last byte: the format has no integrity protection.
 *
 * pszPassword is used byte for byte (never converted) and must be non-null
 * and non-empty.  Return 0 when ppszResult is NULL (checked first, before
 * anything else happens), when pszPassword or pszMessage is NULL or empty,
 * when a message is longer than SEALWORT_MAX_MESSAGE_LENGTH, or when memory
 * runs out.
 * ------------------------------------------------------------------------- */

/* Encrypts pszMessage under the default passphrase.
 * Returns 1 with *ppszResult set to a new Base64 text (release it with
 * Sealwort_FreeBuffer), or 0 with *ppszResult untouched: ppszResult NULL,
 * pszMessage NULL or empty, message too long, or out of memory.
 */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL Sealwort_EncryptMessage(const char *pszMessage,
                                                                          char **ppszResult);

/* Decrypts a Sealwort_EncryptMessage ciphertext.
 * Returns 1 with *ppszResult set to the new decrypted text (release it with
 * Sealwort_FreeBuffer), or 0 with *ppszResult untouched: ppszResult NULL,
 * pszMessage NULL or empty, or out of memory. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL Sealwort_DecryptMessage(const char *pszMessage,
                                                                          char **ppszResult);

/* Encrypts pszMessage under pszPassword.
 * Returns 1 with *ppszResult set to a new Base64 text (release it with
 * Sealwort_FreeBuffer), or 0 with *ppszResult untouched: ppszResult NULL,
 * pszPassword or pszMessage NULL or empty, message too long, or out of
 * memory. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL Sealwort_EncryptMessageWithPassword(
    const char *pszPassword, const char *pszMessage, char **ppszResult);

/* Decrypts a Sealwort_EncryptMessageWithPassword ciphertext.
 * Returns 1 with *ppszResult set to the new decrypted text (release it with
 * Sealwort_FreeBuffer), or 0 with *ppszResult untouched: ppszResult NULL,
 * pszPassword or pszMessage NULL or empty, or out of memory.  A wrong
 * password gives 1 and meaningless text. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL Sealwort_DecryptMessageWithPassword(
    const char *pszPassword, const char *pszMessage, char **ppszResult);

/* As Sealwort_EncryptMessage, but encrypts the UTF-8 form of pszMessage,
 * which is taken to be in the local code page.  Same results, ownership
 * and NULL handling. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL
Sealwort_EncryptMessageWithUTF8(const char *pszMessage, char **ppszResult);

/* As Sealwort_DecryptMessage, but the decrypted text is taken to be UTF-8
 * and returned in the local code page.  Same results, ownership and NULL
 * handling. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL
Sealwort_DecryptMessageWithUTF8(const char *pszMessage, char **ppszResult);

/* As Sealwort_EncryptMessageWithPassword over the UTF-8 form of
 * pszMessage; the password is used as it is.  Same results, ownership and
 * NULL handling. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL Sealwort_EncryptMessageWithPasswordAndUTF8(
    const char *pszPassword, const char *pszMessage, char **ppszResult);

/* As Sealwort_DecryptMessageWithPassword, returning the text in the local
 * code page; the password is used as it is.  Same results, ownership and
 * NULL handling. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL Sealwort_DecryptMessageWithPasswordAndUTF8(
    const char *pszPassword, const char *pszMessage, char **ppszResult);

/* ---------------------------------------------------------------------------
 * AES family: AES-256-CBC, PKCS #7 padding, fixed build-time IV.
 *
 * pData must hold nDataLen readable bytes (it may be NULL when nDataLen is
 * 0).  pKey must hold nKeyLen bytes and is not read when nKeyLen is 0; the
 * key block is the key followed by 0x80 bytes up to 32, always AES-256.
 * NULL for ppOut or pnOutLen, or for pData or pKey with a length above 0,
 * fails before any work.
 *
 * On success *ppOut receives a new buffer and *pnOutLen the number of its
 * leading bytes that form the result; the buffer may be longer than that and
 * a zero-length result is still a buffer to release.
 *
 * Return 0 when a pointer is NULL as above, when nKeyLen is negative or
 * above SEALWORT_MAX_KEY_LENGTH, when nDataLen is negative, or when memory
 * runs out.
 * ------------------------------------------------------------------------- */

/* Encrypts nDataLen bytes (at most SEALWORT_AES_MAX_PLAINTEXT) into
 * SEALWORT_AES_CIPHERTEXT_LENGTH(nDataLen) bytes of ciphertext.
 * Returns 1 with *ppOut set to a new buffer (release it with
 * Sealwort_FreeBuffer) and *pnOutLen to the ciphertext length, or 0 with
 * both untouched: ppOut NULL, nKeyLen outside 0..32, nDataLen negative or
 * too large, or out of memory. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL
Sealwort_AES_Encrypt(const unsigned char *pData, int32_t nDataLen, const unsigned char *pKey,
                     int32_t nKeyLen, unsigned char **ppOut, int32_t *pnOutLen);

/* Decrypts a ciphertext into its plaintext.
 * Returns 1 with *ppOut set to a new buffer (release it with
 * Sealwort_FreeBuffer, even when *pnOutLen is 0) and *pnOutLen to the
 * plaintext length, or 0 with both untouched: ppOut NULL, nKeyLen outside
 * 0..32, nDataLen 0, negative or not a multiple of 16, invalid padding, or
 * out of memory.  There is no other integrity check: a wrong key usually
 * fails and may yield garbage. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL
Sealwort_AES_Decrypt(const unsigned char *pData, int32_t nDataLen, const unsigned char *pKey,
                     int32_t nKeyLen, unsigned char **ppOut, int32_t *pnOutLen);

/* As Sealwort_AES_Encrypt over the UTF-8 form of nDataLen bytes of local
 * code page text (no terminator needed; zero bytes are converted like any
 * other).  The ciphertext length follows the UTF-8 byte count.  Same
 * results, ownership and NULL handling. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL Sealwort_AES_EncryptWithUTF8(
    const unsigned char *pData, int32_t nDataLen, const unsigned char *pKey, int32_t nKeyLen,
    unsigned char **ppOut, int32_t *pnOutLen);

/* As Sealwort_AES_Decrypt, then converts the UTF-8 plaintext to the local
 * code page; the result carries no terminator of its own.  Same results,
 * ownership and NULL handling. */
SEALWORT_NODISCARD SEALWORT_API int SEALWORT_CALL Sealwort_AES_DecryptWithUTF8(
    const unsigned char *pData, int32_t nDataLen, const unsigned char *pKey, int32_t nKeyLen,
    unsigned char **ppOut, int32_t *pnOutLen);

/* Releases a result buffer of any of the functions above, text or bytes.
 * NULL is ignored.  Release each buffer exactly once, while the library is
 * loaded.  Returns nothing and cannot fail. */
SEALWORT_API void SEALWORT_CALL Sealwort_FreeBuffer(void *pBuffer);

#ifdef __cplusplus
}
#endif

#endif /* SEALWORT_H */
