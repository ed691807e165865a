// The byte plumbing of the ARC method decoders: the packed bytes of one
// member read in blocks inside their range, and the sinks that take the
// decoded bytes (a bounded vector, and the run-length expansion that most
// methods apply last).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// How a method's stream stopped.
enum class ArcStreamEnd {
  kEnded,  // the stream (or the member's packed bytes) ended
  kFull,   // the sink took no more: there is output beyond its limit
  kBad,    // the stream cannot be right
};

// The packed bytes of one member: [offset, offset + length), cut at the
// source's end. Reads the source in blocks of kBlockSize.
class ArcInput {
 public:
  static constexpr std::size_t kBlockSize = 4096;
  ArcInput(ByteSource& source, uint64_t offset, uint64_t length);
  // Returns the next byte, or -1 once the member's bytes are used up.
  int Next() {
    if (pos_ == len_ && !Fill()) return -1;
    return block_[pos_++];
  }
  // Returns the number of bytes copied into out: short only at the end.
  std::size_t Read(std::span<uint8_t> out);

 private:
  bool Fill();
  ByteSource& source_;
  uint64_t next_;  // source offset of the next block
  uint64_t end_;   // source offset just past the member's bytes
  std::array<uint8_t, kBlockSize> block_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

// Takes decoded bytes one at a time.
class ArcSink {
 public:
  virtual ~ArcSink() = default;
  // Takes c; returns false (keeping nothing) once the sink wants no more.
  virtual bool Put(uint8_t c) = 0;
};

// Appends to a vector until it holds limit bytes.
class ArcLimitSink final : public ArcSink {
 public:
  ArcLimitSink(std::vector<uint8_t>& out, std::size_t limit) : out_(out), limit_(limit) {}
  bool Put(uint8_t c) override {
    if (out_.size() >= limit_) return false;
    out_.push_back(c);
    return true;
  }

 private:
  std::vector<uint8_t>& out_;
  std::size_t limit_;
};

// Expands ARC's run-length coding into another sink: 0x90 n repeats the
// byte before n - 1 more times, 0x90 0 stands for 0x90 itself (which does
// not become the byte a later run repeats).
class ArcRunLengthSink final : public ArcSink {
 public:
  static constexpr uint8_t kMarker = 0x90;
  explicit ArcRunLengthSink(ArcSink& next) : next_(next) {}
  bool Put(uint8_t c) override;

 private:
  ArcSink& next_;
  bool afterMarker_ = false;
  uint8_t last_ = 0;
};

// Copies the packed bytes unchanged into out (stored members, and packed
// ones through an ArcRunLengthSink).
ArcStreamEnd ArcCopy(ArcInput& in, ArcSink& out);

}  // namespace areaxfer
