// aes-encrypt and aes-decrypt: files of any size stream through the
// library's CBC transform in constant memory; the --utf8 forms convert
// the whole text, so they read it whole, within the library's limit.
#include <cstdint>
#include <optional>
#include <vector>

#include "aes/aes_stream.h"
#include "aes/aes_transform.h"
#include "base64_text.h"
#include "commands.h"
#include "encoding/codepage.h"
#include "encoding/conversion_failure.h"
#include "encoding/utf8.h"
#include "failure.h"
#include "input.h"
#include "output.h"
#include "process.h"
#include "sealwort.h"
#include "sealwort_build_config.h"
#include "text_checks.h"

namespace sealwort::cli {

namespace {

// The size of one read, 1 MiB, and the base for Stream's output buffer, so memory use there does
// not follow the file's size.
constexpr std::size_t kChunk = 1 << 20;
constexpr std::uint64_t kOneShotLimit = static_cast<std::uint64_t>(aes::kMaxPlaintext);
const char kWrongKey[] = "decryption failed: wrong key or damaged ciphertext";

// Where the ciphertext or plaintext goes: the output, in Base64 lines
// when asked, refusing binary bytes on a terminal.
class Sink {
 public:
  // Keeps references to both arguments, so the options and the output must outlive the sink.
  Sink(const AesOptions &options, Output &out) : options_(options), out_(out) {}

  // Takes pieces of any length, zero included. In Base64 form the writer carries state from one
  // piece to the next, so the text is complete only after Finish.
  void Put(const unsigned char *data, std::size_t length) {
    if (!options_.decrypt && options_.base64) {
      text_.clear();
      base64_.Update(data, length, text_);
      out_.Write(text_);
    } else {
      // Plaintext can be judged only once it is decrypted, so this check sits here, ahead of each
      // piece's write, and not in RunAes with the one for ciphertext.
      if (options_.decrypt && out_.isTerminal() && HasControlBytes(data, length))
        throw UsageError("the plaintext is binary and " + out_.name() +
                         " is a terminal; use -o FILE");
      out_.Write(data, length);
    }
    // Counts bytes before Base64 encoding, because the limit compared below is on the binary
    // ciphertext.
    written_ += length;
    if (!options_.decrypt && !warned_ &&
        written_ > SEALWORT_AES_CIPHERTEXT_LENGTH(std::uint64_t{SEALWORT_AES_MAX_PLAINTEXT}))
      WarnTooLong();
  }

  // Must follow the last Put, once: it writes what the Base64 writer still holds. For binary
  // output and for decryption it does nothing.
  void Finish() {
    if (!options_.decrypt && options_.base64) {
      text_.clear();
      base64_.Final(text_);
      out_.Write(text_);
    }
  }

  // Said once, as early as the size tells.
  void WarnTooLong() {
    if (warned_) return;
    // Set even when quiet, so that Put stops comparing sizes after the first time.
    warned_ = true;
    if (!options_.quiet)
      Warn(
          "the ciphertext is longer than 2 GiB: hosts using the library's one-shot AES "
          "functions cannot decrypt it");
  }

 private:
  const AesOptions &options_;
  Output &out_;
  Base64Writer base64_;
  std::string text_;
  std::uint64_t written_ = 0;
  bool warned_ = false;
};

// Turns what the input gives into ciphertext bytes: Base64 text is decoded
// as it comes when asked.
class CipherSource {
 public:
  CipherSource(Input &in, bool base64) : in_(in), base64_(base64), buffer_(kChunk) {}

  // The next piece, empty at the end; `read` counts the input's bytes.
  std::pair<const unsigned char *, std::size_t> Next(std::uint64_t &read) {
    // An empty piece means the end to the callers, so a read whose Base64 decodes to no bytes yet,
    // such as one of line breaks alone, must go round again instead of being returned.
    for (;;) {
      const std::size_t n = in_.Read(buffer_.data(), buffer_.size());
      read += n;
      if (!base64_ || n == 0) {
        if (base64_) reader_.Final();
        // The pointer returned here or below refers to a member buffer and holds until the next
        // call to Next.
        return {buffer_.data(), n};
      }
      decoded_.clear();
      reader_.Update(reinterpret_cast<const char *>(buffer_.data()), n, decoded_);
      if (!decoded_.empty())
        return {reinterpret_cast<const unsigned char *>(decoded_.data()), decoded_.size()};
    }
  }

 private:
  Input &in_;
  bool base64_;
  std::vector<unsigned char> buffer_;
  Base64Reader reader_;
  std::string decoded_;
};

std::string NoCiphertext(const Input &in, bool base64) {
  return in.name() + ": empty ciphertext" + (base64 ? " (it holds no Base64 text)" : "");
}

void Stream(const AesOptions &options, Input &in, const SecretText &key, Sink &sink) {
  const CryptoPP::SecByteBlock keyBlock = aes::MakeKeyBlock(key.data(), key.size());
  // Progress is measured in input bytes, so Base64 input counts as encoded text and matches
  // in.size().
  Progress progress(options.quiet ? ProgressMode::Never : options.progress, in.size());
  // CBC puts out whole blocks, so bytes carried over from an earlier piece can make an output
  // longer than its input; the extra two blocks leave room for that.
  std::vector<unsigned char> out(kChunk + 2 * aes::kBlockSize);
  std::uint64_t read = 0;
  if (!options.decrypt) {
    // A known size allows the warning before any work; for input of unknown size, the count in Put
    // gives it later.
    if (in.size() && *in.size() > kOneShotLimit) sink.WarnTooLong();
    aes::EncryptStream stream(keyBlock, config::kAesIv);
    std::vector<unsigned char> plain(kChunk);
    for (std::size_t n; (n = in.Read(plain.data(), plain.size())) > 0;) {
      // Update fills out before Put runs, since it is evaluated as Put's argument.
      sink.Put(out.data(), stream.Update(plain.data(), n, out.data()));
      progress.Update(read += n);
    }
    // Runs for empty input too, where the loop body never does.
    sink.Put(out.data(), stream.Final(out.data()));
  } else {
    aes::DecryptStream stream(keyBlock, config::kAesIv);
    CipherSource source(in, options.base64);
    for (std::uint64_t ciphertext = 0;;) {
      const auto [data, n] = source.Next(read);
      // Tested before Final, so that an empty input is reported as such and not as a wrong key.
      if (n == 0 && ciphertext == 0) throw Failure(NoCiphertext(in, options.base64));
      if (n == 0) break;
      ciphertext += n;
      // Must come before out.data() is taken, as resizing may move the buffer. A full binary chunk
      // needs 1048576 + 16 bytes and fits the initial 1048576 + 32.
      if (out.size() < n + aes::kBlockSize) out.resize(n + aes::kBlockSize);
      sink.Put(out.data(), stream.Update(data, n, out.data()));
      progress.Update(read);
    }
    // No value means the end of the ciphertext did not check out. Earlier plaintext has already
    // gone to the sink by then, but the throw keeps RunAes from reaching Commit.
    const std::optional<std::size_t> last = stream.Final(out.data());
    if (!last) throw Failure(kWrongKey);
    sink.Put(out.data(), *last);
  }
  progress.Clear();
  sink.Finish();
}

// A UTF-8 plaintext in the locale's character set, refused where the
// conversion would substitute: invalid UTF-8 or a character it lacks.
void PutInLocale(const Input &in, const unsigned char *utf8, std::size_t length, Sink &sink) {
  const char *const lenient = "; --lenient converts it as the library does";
  // FirstInvalid returns the length itself when all is valid. Offsets count from 0 and messages
  // from 1: offset 4 is reported as byte 5.
  if (const std::size_t bad = encoding::utf8::FirstInvalid(utf8, length); bad != length)
    throw Failure(in.name() + " decrypts to invalid UTF-8 at byte " + std::to_string(bad + 1) +
                  lenient + " (U+FFFD)");
  if (const auto bad = FirstUnrepresentableInLocale(utf8, length))
    throw Failure(in.name() + " decrypts to a character at byte " + std::to_string(*bad + 1) +
                  " that " + LocaleCharset() + " (the locale's character set) lacks" + lenient +
                  ", and without --utf8 its UTF-8 bytes are written");
  try {
    const encoding::Converted local =
        encoding::FromUtf8Bytes(reinterpret_cast<const char *>(utf8), length);
    // A view into local, so it must be written while local is in scope.
    const std::string_view text = local.view();
    sink.Put(reinterpret_cast<const unsigned char *>(text.data()), text.size());
  } catch (const encoding::ConversionFailure &failure) {
    throw Failure(std::string("the locale's character set: ") + failure.what());
  }
}

// The --utf8 forms: the library converts the whole text around its
// one-shot functions.
void Convert(const AesOptions &options, Input &in, const SecretText &key, Sink &sink) {
  // The one-shot functions take lengths as int32_t, which bounds the ciphertext; plaintext has the
  // library's own limit.
  const std::uint64_t limit = options.decrypt ? INT32_MAX : kOneShotLimit;
  const auto refuse = [&] {
    throw Failure(in.name() + " is longer than the --utf8 forms take (" + std::to_string(limit) +
                  " bytes)");
  };
  // An early refusal by file size. Base64 has 4 characters for 3 bytes, and limit / 32 allows for
  // characters that decode to nothing: for 2147483647 bytes, 2863311528 + 67108863 characters. The
  // loop below applies the exact limit.
  if (in.size() &&
      *in.size() > (options.decrypt && options.base64 ? limit / 3 * 4 + limit / 32 : limit))
    refuse();
  std::string data;
  CipherSource source(in, options.decrypt && options.base64);
  std::uint64_t read = 0;
  for (;;) {
    const auto [piece, n] = source.Next(read);
    if (n == 0) break;
    // Checked before appending, on decoded bytes, so data stays within the limit and its size fits
    // the int32_t cast below.
    if (data.size() + n > limit) refuse();
    data.append(reinterpret_cast<const char *>(piece), n);
  }
  // Empty plaintext is let through; only empty ciphertext is refused.
  if (options.decrypt && data.empty()) throw Failure(NoCiphertext(in, options.base64));
  if (!options.decrypt && !options.lenient) {
    if (const auto bad =
            FirstInvalidInLocale(reinterpret_cast<const unsigned char *>(data.data()), data.size()))
      throw Failure(in.name() + " is not valid " + LocaleCharset() + " text at byte " +
                    std::to_string(*bad + 1) +
                    " (the locale's character set); --lenient converts it as the library does, "
                    "and without --utf8 its bytes are encrypted as they are");
  }
  using Function = int (*)(const unsigned char *, int32_t, const unsigned char *, int32_t,
                           unsigned char **, int32_t *);
  // Without --lenient the plaintext's UTF-8 is checked before it is
  // converted, so that nothing is substituted unasked.
  const bool checked = options.decrypt && !options.lenient;
  // The checked form decrypts to plain UTF-8 and leaves the conversion to PutInLocale.
  const Function function = !options.decrypt ? Sealwort_AES_EncryptWithUTF8
                            : checked        ? Sealwort_AES_Decrypt
                                             : Sealwort_AES_DecryptWithUTF8;
  unsigned char *result = nullptr;
  int32_t length = 0;
  if (!function(reinterpret_cast<const unsigned char *>(data.data()),
                static_cast<int32_t>(data.size()), key.data(), static_cast<int32_t>(key.size()),
                &result, &length))
    throw Failure(options.decrypt ? kWrongKey
                                  : "encryption failed: the text is too long or memory ran out");
  // The result belongs to the library's allocator and writing it can throw, so both ways out
  // release it with Sealwort_FreeBuffer.
  try {
    if (checked)
      PutInLocale(in, result, static_cast<std::size_t>(length), sink);
    else
      sink.Put(result, static_cast<std::size_t>(length));
  } catch (...) {
    Sealwort_FreeBuffer(result);
    throw;
  }
  Sealwort_FreeBuffer(result);
  sink.Finish();
}

}  // namespace

// The order matters: the input is opened first because ReadKey must know whether it takes standard
// input, and both files' identities are gathered before the output is opened with them. Any
// failure on the way throws past Commit.
void RunAes(const AesOptions &options) {
  if (options.utf8) WarnIfNoLocale(options.quiet);
  Input in(options.input);
  const Secret key = ReadKey(options.key, in.isStandardInput());
  std::vector<NamedFile> inputs;
  if (in.id()) inputs.emplace_back(*in.id(), "the input");
  if (key.file) inputs.emplace_back(*key.file, "the key file");
  Output out(options.output, inputs, OutputRules{options.force, in.mode(), options.quiet});
  if (!options.decrypt && !options.base64 && out.isTerminal())
    throw UsageError("the ciphertext is binary and " + out.name() +
                     " is a terminal; use -o FILE or --base64");
  Sink sink(options, out);
  if (options.utf8)
    Convert(options, in, key.value, sink);
  else
    Stream(options, in, key.value, sink);
  out.Commit();
}

}  // namespace sealwort::cli
