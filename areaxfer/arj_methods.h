// The compressed methods of ARJ members: 1 to 3 (LZ77 with Huffman-coded
// blocks; the three differ only in how hard the packer searched) and 4
// (LZ77 with a fixed prefix code). Both read the packed bytes of one member
// through a bounded bit reader and write at most a given count of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// Reads bits most significant first from [offset, offset + length) of a
// source, in chunks of a fixed size. Past the end it gives zero bits and
// remembers that it was asked for them.
class ArjBitReader {
 public:
  ArjBitReader(ByteSource& source, uint64_t offset, uint64_t length);
  // Returns the next count (0 to 16) bits without using them.
  uint32_t Peek(int count);
  // Uses count (0 to 16) bits.
  void Skip(int count);
  // Returns the next count (0 to 16) bits and uses them.
  uint32_t Bits(int count);
  // Returns true when more bits were used than the range holds.
  bool Overrun() const { return used_ > length_ * 8; }

 private:
  void Refill();
  ByteSource& source_;
  uint64_t next_;        // offset in the source of the next byte to fetch
  uint64_t end_;         // offset just past the range
  uint64_t length_;      // bytes in the range
  uint64_t used_ = 0;    // bits used so far
  uint64_t window_ = 0;  // fetched bits, the next one in bit 63
  int held_ = 0;         // bits held in window_
  std::vector<uint8_t> chunk_;
  std::size_t chunkPos_ = 0;
  std::size_t chunkLen_ = 0;
};

// Decodes count bytes of a method 1, 2 or 3 stream into out (appended).
// Returns kDamaged for a bad table, a match reaching before the first byte,
// or a stream that ends before count bytes; kOk otherwise.
DecodeStatus DecodeArjLzh(ArjBitReader& in, std::size_t count, std::vector<uint8_t>& out);

// Decodes count bytes of a method 4 stream into out (appended). Returns
// kDamaged for a match reaching before the first byte or a stream that ends
// before count bytes; kOk otherwise.
DecodeStatus DecodeArjFastest(ArjBitReader& in, std::size_t count, std::vector<uint8_t>& out);

}  // namespace areaxfer
