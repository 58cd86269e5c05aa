// The SQL functions' core with an engine of the test's own: AES values
// go through in pieces and give the library's one-shot bytes, a cancel
// between pieces stops the call, and every path gives the engine's memory
// back, wiped, except the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "sealwort.h"
#include "sql_functions.h"

namespace {

// Runs the SQL core's AES and message operations against a host whose memory, limits and cancel
// signal the tests control. A test makes an Engine and passes its host() to sealwort_sql_call,
// mostly through Call. The static callbacks find that Engine again through the context pointer and
// count what the core does. OneShot supplies the expected bytes from the plain C interface. A
// successful result is the test's to release with std::free, which bypasses Release, so `released`
// counts just the blocks the core gave back itself.
constexpr std::size_t kPiece = std::size_t{1} << 20;

struct Engine {
  int allocated = 0;
  int released = 0;
  bool dirtyRelease = false;  // memory came back holding other than zeros
  int asks = 0;
  int cancelAt = -1;  // the ask that says stop
  bool failAllocation = false;
  // Release gets a pointer without a length, so the length is kept here for the zero check.
  // Results freed by the tests leave their entry behind; the assignment in Allocate overwrites it
  // if malloc hands out the same address again.
  std::map<void *, std::size_t> sizes;

  // The host carries a pointer to this Engine, so the Engine must stay in place and outlive the
  // calls made with it. By default `longest` sets no practical limit.
  SealwortSqlHost host(std::size_t longest = SIZE_MAX) {
    return {&Allocate, &Release, &Interrupted, this, longest, nullptr};
  }
  static void *Allocate(void *context, std::size_t length) {
    auto &e = *static_cast<Engine *>(context);
    // Returns before counting, so a failed allocation keeps `allocated` and `released` equal at 0.
    if (e.failAllocation) return nullptr;
    ++e.allocated;
    void *data = std::malloc(length);
    e.sizes[data] = length;
    return data;
  }
  static void Release(void *context, void *data) {
    auto &e = *static_cast<Engine *>(context);
    ++e.released;
    // The core asks for one byte more than it may write.
    const auto *bytes = static_cast<const unsigned char *>(data);
    // The check must come before the free. It leaves out the last byte, which malloc does not
    // clear and the core never writes, so leftover heap contents there cannot raise the flag. The
    // flag stays set once any block came back unwiped.
    e.dirtyRelease |=
        std::any_of(bytes, bytes + e.sizes[data] - 1, [](unsigned char b) { return b != 0; });
    e.sizes.erase(data);
    std::free(data);
  }
  static int Interrupted(void *context) {
    auto &e = *static_cast<Engine *>(context);
    // Compares the count before raising it: with cancelAt 2 the asks numbered 0 and 1 go on, the
    // third says stop, and `asks` ends at 3. The default of -1 never matches.
    return e.asks++ == e.cancelAt;
  }
};

// Repeatable data: 7, 138, 13, 144 and so on. As 131 is odd, 256 bytes in a row hold each value
// once, so neighbouring blocks differ. A shorter pattern is a prefix of a longer one.
std::vector<unsigned char> Pattern(std::size_t length) {
  std::vector<unsigned char> data(length);
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  return data;
}

// The library's one-shot answer.
std::vector<unsigned char> OneShot(bool decrypt, const std::vector<unsigned char> &input,
                                   const std::vector<unsigned char> &key) {
  unsigned char *result = nullptr;
  std::int32_t length = 0;
  const auto call = decrypt ? Sealwort_AES_Decrypt : Sealwort_AES_Encrypt;
  // EXPECT_EQ, since a fatal assertion returns without a value and cannot stand in a function that
  // has a result.
  EXPECT_EQ(call(input.data(), static_cast<std::int32_t>(input.size()), key.data(),
                 static_cast<std::int32_t>(key.size()), &result, &length),
            1);
  std::vector<unsigned char> bytes(result, result + length);
  Sealwort_FreeBuffer(result);
  return bytes;
}

// Takes the input first and the key second. The status comes back inside the result, so the return
// value of sealwort_sql_call is not looked at here.
SealwortSqlResult Call(SealwortSqlOperation operation, const std::vector<unsigned char> &input,
                       const std::vector<unsigned char> &key, SealwortSqlHost host) {
  const SealwortSqlValue arguments[2] = {{input.data(), input.size()}, {key.data(), key.size()}};
  SealwortSqlResult result;
  sealwort_sql_call(operation, SEALWORT_SQL_BYTES, SEALWORT_SQL_BYTES, 0, arguments, 2, &host, &result);
  return result;
}

TEST(SqlCore, AesInPiecesGivesTheOneShotBytesAtEveryPieceBoundary) {
  // The lengths lie just below, at and just above a 16-byte block and a piece; the last one ends
  // off both boundaries after several pieces.
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
        kPiece - 16, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 5}) {
    // Neither 0 nor 5 bytes is an AES key size, yet such keys must work and agree with the
    // one-shot functions.
    for (const std::size_t keyLength : {std::size_t{0}, std::size_t{5}, std::size_t{32}}) {
      const auto plain = Pattern(length);
      const auto key = Pattern(keyLength);
      Engine engine;
      SealwortSqlResult encrypted = Call(SEALWORT_SQL_AES_ENCRYPT, plain, key, engine.host());
      ASSERT_EQ(encrypted.status, SEALWORT_SQL_OK) << length;
      const std::vector<unsigned char> cipher(encrypted.data, encrypted.data + encrypted.length);
      EXPECT_EQ(cipher, OneShot(false, plain, key)) << length << " " << keyLength;
      SealwortSqlResult decrypted = Call(SEALWORT_SQL_AES_DECRYPT, cipher, key, engine.host());
      ASSERT_EQ(decrypted.status, SEALWORT_SQL_OK) << length;
      EXPECT_EQ(std::vector<unsigned char>(decrypted.data, decrypted.data + decrypted.length),
                plain);
      EXPECT_EQ(engine.allocated, 2);  // one each, written in place
      EXPECT_EQ(engine.released, 0);
      // Matches the malloc in Allocate; Sealwort_FreeBuffer is for the library's own buffers.
      std::free(encrypted.data);
      std::free(decrypted.data);
    }
  }
}

// One call site's prepared keys over a scan whose key repeats and changes:
// every row gets its own key's answer, whether its key is prepared or not,
// including keys that differ only past a zero byte or in length, and a
// damaged ciphertext under a prepared key is still refused.
TEST(SqlCore, PreparedAesKeysFollowTheKeyFromRowToRow) {
  using Key = std::vector<unsigned char>;
  // b equals the first 16 bytes of a, so comparing keys over the shorter length alone would
  // confuse the two.
  const Key a = Pattern(32), b = Pattern(16), empty;
  const Key ab = {'a', 'b'}, abZero = {'a', 'b', 0}, abZeroC = {'a', 'b', 0, 'c'};
  // Runs repeat a key, later rows return to one used before, and the stretch near the end changes
  // it on every row, so a key left over from an earlier row would show up as wrong bytes.
  const std::vector<const Key *> keys = {&a, &a, &a, &a, &b, &b, &b, &a, &a, &empty, &empty,
                                         &empty, &ab, &ab, &ab, &abZero, &abZero, &abZero,
                                         &abZeroC, &abZeroC, &ab, &b, &a, &b, &a, &a};
  SealwortSqlKeys *prepared = sealwort_sql_keys_new();
  ASSERT_NE(prepared, nullptr);
  Engine engine;
  SealwortSqlHost host = engine.host();
  // Call copies the host but not the keys behind this pointer, so all rows share them; they are
  // freed only after the last call.
  host.keys = prepared;
  for (std::size_t row = 0; row < keys.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const Key &key = *keys[row];
    const auto plain = Pattern(row * 7);
    const auto cipher = OneShot(false, plain, key);
    SealwortSqlResult encrypted = Call(SEALWORT_SQL_AES_ENCRYPT, plain, key, host);
    ASSERT_EQ(encrypted.status, SEALWORT_SQL_OK);
    EXPECT_EQ(std::vector<unsigned char>(encrypted.data, encrypted.data + encrypted.length),
              cipher);
    std::free(encrypted.data);
    SealwortSqlResult decrypted = Call(SEALWORT_SQL_AES_DECRYPT, cipher, key, host);
    ASSERT_EQ(decrypted.status, SEALWORT_SQL_OK);
    EXPECT_EQ(std::vector<unsigned char>(decrypted.data, decrypted.data + decrypted.length),
              plain);
    std::free(decrypted.data);
    auto damaged = cipher;
    // Changing the last ciphertext byte scrambles the whole last decrypted block, padding
    // included. The data is fixed, so the outcome repeats; other patterns or keys could by chance
    // scramble into valid padding and not be refused.
    damaged.back() ^= 0x40;
    const SealwortSqlResult refused = Call(SEALWORT_SQL_AES_DECRYPT, damaged, key, host);
    EXPECT_EQ(refused.status, SEALWORT_SQL_REFUSED);
    EXPECT_EQ(refused.data, nullptr);
  }
  sealwort_sql_keys_free(prepared);
  // The two successful results of each row went to std::free and not to Release, so 26 rows leave
  // a difference of 52. Whatever a refused call allocated must be in both counts.
  EXPECT_EQ(engine.allocated, engine.released + 2 * static_cast<int>(keys.size()));
}

TEST(SqlCore, ACancelBetweenPiecesStopsTheCallAndGivesItsMemoryBackWiped) {
  const auto plain = Pattern(4 * kPiece);
  const auto key = Pattern(32);
  const auto cipher = OneShot(false, plain, key);
  for (const auto operation : {SEALWORT_SQL_AES_ENCRYPT, SEALWORT_SQL_AES_DECRYPT}) {
    Engine engine;
    engine.cancelAt = 2;
    const SealwortSqlResult result =
        Call(operation, operation == SEALWORT_SQL_AES_ENCRYPT ? plain : cipher, key, engine.host());
    EXPECT_EQ(result.status, SEALWORT_SQL_INTERRUPTED);
    EXPECT_EQ(result.data, nullptr);
    EXPECT_EQ(engine.asks, 3);  // stopped at the third piece, not at the end
    EXPECT_EQ(engine.allocated, engine.released);
    EXPECT_FALSE(engine.dirtyRelease);
  }
}

TEST(SqlCore, RefusalsLeaveNothingOfTheEngineAllocated) {
  const auto key = Pattern(32);
  // Several pieces long, so that plaintext is already in the result buffer when the padding in the
  // last block fails, and the wipe has something to clear.
  auto damaged = OneShot(false, Pattern(3 * kPiece), key);
  damaged.back() ^= 1;  // the padding no longer checks
  struct Case {
    const char *what;
    SealwortSqlOperation operation;
    std::vector<unsigned char> input;
    // 100 bytes are padded to 7 blocks, 112 bytes, so a limit of 111 is one byte short.
    std::size_t longest;
    bool failAllocation;
    SealwortSqlStatus status;
  } cases[] = {
      {"bad padding", SEALWORT_SQL_AES_DECRYPT, damaged, SIZE_MAX, false, SEALWORT_SQL_REFUSED},
      {"not whole blocks", SEALWORT_SQL_AES_DECRYPT, Pattern(17), SIZE_MAX, false,
       SEALWORT_SQL_REFUSED},
      {"no memory", SEALWORT_SQL_AES_ENCRYPT, Pattern(100), SIZE_MAX, true, SEALWORT_SQL_NO_MEMORY},
      {"result too long", SEALWORT_SQL_AES_ENCRYPT, Pattern(100), 111, false,
       SEALWORT_SQL_TOO_LONG},
  };
  for (const Case &c : cases) {
    Engine engine;
    engine.failAllocation = c.failAllocation;
    const SealwortSqlResult result = Call(c.operation, c.input, key, engine.host(c.longest));
    EXPECT_EQ(result.status, c.status) << c.what;
    EXPECT_EQ(result.data, nullptr) << c.what;
    EXPECT_EQ(engine.allocated, engine.released) << c.what;
    EXPECT_FALSE(engine.dirtyRelease) << c.what;  // the decrypted blocks before the last
  }
}

TEST(SqlCore, AMessageWhoseCiphertextCannotBeAValueIsRefusedBeforeAnyWork) {
  // 90 bytes make 124 Base64 characters; the engine holds 123.
  const std::vector<unsigned char> message(90, 'x');
  // Calls the core directly, because Call passes two arguments and this operation takes the
  // message alone.
  const SealwortSqlValue argument = {message.data(), message.size()};
  Engine engine;
  // The terminator decides: 90 bytes alone would make 120 characters and fit, but 91 need 31
  // groups of four.
  SealwortSqlHost host = engine.host(123);
  SealwortSqlResult result;
  EXPECT_EQ(sealwort_sql_call(SEALWORT_SQL_MESSAGE_ENCRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_BYTES, 0, &argument, 1,
                              &host, &result),
            0);
  EXPECT_EQ(result.status, SEALWORT_SQL_TOO_LONG);
  EXPECT_STREQ(result.error, "the result would be 124 bytes; the longest value is 123");
  EXPECT_EQ(engine.allocated, 0);
}

}  // namespace
