// The ZIP directory and the PKZIP 1.x decoders over any bytes: every member
// listed is decoded up to 2048 bytes and up to 1 MiB. Whatever the bytes,
// the decoders stay inside the member's packed data and the input, give at
// most the bytes asked for, and end with one of their three outcomes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "areaxfer/archive_member.h"
#include "areaxfer/zip_directory.h"
#include "areaxfer/zip_legacy.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzzsupport::Check;

// Fails the run on a read outside the member being decoded.
class WindowSource final : public areaxfer::ByteSource {
 public:
  WindowSource(areaxfer::ByteSource& inner, uint64_t begin, uint64_t end)
      : inner_(inner), begin_(begin), end_(end) {}
  uint64_t Size() const override { return inner_.Size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    Check(offset >= begin_ && offset + out.size() <= end_, "reads stay in the member");
    return inner_.ReadAt(offset, out);
  }

 private:
  areaxfer::ByteSource& inner_;
  uint64_t begin_, end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  areaxfer::MemorySource source(std::span<const uint8_t>(data, size));
  const areaxfer::MemberListing listing = areaxfer::ListZipMembers(source);
  Check(listing.status == areaxfer::DecodeStatus::kOk ||
            listing.status == areaxfer::DecodeStatus::kDamaged ||
            listing.status == areaxfer::DecodeStatus::kUnsupported,
        "one of three outcomes");
  std::vector<uint8_t> out;
  for (const areaxfer::ArchiveMember& member : listing.members) {
    Check(member.dataOffset + member.packedSize <= size, "listed data lies in the input");
    WindowSource window(source, member.dataOffset, member.dataOffset + member.packedSize);
    for (std::size_t limit : {std::size_t{2048}, std::size_t{1} << 20}) {
      const areaxfer::DecodeStatus status = areaxfer::DecodeZipMember(window, member, limit, out);
      Check(out.size() <= limit && out.size() <= member.size, "no more than asked for");
      Check(status != areaxfer::DecodeStatus::kOk ||
                out.size() == std::min<uint64_t>(limit, member.size),
            "kOk only with all the bytes asked for");
    }
  }
  return 0;
}
