// Block reads of a member's packed bytes, and the run-length expansion.
#include "areaxfer/arc_stream.h"

#include <algorithm>

namespace areaxfer {

ArcInput::ArcInput(ByteSource& source, uint64_t offset, uint64_t length)
    : source_(source), next_(offset) {
  const uint64_t size = source.Size();
  next_ = std::min(offset, size);
  end_ = next_ + std::min(length, size - next_);
}

bool ArcInput::Fill() {
  if (next_ >= end_) return false;
  const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kBlockSize, end_ - next_));
  const std::size_t got = source_.ReadAt(next_, std::span<uint8_t>(block_.data(), want));
  if (got == 0) {
    end_ = next_;  // a read error ends the member's bytes
    return false;
  }
  next_ += got;
  pos_ = 0;
  len_ = got;
  return true;
}

std::size_t ArcInput::Read(std::span<uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (pos_ == len_ && !Fill()) break;
    const std::size_t n = std::min(out.size() - done, len_ - pos_);
    std::copy_n(block_.data() + pos_, n, out.data() + done);
    pos_ += n;
    done += n;
  }
  return done;
}

bool ArcRunLengthSink::Put(uint8_t c) {
  if (!afterMarker_) {
    if (c == kMarker) {
      afterMarker_ = true;
      return true;
    }
    last_ = c;
    return next_.Put(c);
  }
  afterMarker_ = false;
  if (c == 0) return next_.Put(kMarker);
  // At most 254 repeats: bounded by the input byte that asked for them.
  for (unsigned i = 1; i < c; ++i) {
    if (!next_.Put(last_)) return false;
  }
  return true;
}

ArcStreamEnd ArcCopy(ArcInput& in, ArcSink& out) {
  for (int c = in.Next(); c >= 0; c = in.Next()) {
    if (!out.Put(static_cast<uint8_t>(c))) return ArcStreamEnd::kFull;
  }
  return ArcStreamEnd::kEnded;
}

}  // namespace areaxfer
