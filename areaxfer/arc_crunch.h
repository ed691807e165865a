// ARC's LZW methods: the old crunching of fixed 12-bit codes over a hashed
// string table (5, 6, 7), and the dynamic 9-to-12 (8) and 9-to-13 bit
// (9) codes with a clear code.
#pragma once

#include <array>
#include <cstdint>

#include "areaxfer/arc_stream.h"

namespace areaxfer {

// Where the old crunching puts a new string in its table.
enum class ArcCrunchHash {
  kOld,  // mid-square of the string's last code and byte (methods 5, 6)
  kNew,  // their sum times 15073 (method 7)
};

// The string table of the old crunching: 4096 strings, a string being its
// predecessor's string and one more byte, placed where the hash of both
// says; a taken place chains on to a free one found from 101 places on.
// It starts with the 256 single bytes.
class ArcCrunchTable {
 public:
  static constexpr int kSize = 4096;
  static constexpr uint16_t kNoPredecessor = 0xFFFF;  // a single byte
  explicit ArcCrunchTable(ArcCrunchHash hash);
  // Adds the string of predecessor and follower; returns its place, or -1
  // once the table is full.
  int Add(uint16_t predecessor, uint8_t follower);
  // Returns true when place holds a string.
  bool Used(int place) const { return used_[place]; }
  // Returns the place of the string before the last byte (kNoPredecessor
  // for a single byte).
  uint16_t Predecessor(int place) const { return predecessor_[place]; }
  // Returns the last byte of the string at place.
  uint8_t Follower(int place) const { return follower_[place]; }

 private:
  int Hash(uint16_t predecessor, uint8_t follower) const;
  ArcCrunchHash hash_;
  int entries_ = 0;
  std::array<bool, kSize> used_{};
  std::array<uint16_t, kSize> predecessor_{};
  std::array<uint8_t, kSize> follower_{};
  std::array<uint16_t, kSize> next_{};  // the next place of a chain, 0 at its end
};

// Decodes a stream of fixed 12-bit codes from in into out. kBad for a code
// the table cannot give.
ArcStreamEnd ArcUncrunchFixed(ArcInput& in, ArcSink& out, ArcCrunchHash hash);

// Decodes a stream of dynamic LZW codes of 9 up to maxBits (12 or 13) bits
// from in into out. With readsMaxBits (method 8) the stream starts with a
// byte giving the largest code size, which must be 9..maxBits. kBad for a
// code the table cannot give.
ArcStreamEnd ArcUncrunchDynamic(ArcInput& in, ArcSink& out, int maxBits, bool readsMaxBits);

}  // namespace areaxfer
