#include "areaxfer/zip_shrink.h"

#include <array>
#include <bit>
#include <memory>

#include "areaxfer/zip_bits.h"

namespace areaxfer {
namespace {

constexpr int kFirstCodeSize = 9;
constexpr int kLastCodeSize = 13;
constexpr uint32_t kCodes = 1u << kLastCodeSize;
constexpr uint32_t kControl = 256;     // followed by kGrow or kPartialClear
constexpr uint32_t kFirstString = 257;  // codes from here on stand for strings
constexpr uint32_t kGrow = 1;
constexpr uint32_t kPartialClear = 2;
constexpr uint32_t kWords = kCodes / 64;
// A string without loops uses each string code once, then ends at a byte.
constexpr std::size_t kLongestString = kCodes - kFirstString + 1;

// The string table. Codes below kFirstString are always taken; a string
// code is taken from its definition until a partial clear finds it a leaf
// (no taken code has it as its prefix).
class StringTable {
 public:
  StringTable() {
    for (uint32_t code = 0; code < kFirstString; ++code) Mark(taken_, code, true);
  }

  bool Taken(uint32_t code) const { return (taken_[code / 64] >> (code % 64)) & 1; }

  // Returns the lowest free string code, or kCodes when the table is full.
  uint32_t LowestFree() const {
    for (uint32_t word = 0; word < kWords; ++word) {
      if (~taken_[word] != 0) return word * 64 + std::countr_zero(~taken_[word]);
    }
    return kCodes;
  }

  // Defines the free string code as the string of prefix plus last.
  void Define(uint32_t code, uint32_t prefix, uint8_t last) {
    prefix_[code] = static_cast<uint16_t>(prefix);
    last_[code] = last;
    Mark(taken_, code, true);
    if (prefix >= kFirstString && children_[prefix]++ == 0) Mark(parents_, prefix, true);
  }

  // Frees every taken string code that no taken code has as its prefix
  // (codes that become leaves by this stay).
  void ClearLeaves() {
    std::array<uint64_t, kWords> leaves{};
    for (uint32_t word = 0; word < kWords; ++word) leaves[word] = taken_[word] & ~parents_[word];
    for (uint32_t code = 0; code < kFirstString; ++code) Mark(leaves, code, false);
    for (uint32_t word = 0; word < kWords; ++word) {
      for (uint64_t bits = leaves[word]; bits != 0; bits &= bits - 1) {
        const uint32_t code = word * 64 + std::countr_zero(bits);
        Mark(taken_, code, false);
        const uint32_t prefix = prefix_[code];
        if (prefix >= kFirstString && --children_[prefix] == 0) Mark(parents_, prefix, false);
      }
    }
  }

  // Writes the string of a code backwards, ending at end (room for
  // kLongestString bytes); returns its first byte's position, or nullptr
  // when the prefixes do not end at a byte (a loop left by a clear).
  uint8_t* Spell(uint32_t code, uint8_t* end) const {
    uint8_t* at = end;
    for (uint32_t steps = 0; code >= kFirstString; ++steps) {
      if (steps == kCodes - kFirstString) return nullptr;
      *--at = last_[code];
      code = prefix_[code];
    }
    *--at = static_cast<uint8_t>(code);
    return at;
  }

 private:
  static void Mark(std::array<uint64_t, kWords>& bits, uint32_t code, bool on) {
    const uint64_t bit = uint64_t{1} << (code % 64);
    bits[code / 64] = on ? bits[code / 64] | bit : bits[code / 64] & ~bit;
  }

  std::array<uint64_t, kWords> taken_{};
  std::array<uint64_t, kWords> parents_{};  // codes with children_ > 0
  std::array<uint16_t, kCodes> children_{};
  std::array<uint16_t, kCodes> prefix_{};
  std::array<uint8_t, kCodes> last_{};
};

}  // namespace

// Codes are read least significant bit first, 9 bits wide at the start.
// Code 256 is followed by 1 (codes grow by one bit, up to 13) or 2
// (partial clear: the leaves of the table are freed, to be defined again
// lowest first). Any other code is a byte or a taken string code; after the
// first, each defines the lowest free code as the previous code's string
// plus its own first byte. A code that is that very free code stands for
// the previous string plus the previous string's first byte.
DecodeStatus UnshrinkMember(ByteSource& source, const ArchiveMember& member, std::size_t count,
                            std::vector<uint8_t>& out) {
  out.clear();
  if (count == 0) return DecodeStatus::kOk;
  ZipBitReader bits(source, member.dataOffset, member.packedSize);
  auto table = std::make_unique<StringTable>();
  std::array<uint8_t, kLongestString + 1> spelled{};  // + 1: the byte a new code adds
  uint8_t* const spelledEnd = spelled.data() + spelled.size();
  int codeSize = kFirstCodeSize;
  bool havePrevious = false;
  uint32_t previous = 0;
  uint32_t code = 0;
  while (bits.Read(codeSize, code)) {
    if (code == kControl) {
      if (!bits.Read(codeSize, code)) break;
      if (code == kGrow && codeSize < kLastCodeSize) {
        ++codeSize;
      } else if (code == kPartialClear) {
        table->ClearLeaves();
      } else {
        return DecodeStatus::kDamaged;
      }
      continue;
    }
    uint8_t* first = nullptr;
    if (table->Taken(code)) {
      first = table->Spell(code, spelledEnd);
      if (first == nullptr) return DecodeStatus::kDamaged;
      if (havePrevious) {
        const uint32_t free = table->LowestFree();
        if (free < kCodes) table->Define(free, previous, *first);
      }
    } else {
      // Only the code about to be defined may be used before it is.
      if (!havePrevious || code != table->LowestFree()) return DecodeStatus::kDamaged;
      uint8_t* const previousFirst = table->Spell(previous, spelledEnd - 1);
      if (previousFirst == nullptr) return DecodeStatus::kDamaged;
      spelledEnd[-1] = *previousFirst;
      table->Define(code, previous, *previousFirst);
      first = previousFirst;
    }
    const std::size_t length = std::min<std::size_t>(spelledEnd - first, count - out.size());
    out.insert(out.end(), first, first + length);
    if (out.size() == count) return DecodeStatus::kOk;
    previous = code;
    havePrevious = true;
  }
  return DecodeStatus::kDamaged;
}

}  // namespace areaxfer
