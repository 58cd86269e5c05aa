// Reading records: one message a record, held whole or refused.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "input.h"

namespace sealwort::cli {

// What a record past `limit` is told.
inline std::string TooLong(const std::string &name, std::size_t limit) {
  return name + " is longer than the longest message the library takes (" + std::to_string(limit) +
         " bytes)";
}

// Records of standard input, each ended by `end` (the last may lack it),
// none longer than `limit` (`slack` more in line mode, for a CR).  In line
// mode a NUL byte makes the record one that cannot be a message: the rest
// of it is skipped unread, or, when `stop`, not read at all.  A record past
// the limit stops the run, or, unless `stop`, is skipped to its end
// without being held, in bounded memory.
class RecordReader {
 public:
  // What one read asks for.  A record longer than this is always held in
  // the `record` that Next fills.
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  RecordReader(Input &in, char end, std::size_t limit, std::size_t slack, bool stop)
      : in_(in), end_(end), limit_(limit), slack_(slack), stop_(stop), buffer_(kBufferBytes) {}

  bool holdsNul() const { return holdsNul_; }
  bool tooLong() const { return tooLong_; }
  // The record Next read: where it lay whole in the read buffer, a view of
  // it there, valid until the next call; else of the `record` it filled.
  std::string_view text() const { return text_; }

  // `name` names the record in a failure.
  template <typename Name>
  bool Next(std::string &record, Name name) {
    holdsNul_ = tooLong_ = false;
    // Most records lie whole in the buffer, within the limit and without a
    // NUL byte: they are read where they are, not copied.
    if (position_ < length_) {
      const char *start = buffer_.data() + position_;
      const auto *stop = static_cast<const char *>(std::memchr(start, end_, length_ - position_));
      const std::size_t take = stop != nullptr ? static_cast<std::size_t>(stop - start) : 0;
      if (stop != nullptr && take <= limit_ &&
          (end_ == '\0' || std::memchr(start, '\0', take) == nullptr)) {
        position_ += take + 1;
        text_ = std::string_view(start, take);
        return true;
      }
    }
    const bool got = ReadPieces(record, name);
    text_ = record;
    return got;
  }

 private:
  // A record in pieces, as the reads give them, into `record`.
  template <typename Name>
  bool ReadPieces(std::string &record, Name name) {
    record.clear();
    bool any = false;
    for (;;) {
      if (position_ == length_) {
        length_ = in_.Read(reinterpret_cast<unsigned char *>(buffer_.data()), buffer_.size());
        position_ = 0;
        if (length_ == 0) return any && Ended(record, name);
      }
      any = true;
      const char *start = buffer_.data() + position_;
      const auto *stop = static_cast<const char *>(std::memchr(start, end_, length_ - position_));
      const std::size_t take =
          stop != nullptr ? static_cast<std::size_t>(stop - start) : length_ - position_;
      if (end_ != '\0' && !holdsNul_ && !tooLong_ && std::memchr(start, '\0', take) != nullptr) {
        holdsNul_ = true;
        record.clear();
        if (stop_) return true;
      }
      if (!holdsNul_ && !tooLong_ && record.size() + take > limit_ + slack_)
        PastTheLimit(record, name);
      if (!holdsNul_ && !tooLong_) {
        Reserve(record, record.size() + take);
        record.append(start, take);
      }
      position_ += take;
      if (stop != nullptr) {
        ++position_;
        return Ended(record, name);
      }
    }
  }

  Input &in_;
  char end_;
  // A long record gets room for the longest at once: its pages are touched
  // only as it fills them, where doubling would reserve, and copy into,
  // up to twice the limit.
  void Reserve(std::string &record, std::size_t size) const {
    constexpr std::size_t kLong = std::size_t{64} << 20;
    if (size <= kLong || record.capacity() >= limit_ + slack_) return;
    std::string room;
    room.reserve(limit_ + slack_);
    room.append(record);
    record.swap(room);
  }

  // The slack is for a CR alone: a whole record one byte past the limit
  // without one is past it too.
  template <typename Name>
  bool Ended(std::string &record, Name name) {
    if (!holdsNul_ && !tooLong_ && record.size() > limit_ &&
        !(record.size() == limit_ + 1 && record.back() == '\r'))
      PastTheLimit(record, name);
    return true;
  }

  // The run stops, or the record is dropped, its memory too, and the rest
  // of it skipped.
  template <typename Name>
  void PastTheLimit(std::string &record, Name name) {
    if (stop_) throw Failure(TooLong(name(), limit_));
    tooLong_ = true;
    std::string().swap(record);
  }

  std::size_t limit_, slack_;
  bool stop_;
  std::vector<char> buffer_;
  std::size_t position_ = 0, length_ = 0;
  bool holdsNul_ = false, tooLong_ = false;
  std::string_view text_;
};

}  // namespace sealwort::cli
