// What the one-shot and the streaming AES transforms share: the CBC mode
// objects, the slicing of long runs and the PKCS #7 padding rules.
#pragma once

#include <cryptopp/modes.h>
#include <cryptopp/rijndael.h>

#include <cstddef>

namespace sealwort::aes {

using CbcEncryption = CryptoPP::CipherModeFinalTemplate_CipherHolder<CryptoPP::Rijndael::Encryption,
                                                                     CryptoPP::CBC_Encryption>;
using CbcDecryption = CryptoPP::CipherModeFinalTemplate_CipherHolder<CryptoPP::Rijndael::Decryption,
                                                                     CryptoPP::CBC_Decryption>;

// Runs the mode over `length` bytes of whole blocks.
void ProcessBlocks(CryptoPP::StreamTransformation &mode, unsigned char *out,
                   const unsigned char *in, std::size_t length);

// Completes a last block holding `rest` (0 to 15) plaintext bytes with
// 16 - rest bytes of that value.
void FillPadding(unsigned char *block, std::size_t rest);

// The pad count of a decrypted last block, or 0 when its padding is not
// valid PKCS #7.  Takes the same time whatever the block holds.
std::size_t PaddingLength(const unsigned char *block);

// Throws CryptoPP::InvalidCiphertext.
[[noreturn]] void Refuse(const char *why);

}  // namespace sealwort::aes
