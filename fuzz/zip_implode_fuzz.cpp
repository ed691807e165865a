// The Implode decoder over hostile packed data. The input's first byte picks
// the mode (bit 0: 8 KB window, bit 1: literal tree), its second the size
// the member claims (0: 4 GiB - 1, else n * 512 bytes); the rest is the
// packed data, placed between guard bytes of the source. Each input is
// decoded up to 2048 bytes and up to 1 MiB.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/archive_member.h"
#include "areaxfer/zip_implode.h"
#include "fuzz/fuzz_support.h"

namespace {

using areaxfer::ArchiveMember;
using areaxfer::DecodeStatus;
using fuzzsupport::Check;

constexpr std::size_t kGuard = 16;
constexpr std::size_t kDizLimit = 2048;
constexpr std::size_t kLargeLimit = std::size_t{1} << 20;

// A source that checks every read lies inside the member's packed bytes.
class CheckedSource final : public areaxfer::ByteSource {
 public:
  CheckedSource(std::span<const uint8_t> bytes, const ArchiveMember& member)
      : inner_(bytes), member_(member) {}
  uint64_t Size() const override { return inner_.Size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    Check(offset >= member_.dataOffset &&
              offset + out.size() <= member_.dataOffset + member_.packedSize,
          "reads stay inside the packed bytes");
    return inner_.ReadAt(offset, out);
  }

 private:
  areaxfer::MemorySource inner_;
  const ArchiveMember& member_;
};

DecodeStatus Decode(std::span<const uint8_t> bytes, const ArchiveMember& member, std::size_t limit,
                    std::vector<uint8_t>& out) {
  CheckedSource source(bytes, member);
  const DecodeStatus status = areaxfer::DecodeImplodedMember(source, member, limit, out);
  Check(out.size() <= std::min<uint64_t>(limit, member.size), "no more than the limit and size");
  Check(status != DecodeStatus::kUnsupported, "an Imploded member is supported");
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ArchiveMember member;
  member.method = areaxfer::kImplodeMethod;
  member.flags = ((data[0] & 1) ? areaxfer::kImplodeFlagWindow8K : 0) |
                 ((data[0] & 2) ? areaxfer::kImplodeFlagLiteralTree : 0);
  member.size = data[1] == 0 ? 0xFFFFFFFFu : uint64_t{data[1]} * 512;
  member.dataOffset = kGuard;
  member.packedSize = size - 2;
  std::vector<uint8_t> bytes(kGuard, 0xA5);
  bytes.insert(bytes.end(), data + 2, data + size);
  bytes.insert(bytes.end(), kGuard, 0x5A);

  std::vector<uint8_t> cut, large;
  const DecodeStatus cutStatus = Decode(bytes, member, kDizLimit, cut);
  const DecodeStatus largeStatus = Decode(bytes, member, kLargeLimit, large);
  // The same stream gives the same bytes, however far it is decoded.
  const std::size_t common = std::min(cut.size(), large.size());
  Check(std::equal(cut.begin(), cut.begin() + common, large.begin()), "a cut is a prefix");
  if (cutStatus == DecodeStatus::kOk && member.size > kDizLimit) {
    Check(cut.size() == kDizLimit, "a cut decode fills its limit");
  }
  // A whole decode that failed only its CRC passes with the CRC of its bytes.
  if (largeStatus == DecodeStatus::kDamaged && large.size() == member.size) {
    member.checksum = areaxfer::Crc32(large);
    std::vector<uint8_t> again;
    Check(Decode(bytes, member, kLargeLimit, again) == DecodeStatus::kOk && again == large,
          "the right CRC is accepted");
  }
  return 0;
}
