// Random access to an open file through the platform's file calls, for the
// built-in archive readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// The bytes of the file open under a handle (not owned), as long as the file
// was when the source was made.
class FileSource final : public areaxfer::ByteSource {
 public:
  explicit FileSource(int handle);
  // Returns the file's length when the source was made (0 when unknown).
  uint64_t Size() const override;
  // Reads up to out.size() bytes at offset, none past Size(). Returns the
  // number read: short at the end, 0 on a failed seek or read.
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override;

 private:
  int handle_;
  uint64_t size_;
};

}  // namespace areaxfer
