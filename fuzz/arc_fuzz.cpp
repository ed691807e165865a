// The built-in ARC reader over any bytes: the members listed, each decoded
// up to the FILE_ID.DIZ buffer and up to 1 MiB. Whatever the bytes, a
// listing stays inside the input and a decode inside its limit, and a
// decode the listing calls good has the header's size and CRC.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "areaxfer/arc_decoder.h"
#include "areaxfer/archive_checksums.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzzsupport::Check;

constexpr std::size_t kDizLimit = 2048;
constexpr std::size_t kLargeLimit = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  areaxfer::MemorySource source(std::span<const uint8_t>(data, size));
  const areaxfer::MemberListing listing = areaxfer::ListArcMembers(source);
  Check(listing.members.size() <= areaxfer::kMaxArcMembers, "a bounded member count");
  std::vector<uint8_t> out;
  for (const areaxfer::ArchiveMember& member : listing.members) {
    Check(member.dataOffset <= size && member.packedSize <= size - member.dataOffset,
          "a listed member lies inside the input");
    for (const std::size_t limit : {kDizLimit, kLargeLimit}) {
      const areaxfer::DecodeStatus status = areaxfer::DecodeArcMember(source, member, limit, out);
      Check(out.size() <= limit, "no more than the limit");
      Check(out.size() <= member.size, "no more than the member's size");
      if (status == areaxfer::DecodeStatus::kOk && out.size() == member.size) {
        Check(areaxfer::Crc16(out) == member.checksum, "a whole good member has its CRC");
      }
      Check(
          status != areaxfer::DecodeStatus::kOk || out.size() == member.size || out.size() == limit,
          "a good member is whole or cut at the limit");
    }
  }
  return 0;
}
