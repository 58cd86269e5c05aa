#include "base64_text.h"

#include "failure.h"

namespace sealwort::cli {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 64;

struct DecodeTable {
  signed char value[256];
  constexpr DecodeTable() : value() {
    for (auto &v : value) v = -1;
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  }
};
constexpr DecodeTable kDecode;

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

}  // namespace

void Base64Writer::Put(char c, std::string &out) {
  out += c;
  if (++column_ == kLineLength) {
    out += '\n';
    column_ = 0;
  }
}

void Base64Writer::Update(const unsigned char *data, std::size_t length, std::string &out) {
  out.reserve(out.size() + (length + 2) / 3 * 4 + length / 48 + 2);
  std::size_t i = 0;
  while (heldLength_ > 0 && heldLength_ < 3 && i < length) {
    if (heldLength_ == 2) {
      const std::uint32_t group = held_[0] << 16 | held_[1] << 8 | data[i++];
      for (int k = 18; k >= 0; k -= 6) Put(kAlphabet[(group >> k) & 63], out);
      heldLength_ = 0;
    } else {
      held_[heldLength_++] = data[i++];
    }
  }
  for (; i + 3 <= length; i += 3) {
    const std::uint32_t group = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
    for (int k = 18; k >= 0; k -= 6) Put(kAlphabet[(group >> k) & 63], out);
  }
  for (; i < length; ++i) held_[heldLength_++] = data[i];
}

void Base64Writer::Final(std::string &out) {
  if (heldLength_ > 0) {
    const std::uint32_t group = held_[0] << 16 | (heldLength_ > 1 ? held_[1] << 8 : 0);
    Put(kAlphabet[(group >> 18) & 63], out);
    Put(kAlphabet[(group >> 12) & 63], out);
    Put(heldLength_ > 1 ? kAlphabet[(group >> 6) & 63] : '=', out);
    Put('=', out);
    heldLength_ = 0;
  }
  if (column_ > 0) out += '\n';
  column_ = 0;
}

void Base64Reader::Update(const char *text, std::size_t length, std::string &out) {
  out.reserve(out.size() + length / 4 * 3 + 3);
  for (std::size_t i = 0; i < length; ++i, ++offset_) {
    const char c = text[i];
    if (IsSpace(c)) continue;
    const int value = kDecode.value[static_cast<unsigned char>(c)];
    // '=' stands only at the end, as the last one or two of a group.
    const bool pad = c == '=' && count_ >= 2;
    if (ended_ || (value < 0 && !pad) || (value >= 0 && padding_ > 0))
      throw Failure("the input is not Base64 text (byte " + std::to_string(offset_ + 1) + ")");
    group_ = group_ << 6 | static_cast<std::uint32_t>(value < 0 ? 0 : value);
    padding_ += pad;
    if (++count_ < 4) continue;
    out += static_cast<char>(group_ >> 16);
    if (padding_ < 2) out += static_cast<char>(group_ >> 8);
    if (padding_ < 1) out += static_cast<char>(group_);
    ended_ = padding_ > 0;
    group_ = 0;
    count_ = 0;
    padding_ = 0;
  }
}

void Base64Reader::Final() {
  if (count_ != 0) throw Failure("the input is not Base64 text (it ends inside a group)");
}

}  // namespace sealwort::cli
