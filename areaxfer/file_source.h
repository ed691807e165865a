// Random access to an open file through the platform's file calls, for the
// built-in archive readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// The bytes of the file open under a handle (not owned), as long as the file
// was when the source was made. Small reads are served from one block read
// ahead, so that a decoder's many small reads cost few system calls.
class FileSource final : public areaxfer::ByteSource {
 public:
  explicit FileSource(int handle);
  // Returns the file's length when the source was made (0 when unknown).
  uint64_t Size() const override;
  // Reads up to out.size() bytes at offset, none past Size(). Returns the
  // number read: short at the end or on a failed read, 0 on a failed seek.
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override;

 private:
  // Reads count bytes at offset straight from the file into out.
  std::size_t ReadFile(uint64_t offset, uint8_t* out, std::size_t count);

  int handle_;
  uint64_t size_;
  std::vector<uint8_t> block_;  // the bytes at blockStart_ read last
  uint64_t blockStart_ = 0;
};

}  // namespace areaxfer
