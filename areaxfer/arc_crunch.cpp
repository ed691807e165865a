// The LZW decoders of ARC. Every table and stack has a fixed size chosen
// here; each code read consumes input, and no string is longer than the
// table, so every loop ends.
#include "areaxfer/arc_crunch.h"

#include <array>
#include <memory>

namespace areaxfer {
namespace {

// The old crunching: 4096 strings of 12-bit codes.
constexpr int kFixedTableSize = ArcCrunchTable::kSize;
constexpr uint16_t kNoPredecessor = ArcCrunchTable::kNoPredecessor;
// The dynamic codes: 9 bits at first, at most 13 (8192 strings).
constexpr int kInitialBits = 9;
constexpr int kMaxDynamicBits = 13;
constexpr int kMaxDynamicTable = 1 << kMaxDynamicBits;
constexpr int kClearCode = 256;
constexpr int kFirstFree = 257;

// Emits a string built backwards on a stack: returns false when out is full.
template <std::size_t N>
bool EmitReversed(const std::array<uint8_t, N>& stack, std::size_t depth, ArcSink& out) {
  while (depth > 0) {
    if (!out.Put(stack[--depth])) return false;
  }
  return true;
}

// Reads 12-bit codes, high bits first: two codes in three bytes. Returns -1
// at the end of the input (a last half byte is padding).
class FixedCodes {
 public:
  explicit FixedCodes(ArcInput& in) : in_(in) {}
  int Next() {
    const int a = in_.Next();
    if (a < 0) return -1;
    if (haveNibble_) {
      haveNibble_ = false;
      return (nibble_ << 8) | a;
    }
    const int b = in_.Next();
    if (b < 0) return -1;
    nibble_ = b & 0x0F;
    haveNibble_ = true;
    return (a << 4) | (b >> 4);
  }

 private:
  ArcInput& in_;
  int nibble_ = 0;
  bool haveNibble_ = false;
};

struct FixedState {
  explicit FixedState(ArcCrunchHash hash) : table(hash) {}
  ArcCrunchTable table;
  std::array<uint8_t, kFixedTableSize + 1> stack{};
};

// Reads codes of a growing width, low bits first, as the Unix compress
// program wrote them: in groups of eight codes (width bytes), a group cut
// short where the width grows or the table is cleared.
class DynamicCodes {
 public:
  DynamicCodes(ArcInput& in, int maxBits) : in_(in), maxBits_(maxBits) {}
  // Returns the next code, or -1 at the end of the input. freeCode is the
  // next string the table would make.
  int Next(int freeCode) {
    if (cleared_ || offset_ >= bitsInGroup_ || freeCode > maxCode_) {
      if (freeCode > maxCode_ && bits_ < maxBits_) {
        ++bits_;
        maxCode_ = bits_ == maxBits_ ? (1 << maxBits_) : (1 << bits_) - 1;
      }
      if (cleared_) {
        bits_ = kInitialBits;
        maxCode_ = (1 << bits_) - 1;
        cleared_ = false;
      }
      const std::size_t got = in_.Read(std::span<uint8_t>(group_.data(), bits_));
      // A code needs all its bits: a group too short for one ends the codes.
      bitsInGroup_ = static_cast<int>(got * 8) - (bits_ - 1);
      if (bitsInGroup_ <= 0) return -1;
      offset_ = 0;
    }
    int code = 0;
    for (int i = 0; i < bits_; ++i) {
      const int bit = offset_ + i;
      code |= ((group_[bit >> 3] >> (bit & 7)) & 1) << i;
    }
    offset_ += bits_;
    return code;
  }
  // The table was cleared: the next code starts a new group of 9-bit codes.
  void Clear() { cleared_ = true; }

 private:
  ArcInput& in_;
  int maxBits_;
  int bits_ = kInitialBits;
  int maxCode_ = (1 << kInitialBits) - 1;
  bool cleared_ = false;
  std::array<uint8_t, kMaxDynamicBits> group_{};
  int bitsInGroup_ = 0;  // bits of the group where a code can start
  int offset_ = 0;
};

struct DynamicState {
  std::array<uint16_t, kMaxDynamicTable> prefix{};
  std::array<uint8_t, kMaxDynamicTable> suffix{};
  std::array<uint8_t, kMaxDynamicTable + 1> stack{};
};

}  // namespace

ArcCrunchTable::ArcCrunchTable(ArcCrunchHash hash) : hash_(hash) {
  for (int c = 0; c < 256; ++c) Add(kNoPredecessor, static_cast<uint8_t>(c));
}

int ArcCrunchTable::Add(uint16_t predecessor, uint8_t follower) {
  if (entries_ >= kSize) return -1;
  int place = Hash(predecessor, follower);
  if (used_[place]) {
    // The end of the chain: at most one step per entry.
    for (int steps = 0; next_[place] != 0 && steps < kSize; ++steps) place = next_[place];
    int free = (place + 101) & (kSize - 1);
    while (used_[free]) free = (free + 1) & (kSize - 1);  // there is a free one
    next_[place] = static_cast<uint16_t>(free);
    place = free;
  }
  used_[place] = true;
  predecessor_[place] = predecessor;
  follower_[place] = follower;
  ++entries_;
  return place;
}

int ArcCrunchTable::Hash(uint16_t predecessor, uint8_t follower) const {
  // Sums wrap at 16 bits as on the 16-bit machines that wrote them.
  const uint32_t sum = static_cast<uint16_t>(predecessor + follower);
  if (hash_ == ArcCrunchHash::kNew) return static_cast<int>((sum * 15073u) & 0xFFF);
  uint32_t local = (sum | 0x0800) & 0xFFFF;
  local *= local;
  return static_cast<int>((local >> 6) & 0xFFF);
}

ArcStreamEnd ArcUncrunchFixed(ArcInput& in, ArcSink& out, ArcCrunchHash hash) {
  auto state = std::make_unique<FixedState>(hash);
  ArcCrunchTable& table = state->table;
  FixedCodes codes(in);
  int oldCode = codes.Next();
  if (oldCode < 0) return ArcStreamEnd::kEnded;
  if (!table.Used(oldCode) || table.Predecessor(oldCode) != kNoPredecessor)
    return ArcStreamEnd::kBad;  // the first code must be a single byte
  uint8_t lastFirst = table.Follower(oldCode);
  if (!out.Put(lastFirst)) return ArcStreamEnd::kFull;
  for (int newCode = codes.Next(); newCode >= 0; newCode = codes.Next()) {
    std::size_t depth = 0;
    int code = newCode;
    if (!table.Used(code)) {
      // The string being made: the last one and its own first byte.
      state->stack[depth++] = lastFirst;
      code = oldCode;
    }
    while (table.Predecessor(code) != kNoPredecessor) {
      if (depth >= kFixedTableSize || !table.Used(code)) return ArcStreamEnd::kBad;
      state->stack[depth++] = table.Follower(code);
      code = table.Predecessor(code);
    }
    if (!table.Used(code)) return ArcStreamEnd::kBad;
    lastFirst = table.Follower(code);
    state->stack[depth++] = lastFirst;
    table.Add(static_cast<uint16_t>(oldCode), lastFirst);
    oldCode = newCode;
    if (!EmitReversed(state->stack, depth, out)) return ArcStreamEnd::kFull;
  }
  return ArcStreamEnd::kEnded;
}

ArcStreamEnd ArcUncrunchDynamic(ArcInput& in, ArcSink& out, int maxBits, bool readsMaxBits) {
  if (maxBits < kInitialBits || maxBits > kMaxDynamicBits) return ArcStreamEnd::kBad;
  if (readsMaxBits) {
    const int stated = in.Next();
    if (stated < 0) return ArcStreamEnd::kEnded;
    if (stated < kInitialBits || stated > maxBits) return ArcStreamEnd::kBad;
    maxBits = stated;
  }
  const int tableSize = 1 << maxBits;
  auto state = std::make_unique<DynamicState>();
  DynamicCodes codes(in, maxBits);
  int freeCode = kFirstFree;
  int oldCode = codes.Next(freeCode);
  if (oldCode < 0) return ArcStreamEnd::kEnded;
  if (oldCode >= 256) return ArcStreamEnd::kBad;  // the first code must be a byte
  uint8_t lastFirst = static_cast<uint8_t>(oldCode);
  if (!out.Put(lastFirst)) return ArcStreamEnd::kFull;
  for (int code = codes.Next(freeCode); code >= 0; code = codes.Next(freeCode)) {
    if (code == kClearCode) {
      // The next code is a byte; the string it would add lands on the
      // clear code's own place, which no code reaches.
      freeCode = kClearCode;
      codes.Clear();
      code = codes.Next(freeCode);
      if (code < 0) break;
    }
    const int newCode = code;
    std::size_t depth = 0;
    if (code > freeCode || (code == freeCode && freeCode == kClearCode)) return ArcStreamEnd::kBad;
    if (code == freeCode) {
      // The string being made: the last one and its own first byte.
      state->stack[depth++] = lastFirst;
      code = oldCode;
    }
    while (code >= 256) {
      if (depth >= static_cast<std::size_t>(tableSize)) return ArcStreamEnd::kBad;
      state->stack[depth++] = state->suffix[code];
      code = state->prefix[code];
    }
    lastFirst = static_cast<uint8_t>(code);
    state->stack[depth++] = lastFirst;
    if (freeCode < tableSize) {
      state->prefix[freeCode] = static_cast<uint16_t>(oldCode);
      state->suffix[freeCode] = lastFirst;
      ++freeCode;
    }
    oldCode = newCode;
    if (!EmitReversed(state->stack, depth, out)) return ArcStreamEnd::kFull;
  }
  return ArcStreamEnd::kEnded;
}

}  // namespace areaxfer
