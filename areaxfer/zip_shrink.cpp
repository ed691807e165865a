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
constexpr uint32_t kControl = 256;      // followed by kGrow or kPartialClear
constexpr uint32_t kFirstString = 257;  // codes from here on stand for strings
constexpr uint32_t kGrow = 1;
constexpr uint32_t kPartialClear = 2;
constexpr uint32_t kWords = kCodes / 64;
// A string without loops uses each string code once, then ends at a byte.
constexpr std::size_t kLongestString = kCodes - kFirstString + 1;

// The string table. Codes below kFirstString are always taken. String
// codes are defined lowest free first; the cursor is the code defined last
// (kFirstString - 1 after a partial clear, kCodes - 1 once a definition
// found the table full), so every code from kFirstString to it is taken.
class StringTable {
 public:
  StringTable() {
    for (uint32_t code = 0; code < kFirstString; ++code) Mark(taken_, code, true);
  }

  bool Taken(uint32_t code) const { return (taken_[code / 64] >> (code % 64)) & 1; }

  // Returns the lowest free string code, or kCodes when the table is full.
  uint32_t LowestFree() const {
    for (uint32_t word = (cursor_ + 1) / 64; word < kWords; ++word) {
      if (~taken_[word] != 0) return word * 64 + std::countr_zero(~taken_[word]);
    }
    return kCodes;
  }

  // Takes the lowest free string code for prefix plus a last byte given
  // later by SetLast; returns it, or kCodes (and takes nothing) when the
  // table is full.
  uint32_t TakeNext(uint32_t prefix) {
    const uint32_t code = LowestFree();
    if (code == kCodes) return kCodes;
    prefix_[code] = static_cast<uint16_t>(prefix);
    Mark(taken_, code, true);
    cursor_ = code;
    return code;
  }

  void SetLast(uint32_t code, uint8_t last) { last_[code] = last; }

  // The partial clear, in two passes over the codes up to the cursor: the
  // first marks each one's prefix, the second frees those not marked and
  // takes the marks off the others. A mark on a code past the cursor stays
  // until a clear reaches it (codes that become leaves by this, and codes
  // past the cursor, stay). Takes time in proportion to the codes defined
  // since the last clear (or to the table, once it was full).
  void ClearLeaves() {
    for (uint32_t code = kFirstString; code <= cursor_; ++code) Mark(marked_, prefix_[code], true);
    for (uint32_t code = kFirstString; code <= cursor_; ++code) {
      if (((marked_[code / 64] >> (code % 64)) & 1) != 0) {
        Mark(marked_, code, false);
      } else {
        Mark(taken_, code, false);
      }
    }
    cursor_ = kFirstString - 1;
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
  std::array<uint64_t, kWords> marked_{};  // prefixes seen by a partial clear
  std::array<uint16_t, kCodes> prefix_{};
  std::array<uint8_t, kCodes> last_{};
  uint32_t cursor_ = kFirstString - 1;
};

}  // namespace

// Codes are read least significant bit first, 9 bits wide at the start.
// Code 256 is followed by 1 (codes grow by one bit, up to 13) or 2
// (partial clear: the leaves of the table are freed, to be defined again
// lowest first). Any other code is a byte or a taken string code; after the
// first, each defines the lowest free code as the previous code's string
// plus its own first byte. A code that is that very free code stands for
// the previous string plus the previous string's first byte. Which codes a
// partial clear frees is as unzip decodes it: only codes up to the one
// defined last are looked at (a clear right after a clear frees nothing),
// and a code marked as a prefix by an earlier clear counts as one.
DecodeStatus UnshrinkMember(ByteSource& source, const ArchiveMember& member, std::size_t count,
                            std::vector<uint8_t>& out) {
  out.clear();
  if (count == 0) return DecodeStatus::kOk;
  ZipBitReader bits(source, member.dataOffset, member.packedSize);
  auto table = std::make_unique<StringTable>();
  std::array<uint8_t, kLongestString> spelled{};
  uint8_t* const spelledEnd = spelled.data() + spelled.size();
  int codeSize = kFirstCodeSize;
  bool havePrevious = false;
  uint32_t previous = 0;
  uint8_t previousFirst = 0;  // the first byte of the previous code's string
  uint32_t code = 0;
  while (bits.Read(codeSize, code)) {
    if (code == kControl) {
      if (!bits.Read(codeSize, code)) break;
      if (code == kGrow) {
        if (codeSize == kLastCodeSize) return DecodeStatus::kDamaged;
        ++codeSize;
      } else if (code == kPartialClear) {
        table->ClearLeaves();
      }
      continue;  // other codes after 256 mean nothing (unzip skips them too)
    }
    uint8_t* first = nullptr;
    if (havePrevious) {
      // Only the code about to be defined may be used before it is.
      const bool known = table->Taken(code);
      if (!known && code != table->LowestFree()) return DecodeStatus::kDamaged;
      // The packer clears the table before it runs full (unzip refuses a
      // stream that needs a code then too).
      const uint32_t fresh = table->TakeNext(previous);
      if (fresh == kCodes) return DecodeStatus::kDamaged;
      // The new code is defined before the string is spelled: the code read
      // may be the new one, or run through it when a clear freed one of its
      // prefixes; either way its string starts as the previous one does.
      table->SetLast(fresh, previousFirst);
      first = table->Spell(code, spelledEnd);
      if (first == nullptr) return DecodeStatus::kDamaged;
      table->SetLast(fresh, *first);
    } else {
      if (code >= kFirstString) return DecodeStatus::kDamaged;
      first = table->Spell(code, spelledEnd);
    }
    const std::size_t length = std::min<std::size_t>(spelledEnd - first, count - out.size());
    out.insert(out.end(), first, first + length);
    if (out.size() == count) return DecodeStatus::kOk;
    previous = code;
    previousFirst = *first;
    havePrevious = true;
  }
  return DecodeStatus::kDamaged;
}

}  // namespace areaxfer
