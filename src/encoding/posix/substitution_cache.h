// What stands for each BMP character a conversion has already found its
// target lacking, so that a text full of such characters asks iconv about
// each one once, not at every occurrence.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sealwort::encoding {

class SubstitutionCache {
 public:
  // The substitute for `scalar`, or an empty view for one not met yet
  // (a substitute is never empty).  A view lasts until the next Add.
  std::string_view Find(char32_t scalar) const {
    if (pages_ == nullptr) return {};
    const Slot *page = pages_[scalar >> 8].get();
    if (page == nullptr) return {};
    const Slot &slot = page[scalar & 0xFF];
    return std::string_view(pool_).substr(slot.offset, slot.length);
  }

  // Records `text` (not empty) for `scalar`.
  void Add(char32_t scalar, std::string_view text) {
    if (pages_ == nullptr) pages_ = std::make_unique<std::unique_ptr<Slot[]>[]>(kPages);
    std::unique_ptr<Slot[]> &page = pages_[scalar >> 8];
    if (page == nullptr) page = std::make_unique<Slot[]>(256);
    const std::size_t offset = pool_.size();
    pool_.append(text);
    page[scalar & 0xFF] = Slot{static_cast<std::uint32_t>(offset),
                               static_cast<std::uint32_t>(text.size())};
  }

 private:
  struct Slot {
    std::uint32_t offset = 0, length = 0;
  };
  static constexpr std::size_t kPages = 256;
  std::unique_ptr<std::unique_ptr<Slot[]>[]> pages_;
  std::string pool_;
};

}  // namespace sealwort::encoding
