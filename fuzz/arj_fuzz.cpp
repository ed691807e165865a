// The built-in ARJ reader over any bytes: the input is listed as an ARJ
// archive and every member decoded up to 2048 bytes and up to 1 MiB. The
// decodes must read only the member's packed bytes, produce no more than
// asked, and agree with each other.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "areaxfer/arj_decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

using areaxfer::ArchiveMember;
using areaxfer::DecodeStatus;
using fuzzsupport::Check;

constexpr std::size_t kDizLimit = 2048;
constexpr std::size_t kWholeLimit = 1 << 20;

// A memory source that stops the run on a read outside [low, high).
class FencedSource final : public areaxfer::ByteSource {
 public:
  explicit FencedSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    Check(offset >= low && offset <= high && out.size() <= high - offset,
          "reads stay inside the member's packed bytes");
    return areaxfer::MemorySource(bytes_).ReadAt(offset, out);
  }
  uint64_t low = 0, high = UINT64_MAX;

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FencedSource source(std::span<const uint8_t>(data, size));
  const areaxfer::MemberListing listing = areaxfer::ListArjMembers(source);
  std::vector<uint8_t> prefix, whole;
  for (const ArchiveMember& member : listing.members) {
    Check(member.dataOffset <= size && member.packedSize <= size - member.dataOffset,
          "listed packed bytes lie inside the input");
    source.low = member.dataOffset;
    source.high = member.dataOffset + member.packedSize;
    const DecodeStatus first = areaxfer::DecodeArjMember(source, member, kDizLimit, prefix);
    const DecodeStatus second = areaxfer::DecodeArjMember(source, member, kWholeLimit, whole);
    Check(prefix.size() <= kDizLimit && whole.size() <= kWholeLimit, "no more than the limit");
    Check(first != DecodeStatus::kDamaged || second == DecodeStatus::kDamaged,
          "damage in the first bytes is damage of the whole");
    Check((first == DecodeStatus::kUnsupported) == (second == DecodeStatus::kUnsupported),
          "the same member is supported or not whatever the limit");
    if (first == DecodeStatus::kOk && second == DecodeStatus::kOk) {
      Check(prefix.size() == std::min<uint64_t>(member.size, kDizLimit) &&
                whole.size() == std::min<uint64_t>(member.size, kWholeLimit),
            "kOk gives the bytes asked");
      Check(std::equal(prefix.begin(), prefix.end(), whole.begin()), "the first bytes agree");
    }
    source.low = 0;
    source.high = UINT64_MAX;
  }
  return 0;
}
