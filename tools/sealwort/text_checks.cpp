/*
 * Checks bytes for control characters, for valid UTF-8 and for what the locale's character set can
 * hold. The two locale checks share one path: UTF-8 is handled without iconv, and any other set
 * goes through a per-thread descriptor that converts into a scratch buffer just to see where it
 * stops. Offsets count bytes of the input from 0.
 */
#include "text_checks.h"

#include <errno.h>
#include <iconv.h>

#include "encoding/local_charset.h"
#include "encoding/utf8.h"
#include "failure.h"

namespace sealwort::cli {

bool HasControlBytes(const unsigned char *data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = data[i];
    // Bytes from 0x80 up pass, as they may be parts of multibyte characters: C3 A9 is no control.
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return true;
  }
  return false;
}

bool IsValidUtf8(const unsigned char *data, std::size_t length) {
  return encoding::utf8::FirstInvalid(data, length) == length;
}

std::string LocaleCharset() {
  const char *charset = encoding::LocalCharset();
  return charset != nullptr ? charset : "UTF-8";
}

namespace {

struct Descriptor {
  Descriptor(const char *to, const char *from) : cd(iconv_open(to, from)) {}
  ~Descriptor() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  iconv_t cd;
};

// One descriptor each way for a thread, which holds the conversion's state:
// the command sets its locale once, at start.  Neither transliterates: a
// character it lacks is an error.
iconv_t Checker(const std::string &charset, bool fromUtf8) {
  // Both descriptors are opened on a thread's first call and keep that call's charset; a different
  // one passed later has no effect on them.
  thread_local const Descriptor toUtf8("UTF-8", charset.c_str());
  thread_local const Descriptor toLocal(charset.c_str(), "UTF-8");
  const iconv_t cd = fromUtf8 ? toLocal.cd : toUtf8.cd;
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw Failure("the locale's character set " + charset + " is unknown to iconv");
  // Returns the descriptor to its initial shift state, since an earlier check may have stopped in
  // the middle of a text.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return cd;
}

// Where the conversion first fails, or nothing.
std::optional<std::size_t> FirstFailure(iconv_t cd, const unsigned char *data,
                                        std::size_t length) {
  char scratch[4096];  // what the conversion makes is not kept
  char *in = reinterpret_cast<char *>(const_cast<unsigned char *>(data));
  std::size_t left = length;
  while (left > 0) {
    char *out = scratch;
    std::size_t room = sizeof scratch;
    // E2BIG only means that scratch is full: in and left have moved on, and the next round starts
    // with an empty buffer. Other errors, a character cut off at the end included, leave in at the
    // offending sequence, so length 10 with 4 left gives offset 6.
    if (iconv(cd, &in, &left, &out, &room) == static_cast<std::size_t>(-1) && errno != E2BIG)
      return length - left;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> FirstInvalidInLocale(const unsigned char *data, std::size_t length) {
  const std::string charset = LocaleCharset();
  if (charset == "UTF-8") {
    const std::size_t bad = encoding::utf8::FirstInvalid(data, length);
    return bad == length ? std::nullopt : std::optional<std::size_t>(bad);
  }
  return FirstFailure(Checker(charset, false), data, length);
}

std::optional<std::size_t> FirstUnrepresentableInLocale(const unsigned char *utf8,
                                                        std::size_t length) {
  const std::string charset = LocaleCharset();
  // UTF-8 can represent every character, so there is nothing to convert.
  if (charset == "UTF-8") return std::nullopt;
  return FirstFailure(Checker(charset, true), utf8, length);
}

}  // namespace sealwort::cli
