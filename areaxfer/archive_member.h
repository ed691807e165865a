// What every built-in archive decoder shares: random access to the
// archive's bytes, the members a format's directory lists, and the result
// of decoding one of them. The decoders take hostile input: they ask the
// source for bytes only inside its size and decode at most the limit given.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace areaxfer {

// Random access to the bytes of one archive.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Returns the archive's length in bytes.
  virtual uint64_t Size() const = 0;
  // Reads up to out.size() bytes at offset into out. Returns the number of
  // bytes read: short only at the end of the archive or on a read error.
  virtual std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
};

// A byte source over bytes in memory (tests and fuzzers).
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<uint64_t>(out.size(), bytes_.size() - offset);
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  std::span<const uint8_t> bytes_;
};

// How a listing or a decode ended.
enum class DecodeStatus {
  kOk,           // listed, or decoded up to the limit (checked when whole)
  kDamaged,      // a header or stream that cannot be right, or a bad checksum
  kUnsupported,  // a method or feature the decoder does not handle (encryption)
};

// One member as the archive's headers describe it.
struct ArchiveMember {
  std::string name;         // as stored, separators as stored
  bool regularFile = true;  // false for folders, links, labels, devices
  uint32_t method = 0;      // the format's own method number
  uint32_t flags = 0;       // the format's own flag bits for the method
  uint64_t dataOffset = 0;  // where the packed bytes start in the archive
  uint64_t packedSize = 0;  // bytes of packed data
  uint64_t size = 0;        // bytes once decoded
  uint32_t checksum = 0;    // the format's CRC (or sum) of the decoded bytes
};

// The members of an archive, in the order its headers give them.
struct MemberListing {
  DecodeStatus status = DecodeStatus::kDamaged;
  std::vector<ArchiveMember> members;  // the members read before a failure too
};

}  // namespace areaxfer
