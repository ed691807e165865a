// The LHA decoder over arbitrary bytes: every member listed is decoded up
// to 2048 bytes and up to 1 MiB. Whatever the bytes, liblhasa must read only
// the input (a decode only its member's header and packed bytes) and no
// decode may give more than its limit or the member's size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "areaxfer/archive_member.h"
#include "areaxfer/lzh_decoder.h"
#include "fuzz/fuzz_support.h"

using namespace areaxfer;  // the harness drives the program library directly

namespace {

using areaxfer::ArchiveMember;
using areaxfer::DecodeStatus;
using fuzzsupport::Check;

// The input, readable only inside [low, high) once a window is set.
class WindowedSource final : public areaxfer::ByteSource {
 public:
  WindowedSource(const uint8_t* data, std::size_t size) : memory_({data, size}), high_(size) {}
  uint64_t Size() const override { return memory_.Size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (out.empty()) return 0;
    Check(offset >= low_ && offset + out.size() <= high_, "reads stay inside the allowed bytes");
    return memory_.ReadAt(offset, out);
  }
  // Allows reads of [low, high) only.
  void Allow(uint64_t low, uint64_t high) {
    low_ = low;
    high_ = high;
  }

 private:
  areaxfer::MemorySource memory_;
  uint64_t low_ = 0;
  uint64_t high_;
};

constexpr std::size_t kLimits[] = {2048, std::size_t{1} << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  WindowedSource source(data, size);
  const areaxfer::MemberListing listing = areaxfer::ListLzhMembers(source);
  Check(listing.status != DecodeStatus::kUnsupported, "a listing is ok or damaged");
  std::vector<uint8_t> out;
  for (const ArchiveMember& member : listing.members) {
    Check(member.flags > 0 && member.flags <= member.dataOffset, "the header lies before the data");
    Check(member.dataOffset + member.packedSize <= size, "the packed bytes lie inside the input");
    source.Allow(member.dataOffset - member.flags, member.dataOffset + member.packedSize);
    for (const std::size_t limit : kLimits) {
      const DecodeStatus status = areaxfer::DecodeLzhMember(source, member, limit, out);
      Check(out.size() <= limit && out.size() <= member.size,
            "no more than the limit and the size");
      Check(member.regularFile || status == DecodeStatus::kUnsupported,
            "folders and links give no bytes");
      Check(status != DecodeStatus::kOk || out.size() == limit || out.size() == member.size,
            "kOk only at the limit or whole");
    }
    source.Allow(0, size);
  }
  return 0;
}
