/*
 * Encodes bytes to Base64 lines and decodes them again in pieces, appending to the caller's
 * string. Input may be cut anywhere: the writer carries up to two bytes and the current column
 * from one Update to the next, the reader a partial group of characters. Final has to follow the
 * last Update, since there the writer pads what it holds and the reader finds out that the text
 * stopped inside a group.
 */
#include "base64_text.h"

#include <algorithm>
#include <cstring>

#include "failure.h"
#include "message/base64.h"

namespace sealwort::cli {

namespace {

constexpr std::size_t kLineLength = 64;

bool IsSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}

}  // namespace

void Base64Writer::Put(char c, std::string &out) {
  out += c;
  if (++column_ == kLineLength) {
    out += '\n';
    column_ = 0;
  }
}

void Base64Writer::Update(const unsigned char *data, std::size_t length, std::string &out) {
  std::size_t i = 0;
  // Completes the group left from the last call first. If `length` is too short for that, the
  // bytes are just added to held_.
  if (heldLength_ > 0) {
    i = std::min(sizeof held_ - heldLength_, length);
    std::memcpy(held_ + heldLength_, data, i);
    heldLength_ += i;
    if (heldLength_ < sizeof held_) return;
    PutGroup(held_, out);
    heldLength_ = 0;
  }
  // Whole groups straight into the string: a line holds 16 of them.
  const std::size_t groups = (length - i) / 3;
  // column_ is a multiple of 4 here, as characters come in fours. With column_ 60 and 2 groups, 68
  // / 64 gives one break, so the string grows by 9.
  const std::size_t breaks = (column_ + groups * 4) / kLineLength;
  std::size_t at = out.size();
  out.resize(at + groups * 4 + breaks);
  for (std::size_t g = 0; g < groups; ++g, i += 3) {
    const std::uint32_t group =
        static_cast<std::uint32_t>(data[i] << 16 | data[i + 1] << 8 | data[i + 2]);
    out[at++] = message::kBase64Alphabet[group >> 18];
    out[at++] = message::kBase64Alphabet[(group >> 12) & 63];
    out[at++] = message::kBase64Alphabet[(group >> 6) & 63];
    out[at++] = message::kBase64Alphabet[group & 63];
    column_ += 4;
    if (column_ == kLineLength) {
      out[at++] = '\n';
      column_ = 0;
    }
  }
  std::memcpy(held_, data + i, length - i);
  heldLength_ = length - i;
}

void Base64Writer::PutGroup(const unsigned char *bytes, std::string &out) {
  const std::uint32_t group = static_cast<std::uint32_t>(bytes[0] << 16 | bytes[1] << 8 | bytes[2]);
  for (int k = 18; k >= 0; k -= 6) Put(message::kBase64Alphabet[(group >> k) & 63], out);
}

void Base64Writer::Final(std::string &out) {
  if (heldLength_ > 0) {
    const std::uint32_t group = static_cast<std::uint32_t>(held_[0]) << 16 |
                                (heldLength_ > 1 ? static_cast<std::uint32_t>(held_[1]) << 8 : 0u);
    Put(message::kBase64Alphabet[(group >> 18) & 63], out);
    Put(message::kBase64Alphabet[(group >> 12) & 63], out);
    Put(heldLength_ > 1 ? message::kBase64Alphabet[(group >> 6) & 63] : '=', out);
    Put('=', out);
    heldLength_ = 0;
  }
  // A full line has already had its break, and empty input gets none.
  if (column_ > 0) out += '\n';
  column_ = 0;
}

void Base64Reader::Update(const char *text, std::size_t length, std::string &out) {
  std::size_t at = out.size();
  // An upper bound: 3 characters held and 5 new ones make at most 6 bytes. Whitespace and padding
  // leave fewer, so the last line trims the string.
  out.resize(at + (static_cast<std::size_t>(count_) + length) / 4 * 3);
  for (std::size_t i = 0; i < length; ++i, ++offset_) {
    const char c = text[i];
    const unsigned char entry = message::kBase64Values[static_cast<unsigned char>(c)];
    const int value = entry == message::kBase64Skip ? -1 : entry;
    if (value < 0 && IsSpace(c)) continue;
    // '=' stands only at the end, as the last one or two of a group.
    const bool pad = c == '=' && count_ >= 2;
    if (ended_ || (value < 0 && !pad) || (value >= 0 && padding_ > 0))
      throw Failure("the input is not Base64 text (byte " + std::to_string(offset_ + 1) + ")");
    group_ = group_ << 6 | static_cast<std::uint32_t>(value < 0 ? 0 : value);
    padding_ += pad;
    if (++count_ < 4) continue;
    out[at++] = static_cast<char>(group_ >> 16);
    // "TQ==" has padding_ 2 and yields one byte, 'M'; a single '=' yields two.
    if (padding_ < 2) out[at++] = static_cast<char>(group_ >> 8);
    if (padding_ < 1) out[at++] = static_cast<char>(group_);
    ended_ = padding_ > 0;
    group_ = 0;
    count_ = 0;
    padding_ = 0;
  }
  out.resize(at);
}

// Empty text passes, as no group was begun.
void Base64Reader::Final() {
  if (count_ != 0) throw Failure("the input is not Base64 text (it ends inside a group)");
}

}  // namespace sealwort::cli
