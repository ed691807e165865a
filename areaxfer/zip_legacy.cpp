#include "areaxfer/zip_legacy.h"

#include <algorithm>
#include <span>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/zip_directory.h"
#include "areaxfer/zip_reduce.h"
#include "areaxfer/zip_shrink.h"

namespace areaxfer {
namespace {

// Room reserved up front: a member's stated size is not trusted for more.
constexpr std::size_t kReserveBound = std::size_t{1} << 20;
constexpr std::size_t kStoredChunk = 64 * 1024;

// Copies the first count bytes of a Stored member; kDamaged when its packed
// size differs from its size or the archive ends first.
DecodeStatus CopyStoredMember(ByteSource& source, const ArchiveMember& member, std::size_t count,
                              std::vector<uint8_t>& out) {
  out.clear();
  if (member.packedSize != member.size) return DecodeStatus::kDamaged;
  while (out.size() < count) {
    const std::size_t done = out.size();
    const std::size_t want = std::min(count - done, kStoredChunk);
    out.resize(done + want);
    const uint64_t size = source.Size();
    const uint64_t offset = member.dataOffset + done;
    const std::size_t got =
        offset < size && offset >= member.dataOffset
            ? source.ReadAt(offset,
                            std::span(out.data() + done, std::min<uint64_t>(want, size - offset)))
            : 0;
    out.resize(done + got);
    if (got == 0) return DecodeStatus::kDamaged;
  }
  return DecodeStatus::kOk;
}

}  // namespace

DecodeStatus DecodeZipMember(ByteSource& source, const ArchiveMember& member, std::size_t limit,
                             std::vector<uint8_t>& out) {
  out.clear();
  if ((member.flags & kZipEncrypted) != 0) return DecodeStatus::kUnsupported;
  const std::size_t count =
      static_cast<std::size_t>(std::min<uint64_t>({limit, kZipMaxOutput, member.size}));
  out.reserve(std::min(count, kReserveBound));
  DecodeStatus status = DecodeStatus::kUnsupported;
  if (member.method == kZipStored) {
    status = CopyStoredMember(source, member, count, out);
  } else if (member.method == kZipShrunk) {
    status = UnshrinkMember(source, member, count, out);
  } else if (member.method >= kZipReducedFirst && member.method <= kZipReducedLast) {
    status = UnreduceMember(source, member, count, out);
  }
  // Implode (kZipImploded) plugs in here: DecodeImplodedMember(source, member, count, out).
  if (status != DecodeStatus::kOk) return status;
  if (count == member.size && Crc32(out) != member.checksum) return DecodeStatus::kDamaged;
  return DecodeStatus::kOk;
}

}  // namespace areaxfer
