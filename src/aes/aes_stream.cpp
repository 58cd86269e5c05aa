#include "aes/aes_stream.h"

#include <cstring>

#include "aes/padding.h"
#include "common/wipe.h"

namespace sealwort::aes {

namespace {

// Runs `mode` over the first `release` bytes (a multiple of 16) of the
// pending bytes followed by the input: first the pending block completed
// from the input, then whole blocks of the input itself.  What is left
// becomes the pending bytes.
template <typename Mode>
std::size_t Run(Mode &mode, unsigned char *pending, std::size_t &pendingLength,
                const unsigned char *in, std::size_t length, unsigned char *out,
                std::size_t release) {
  if (length == 0) return 0;
  std::size_t written = 0;
  if (release > 0 && pendingLength > 0) {
    const std::size_t take = kBlockSize - pendingLength;
    std::memcpy(pending + pendingLength, in, take);
    mode.Process(out, pending, kBlockSize);
    in += take;
    length -= take;
    release -= kBlockSize;
    pendingLength = 0;
    written = kBlockSize;
  }
  if (release > 0) mode.Process(out + written, in, release);
  written += release;
  std::memcpy(pending + pendingLength, in + release, length - release);
  pendingLength += length - release;
  return written;
}

}  // namespace

EncryptStream::EncryptStream(const CryptoPP::SecByteBlock &keyBlock,
                             const unsigned char (&iv)[kBlockSize])
    : mode_(keyBlock.data(), iv) {}

EncryptStream::EncryptStream(const PreparedKey &key, const unsigned char (&iv)[kBlockSize])
    : mode_(key, iv) {}

EncryptStream::~EncryptStream() { Wipe(pending_, kBlockSize); }

std::size_t EncryptStream::Update(const unsigned char *in, std::size_t length, unsigned char *out) {
  const std::size_t release = (pendingLength_ + length) / kBlockSize * kBlockSize;
  return Run(mode_, pending_, pendingLength_, in, length, out, release);
}

std::size_t EncryptStream::Final(unsigned char *out) {
  FillPadding(pending_, pendingLength_);
  mode_.Process(out, pending_, kBlockSize);
  pendingLength_ = 0;
  return kBlockSize;
}

DecryptStream::DecryptStream(const CryptoPP::SecByteBlock &keyBlock,
                             const unsigned char (&iv)[kBlockSize])
    : mode_(keyBlock.data(), iv) {}

DecryptStream::DecryptStream(const PreparedKey &key, const unsigned char (&iv)[kBlockSize])
    : mode_(key, iv) {}

DecryptStream::~DecryptStream() { Wipe(pending_, kBlockSize); }

std::size_t DecryptStream::Update(const unsigned char *in, std::size_t length, unsigned char *out) {
  if (length == 0) return 0;  // keeps an empty stream at no pending bytes
  // 1 to 16 bytes stay pending, so the last block is there for Final.
  const std::size_t release = (pendingLength_ + length - 1) / kBlockSize * kBlockSize;
  return Run(mode_, pending_, pendingLength_, in, length, out, release);
}

std::optional<std::size_t> DecryptStream::Final(unsigned char *out) {
  if (pendingLength_ != kBlockSize) return std::nullopt;  // not a positive multiple of 16
  unsigned char last[kBlockSize];
  mode_.Process(last, pending_, kBlockSize);
  pendingLength_ = 0;
  const std::size_t pad = PaddingLength(last);
  const std::size_t length = kBlockSize - pad;
  if (pad != 0) std::memcpy(out, last, length);
  Wipe(last, kBlockSize);
  if (pad == 0) return std::nullopt;  // invalid PKCS #7 padding
  return length;
}

}  // namespace sealwort::aes
