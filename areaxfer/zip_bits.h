// The packed bytes of one ZIP member read as a stream of bits, least
// significant bit of each byte first, as PKZIP 1.x's Shrink and Reduce
// write their codes. Reads stay inside the member's packed bytes and the
// archive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// Bits of the bytes [offset, offset + length) of a source, clipped to its size.
class ZipBitReader {
 public:
  ZipBitReader(ByteSource& source, uint64_t offset, uint64_t length);
  // Returns true and sets value to the next count bits (0 to 24, the first
  // read bit lowest); false when the packed bytes end first.
  bool Read(int count, uint32_t& value);

 private:
  bool Refill();
  static constexpr std::size_t kBufferSize = 4096;
  ByteSource& source_;
  uint64_t next_;  // archive offset of the next byte to fetch
  uint64_t end_;   // archive offset just past the packed bytes
  std::array<uint8_t, kBufferSize> buffer_{};
  std::size_t used_ = 0;    // bytes of buffer_ taken
  std::size_t filled_ = 0;  // bytes of buffer_ holding data
  uint32_t bits_ = 0;       // pending bits, the next one lowest
  int pending_ = 0;         // how many bits bits_ holds
};

}  // namespace areaxfer
