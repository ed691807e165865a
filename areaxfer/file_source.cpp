// Random access to an open file through the platform's file calls.
#include "areaxfer/file_source.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_file.h"

namespace areaxfer {

namespace {

// The block read ahead for small reads.
constexpr std::size_t kBlockSize = 16 * 1024;

// Returns the length of the file under handle, 0 when it cannot be told.
uint64_t LengthOf(int handle) {
  const int64_t length = platform::FileLength(handle);
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

}  // namespace

FileSource::FileSource(int handle) : handle_(handle), size_(LengthOf(handle)) {}

uint64_t FileSource::Size() const { return size_; }

std::size_t FileSource::ReadFile(uint64_t offset, uint8_t* out, std::size_t count) {
  if (platform::FileSeek(handle_, static_cast<int64_t>(offset), 0) < 0) return 0;
  // FileRead reads on to the count or the end of the file.
  const long got = platform::FileRead(handle_, out, count);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t FileSource::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  if (offset >= size_) return 0;
  const auto count = static_cast<std::size_t>(std::min<uint64_t>(out.size(), size_ - offset));
  if (count >= kBlockSize) return ReadFile(offset, out.data(), count);
  const bool inBlock = offset >= blockStart_ && offset - blockStart_ + count <= block_.size();
  if (!inBlock) {
    block_.resize(static_cast<std::size_t>(std::min<uint64_t>(kBlockSize, size_ - offset)));
    block_.resize(ReadFile(offset, block_.data(), block_.size()));
    blockStart_ = offset;
  }
  const std::size_t skip = static_cast<std::size_t>(offset - blockStart_);
  const std::size_t got = std::min(count, block_.size() - std::min(skip, block_.size()));
  if (got > 0) std::memcpy(out.data(), block_.data() + skip, got);
  return got;
}

}  // namespace areaxfer
