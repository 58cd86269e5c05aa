/*
 * Fills the table of CBC implementations with function pointers and picks the row to run. Each
 * start function builds its state by placement new in a raw buffer the caller owns, the run
 * function casts that buffer back and moves its chaining block on, and the stop function ends it,
 * so the three must come from the same direction of the same row, in that order. Prepared variants
 * split off the key expansion: their state only points at a schedule. The choice walks the table
 * from the top, comparing CPU bits, and is kept in an atomic pointer.
 */
#include "aes/cbc_paths.h"

#include <atomic>
#include <cstring>
#include <new>

#include "aes/aesni_cbc.h"
#include "aes/cryptopp_cbc.h"
#include "aes/vaes512_cbc.h"
#include "aes/vaes_cbc.h"
#include "common/wipe.h"

namespace sealwort::aes {

namespace {

// AES-NI: the expanded key (the decryption key, for decryption) and the
// chaining block.
struct AesNiState {
  // 240 bytes of round keys, aligned for the loops' aligned loads; with the chaining block the
  // state takes 256 bytes.
  AesNiKey key;
  unsigned char chain[kBlockSize];
};

// The expansion last, so that the start ends in a jump to it, not a call.
void StartAesNiEncryption(void *state, const unsigned char *keyBlock,
                          const unsigned char (&iv)[kBlockSize]) {
  auto *s = new (state) AesNiState;
  std::memcpy(s->chain, iv, kBlockSize);
  ExpandAesNiKey(keyBlock, s->key);
}

void StartAesNiDecryption(void *state, const unsigned char *keyBlock,
                          const unsigned char (&iv)[kBlockSize]) {
  auto *s = new (state) AesNiState;
  std::memcpy(s->chain, iv, kBlockSize);
  ExpandAesNiDecryptionKey(keyBlock, s->key);
}

// The table's order is out then in, while the loops take in then out, so the pointers change
// places here.
void RunAesNiEncryption(void *state, unsigned char *out, const unsigned char *in,
                        std::size_t length) {
  auto *s = static_cast<AesNiState *>(state);
  EncryptCbcAesNi(s->key, s->chain, in, out, length);
}

// The loop is a template argument, so each instantiation is a plain function that fits the table;
// one state layout, start and stop serve all the decryption loops.
template <void (*Loop)(const AesNiKey &, unsigned char *, const unsigned char *, unsigned char *,
                       std::size_t)>
void RunAesNiDecryption(void *state, unsigned char *out, const unsigned char *in,
                        std::size_t length) {
  auto *s = static_cast<AesNiState *>(state);
  Loop(s->key, s->chain, in, out, length);
}

// A wipe is enough: the state holds only byte arrays, so no destructor has to run.
void StopAesNi(void *state) { Wipe(state, sizeof(AesNiState)); }

// Crypto++: its CBC mode for encryption, its block cipher and the chaining
// block for decryption; their key schedules wipe themselves.
struct PortableDecryption {
  explicit PortableDecryption(const unsigned char *keyBlock) : cipher(keyBlock) {}
  // The body runs before the members are destroyed: the chaining block is wiped first, then the
  // cipher's own destructor follows.
  ~PortableDecryption() { Wipe(chain, sizeof chain); }
  CryptoppCbcDecryption cipher;
  unsigned char chain[kBlockSize];
};

void StartPortableEncryption(void *state, const unsigned char *keyBlock,
                             const unsigned char (&iv)[kBlockSize]) {
  new (state) CryptoppCbcEncryption(keyBlock, iv);
}

void RunPortableEncryption(void *state, unsigned char *out, const unsigned char *in,
                           std::size_t length) {
  static_cast<CryptoppCbcEncryption *>(state)->Process(out, in, length);
}

void StopPortableEncryption(void *state) {
  // Placement new made the object in the caller's buffer, so its destructor is called by hand and
  // nothing is deleted.
  static_cast<CryptoppCbcEncryption *>(state)->~CryptoppCbcEncryption();
}

void StartPortableDecryption(void *state, const unsigned char *keyBlock,
                             const unsigned char (&iv)[kBlockSize]) {
  auto *s = new (state) PortableDecryption(keyBlock);
  std::memcpy(s->chain, iv, kBlockSize);
}

void RunPortableDecryption(void *state, unsigned char *out, const unsigned char *in,
                           std::size_t length) {
  auto *s = static_cast<PortableDecryption *>(state);
  s->cipher.Process(s->chain, out, in, length);
}

void StopPortableDecryption(void *state) {
  static_cast<PortableDecryption *>(state)->~PortableDecryption();
}

// The start functions place these types in a raw buffer with no check at run time, so a type that
// outgrows its size or 16-byte alignment has to stop the build here.
static_assert(sizeof(AesNiState) <= kCbcStateSize && alignof(AesNiState) <= 16);
static_assert(sizeof(CryptoppCbcEncryption) <= kCbcStateSize &&
              alignof(CryptoppCbcEncryption) <= 16);
static_assert(sizeof(PortableDecryption) <= kCbcStateSize && alignof(PortableDecryption) <= 16);

// Shared by the AES-NI and VAES rows: in CBC encryption each block waits for the one before, so
// the rows differ only in decryption.
constexpr CbcDirection kAesNiEncryption = {StartAesNiEncryption, RunAesNiEncryption, StopAesNi};

// A prepared key's AES-NI state: its schedule, read where the key keeps
// it, and the chaining block.
struct PreparedAesNiState {
  // Not owned: the schedule must stay in place and unwiped until the last run.
  const AesNiKey *key;
  unsigned char chain[kBlockSize];
};

void PrepareAesNiEncryption(void *schedule, const unsigned char *keyBlock) {
  ExpandAesNiKey(keyBlock, *new (schedule) AesNiKey);
}

void PrepareAesNiDecryption(void *schedule, const unsigned char *keyBlock) {
  ExpandAesNiDecryptionKey(keyBlock, *new (schedule) AesNiKey);
}

void ForgetAesNi(void *schedule) { Wipe(schedule, sizeof(AesNiKey)); }

// One start serves both directions, as it only records the schedule's address; the caller must
// pass the schedule prepared for the direction it will run.
void StartPreparedAesNi(void *state, const void *schedule, const unsigned char (&iv)[kBlockSize]) {
  auto *s = new (state) PreparedAesNiState;
  s->key = static_cast<const AesNiKey *>(schedule);
  std::memcpy(s->chain, iv, kBlockSize);
}

void RunPreparedAesNiEncryption(void *state, unsigned char *out, const unsigned char *in,
                                std::size_t length) {
  auto *s = static_cast<PreparedAesNiState *>(state);
  EncryptCbcAesNi(*s->key, s->chain, in, out, length);
}

template <void (*Loop)(const AesNiKey &, unsigned char *, const unsigned char *, unsigned char *,
                       std::size_t)>
void RunPreparedAesNiDecryption(void *state, unsigned char *out, const unsigned char *in,
                                std::size_t length) {
  auto *s = static_cast<PreparedAesNiState *>(state);
  Loop(*s->key, s->chain, in, out, length);
}

// The schedule is the key's to wipe: only the chaining block is the call's.
void StopPreparedAesNi(void *state) { Wipe(state, sizeof(PreparedAesNiState)); }

constexpr CbcPreparedDirection kPreparedAesNiEncryption = {
    PrepareAesNiEncryption, ForgetAesNi, StartPreparedAesNi, RunPreparedAesNiEncryption,
    StopPreparedAesNi};

template <void (*Loop)(const AesNiKey &, unsigned char *, const unsigned char *, unsigned char *,
                       std::size_t)>
constexpr CbcPreparedDirection kPreparedAesNiDecryption = {
    PrepareAesNiDecryption, ForgetAesNi, StartPreparedAesNi, RunPreparedAesNiDecryption<Loop>,
    StopPreparedAesNi};

// A prepared key's portable state: the cipher where the key keeps it (its
// schedule wipes itself), and the chaining block.
template <typename Cipher>
struct PreparedPortableState {
  const Cipher *cipher;
  unsigned char chain[kBlockSize];
};

template <typename Cipher>
void PreparePortable(void *schedule, const unsigned char *keyBlock) {
  new (schedule) Cipher(keyBlock);
}

template <typename Cipher>
void ForgetPortable(void *schedule) {
  static_cast<Cipher *>(schedule)->~Cipher();
}

template <typename Cipher>
void StartPreparedPortable(void *state, const void *schedule,
                           const unsigned char (&iv)[kBlockSize]) {
  auto *s = new (state) PreparedPortableState<Cipher>;
  s->cipher = static_cast<const Cipher *>(schedule);
  std::memcpy(s->chain, iv, kBlockSize);
}

// Process is const and the chaining block lives in the state, so several messages can read one
// cipher without disturbing each other's chains.
template <typename Cipher>
void RunPreparedPortable(void *state, unsigned char *out, const unsigned char *in,
                         std::size_t length) {
  auto *s = static_cast<PreparedPortableState<Cipher> *>(state);
  s->cipher->Process(s->chain, out, in, length);
}

template <typename Cipher>
void StopPreparedPortable(void *state) {
  Wipe(state, sizeof(PreparedPortableState<Cipher>));
}

// The direction lies in the Cipher type alone, which needs a constructor from the key block and a
// const Process over chain, out, in and length.
template <typename Cipher>
constexpr CbcPreparedDirection kPreparedPortable = {
    PreparePortable<Cipher>, ForgetPortable<Cipher>, StartPreparedPortable<Cipher>,
    RunPreparedPortable<Cipher>, StopPreparedPortable<Cipher>};

static_assert(sizeof(AesNiKey) <= kCbcScheduleSize && alignof(AesNiKey) <= 16);
static_assert(sizeof(CryptoppCbcEncryptionKey) <= kCbcScheduleSize &&
              alignof(CryptoppCbcEncryptionKey) <= 16);
static_assert(sizeof(CryptoppCbcDecryption) <= kCbcScheduleSize &&
              alignof(CryptoppCbcDecryption) <= 16);
static_assert(sizeof(PreparedAesNiState) <= kCbcStateSize);

}  // namespace

unsigned DetectCpuFeatures() {
  return (AesNiAvailable() ? kCpuAesNi : 0u) | (Vaes256Available() ? kCpuVaesYmm : 0u) |
         (Vaes512Available() ? kCpuVaesZmm : 0u);
}

// The zmm loop holds its round keys in registers, which 32-bit code lacks;
// the ymm loop reads them from memory, and runs in both.
const CbcPath kCbcPaths[] = {
#if defined(__x86_64__) && SEALWORT_VAES512
    {"VAES-512",
     kCpuAesNi | kCpuVaesZmm,
     kAesNiEncryption,
     {StartAesNiDecryption, RunAesNiDecryption<DecryptCbcVaes512>, StopAesNi},
     kPreparedAesNiEncryption,
     kPreparedAesNiDecryption<DecryptCbcVaes512>},
#endif
#if defined(__x86_64__) || defined(__i386__)
    {"VAES-256",
     kCpuAesNi | kCpuVaesYmm,
     kAesNiEncryption,
     {StartAesNiDecryption, RunAesNiDecryption<DecryptCbcVaes256>, StopAesNi},
     kPreparedAesNiEncryption,
     kPreparedAesNiDecryption<DecryptCbcVaes256>},
#endif
    {"AES-NI",
     kCpuAesNi,
     kAesNiEncryption,
     {StartAesNiDecryption, RunAesNiDecryption<DecryptCbcAesNi>, StopAesNi},
     kPreparedAesNiEncryption,
     kPreparedAesNiDecryption<DecryptCbcAesNi>},
    {"portable",
     0u,
     {StartPortableEncryption, RunPortableEncryption, StopPortableEncryption},
     {StartPortableDecryption, RunPortableDecryption, StopPortableDecryption},
     kPreparedPortable<CryptoppCbcEncryptionKey>,
     kPreparedPortable<CryptoppCbcDecryption>},
};
// The count follows the build: four rows on 64-bit x86 with VAES-512, three on x86 without it, two
// elsewhere.
const std::size_t kCbcPathCount = sizeof kCbcPaths / sizeof kCbcPaths[0];

bool CbcPathAvailable(const CbcPath &path) {
  return (DetectCpuFeatures() & path.needs) == path.needs;
}

const CbcPath &ChooseCbcPath(unsigned features) {
  // The first match wins, so the table's order is the order of preference. With features 3 (AES-NI
  // and ymm), the VAES-512 row needs 5 and 3 & 5 is 1, so it is passed over; the VAES-256 row
  // needs 3 and is taken.
  for (std::size_t i = 0; i < kCbcPathCount; ++i)
    if ((features & kCbcPaths[i].needs) == kCbcPaths[i].needs) return kCbcPaths[i];
  // The portable row needs 0 bits and so matches any features inside the loop; this return only
  // gives the function a value on every way out.
  return kCbcPaths[kCbcPathCount - 1];
}

std::atomic<const CbcPath *> g_currentCbcPath{nullptr};

const CbcPath &ChooseCurrentCbcPath() {
  const CbcPath &path = ChooseCbcPath(DetectCpuFeatures());
  // Relaxed order is enough because the pointer leads to a constant table row: no other data is
  // published through it.
  g_currentCbcPath.store(&path, std::memory_order_relaxed);
  return path;
}

// Ciphers already made keep the run and stop pointers they copied, so only later ones see the
// change. Storing nullptr makes the next CurrentCbcPath detect the CPU again.
void UseCbcPath(const CbcPath *path) { g_currentCbcPath.store(path, std::memory_order_relaxed); }

}  // namespace sealwort::aes
