// Random access to an open file through the platform's file calls.
#include "areaxfer/file_source.h"

#include <algorithm>

#include "platform/dos_file.h"

namespace areaxfer {

namespace {

// Returns the length of the file under handle, 0 when it cannot be told.
uint64_t LengthOf(int handle) {
  const int64_t length = platform::FileLength(handle);
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

}  // namespace

FileSource::FileSource(int handle) : handle_(handle), size_(LengthOf(handle)) {}

uint64_t FileSource::Size() const { return size_; }

std::size_t FileSource::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  if (offset >= size_) return 0;
  const auto count = static_cast<std::size_t>(std::min<uint64_t>(out.size(), size_ - offset));
  if (platform::FileSeek(handle_, static_cast<int64_t>(offset), 0) < 0) return 0;
  // FileRead reads on to the count or the end of the file.
  const long got = platform::FileRead(handle_, out.data(), count);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace areaxfer
