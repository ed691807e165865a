/*
 * Hands out bit fields of varying width, refilling a byte buffer from the source whenever it runs
 * dry.
 */
#include "areaxfer/zip_bits.h"

#include <algorithm>
#include <span>

namespace areaxfer {

ZipBitReader::ZipBitReader(ByteSource& source, uint64_t offset, uint64_t length)
    : source_(source), next_(offset), end_(offset) {
  const uint64_t size = source.Size();
  // Clipping against size - offset avoids an overflow in offset + length.
  if (offset < size) end_ = offset + std::min(length, size - offset);
}

bool ZipBitReader::Refill() {
  if (next_ >= end_) return false;
  const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kBufferSize, end_ - next_));
  const std::size_t got = source_.ReadAt(next_, std::span<uint8_t>(buffer_.data(), want));
  if (got == 0) {
    end_ = next_;  // a read error ends the stream
    return false;
  }
  next_ += got;
  used_ = 0;
  filled_ = got;
  return true;
}

bool ZipBitReader::Read(int count, uint32_t& value) {
  while (pending_ < count) {
    if (used_ == filled_ && !Refill()) return false;
    // With count at most 24, pending_ is at most 23 here, so the whole byte fits in bits_.
    bits_ |= static_cast<uint32_t>(buffer_[used_++]) << pending_;
    pending_ += 8;
  }
  // Reading 3 bits of B5h gives 5 and leaves 16h with 5 bits pending.
  value = bits_ & ((1u << count) - 1);
  bits_ >>= count;
  pending_ -= count;
  return true;
}

}  // namespace areaxfer
