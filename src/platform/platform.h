// The CryptoAPI operations that the message engine is written over: MD5,
// RC4 key derivation and RC4.  On Windows they are advapi32's own;
// elsewhere src/platform/posix implements exactly what the engine calls,
// with the same observable behaviour.  Everything is reached as
// sealwort::platform::Name.
#pragma once

#include <cstdint>

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// wincrypt.h needs the types of windows.h.
#include <wincrypt.h>

namespace sealwort::platform {
using ::BOOL;
using ::BYTE;
using ::DWORD;
using ::HCRYPTHASH;
using ::HCRYPTKEY;
using ::HCRYPTPROV;

using ::CryptAcquireContextA;
using ::CryptCreateHash;
using ::CryptDecrypt;
using ::CryptDeriveKey;
using ::CryptDestroyHash;
using ::CryptDestroyKey;
using ::CryptEncrypt;
using ::CryptHashData;
using ::CryptReleaseContext;
using ::GetLastError;
using ::SetLastError;
}  // namespace sealwort::platform

#else

namespace sealwort::platform {

using BOOL = int;
using BYTE = unsigned char;
using DWORD = std::uint32_t;
using ALG_ID = unsigned int;
using HCRYPTPROV = std::uintptr_t;
using HCRYPTKEY = std::uintptr_t;
using HCRYPTHASH = std::uintptr_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr DWORD PROV_RSA_FULL = 1;
inline constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000u;
inline constexpr DWORD CRYPT_MACHINE_KEYSET = 0x00000020u;
inline constexpr ALG_ID CALG_MD5 = 0x8003;
inline constexpr ALG_ID CALG_RC4 = 0x6801;

// Last-error values this layer reports, as the Windows ones.
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD NTE_BAD_UID = 0x80090001u;
inline constexpr DWORD NTE_BAD_HASH = 0x80090002u;
inline constexpr DWORD NTE_BAD_KEY = 0x80090003u;
inline constexpr DWORD NTE_BAD_ALGID = 0x80090008u;
inline constexpr DWORD NTE_BAD_FLAGS = 0x80090009u;
inline constexpr DWORD NTE_BAD_TYPE = 0x8009000Au;
inline constexpr DWORD NTE_NO_MEMORY = 0x8009000Eu;

BOOL CryptAcquireContextA(HCRYPTPROV *phProv, const char *szContainer, const char *szProvider,
                          DWORD dwProvType, DWORD dwFlags);
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID algid, HCRYPTKEY hKey, DWORD dwFlags,
                     HCRYPTHASH *phHash);
BOOL CryptHashData(HCRYPTHASH hHash, const BYTE *pbData, DWORD dwDataLen, DWORD dwFlags);
BOOL CryptDestroyHash(HCRYPTHASH hHash);
BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID algid, HCRYPTHASH hBaseData, DWORD dwFlags,
                    HCRYPTKEY *phKey);
BOOL CryptDestroyKey(HCRYPTKEY hKey);
BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL bFinal, DWORD dwFlags, BYTE *pbData,
                  DWORD *pdwDataLen, DWORD dwBufLen);
BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL bFinal, DWORD dwFlags, BYTE *pbData,
                  DWORD *pdwDataLen);

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

}  // namespace sealwort::platform

#endif

namespace sealwort::platform {
// CryptDeriveKey's flags for the message cipher's RC4 key: a key length of
// 40 bits in the upper word, no other flag.
inline constexpr DWORD kRc4KeyFlags = 0x00280000;
}  // namespace sealwort::platform
