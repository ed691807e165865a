// ARC member headers and the choice of method decoder.
#include "areaxfer/arc_decoder.h"

#include <algorithm>
#include <array>

#include "areaxfer/arc_crunch.h"
#include "areaxfer/arc_squeeze.h"
#include "areaxfer/arc_stream.h"
#include "areaxfer/archive_checksums.h"

namespace areaxfer {
namespace {

constexpr uint8_t kMarker = 0x1A;
constexpr uint32_t kEndMethod = 0;
constexpr uint32_t kOldStoredMethod = 1;
constexpr uint32_t kLastMethod = 9;
constexpr std::size_t kNameField = 13;
constexpr std::size_t kHeaderSize = 29;
constexpr std::size_t kOldHeaderSize = 25;  // method 1: no original size

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Long(const uint8_t* p) { return Word(p) | (static_cast<uint32_t>(Word(p + 2)) << 16); }

}  // namespace

// Each member is a header and its packed bytes; a header of method 0 (the
// first two bytes only) ends the archive:
//
//   offset size
//    0      1   0x1A
//    1      1   method: 0 end, 1..9
//    2     13   name, NUL-padded
//   15      4   packed size        (all numbers little-endian)
//   19      2   DOS date
//   21      2   DOS time
//   23      2   CRC-16 of the original bytes
//   25      4   original size      (not in method 1: same as packed size)
//   29 (25)     packed bytes
MemberListing ListArcMembers(ByteSource& source) {
  MemberListing listing;
  const uint64_t size = source.Size();
  uint64_t offset = 0;
  for (;;) {  // each member moves offset on by at least a header
    if (offset == size) {
      // No end marker, but the last member is whole.
      listing.status = listing.members.empty() ? DecodeStatus::kDamaged : DecodeStatus::kOk;
      return listing;
    }
    std::array<uint8_t, kHeaderSize> header{};
    const std::size_t got = source.ReadAt(offset, header);
    if (got < 2 || header[0] != kMarker) return listing;
    const uint32_t method = header[1];
    if (method == kEndMethod) {
      listing.status = DecodeStatus::kOk;
      return listing;
    }
    const std::size_t headerSize = method == kOldStoredMethod ? kOldHeaderSize : kHeaderSize;
    if (method > kLastMethod || got < headerSize) return listing;
    if (listing.members.size() >= kMaxArcMembers) return listing;
    ArchiveMember member;
    const uint8_t* name = header.data() + 2;
    member.name.assign(name, std::find(name, name + kNameField, 0));
    member.method = method;
    member.dataOffset = offset + headerSize;
    member.packedSize = Long(header.data() + 15);
    member.checksum = Word(header.data() + 23);
    member.size = method == kOldStoredMethod ? member.packedSize : Long(header.data() + 25);
    if (member.packedSize > size - member.dataOffset) return listing;
    offset = member.dataOffset + member.packedSize;
    listing.members.push_back(std::move(member));
  }
}

DecodeStatus DecodeArcMember(ByteSource& source, const ArchiveMember& member, std::size_t limit,
                             std::vector<uint8_t>& out) {
  out.clear();
  if (member.method < 1 || member.method > kLastMethod) return DecodeStatus::kUnsupported;
  ArcInput in(source, member.dataOffset, member.packedSize);
  // The header's size is the member's: bytes a stream gives beyond it are
  // not the member's (nomarch reads it so too).
  const std::size_t target =
      static_cast<std::size_t>(std::min<uint64_t>(member.size, std::min(limit, kMaxArcOutput)));
  ArcLimitSink sink(out, target);
  ArcRunLengthSink runs(sink);
  ArcStreamEnd end = ArcStreamEnd::kBad;
  switch (member.method) {
    case 1:
    case 2: end = ArcCopy(in, sink); break;
    case 3: end = ArcCopy(in, runs); break;
    case 4: end = ArcUnsqueeze(in, runs); break;
    case 5: end = ArcUncrunchFixed(in, sink, ArcCrunchHash::kOld); break;
    case 6: end = ArcUncrunchFixed(in, runs, ArcCrunchHash::kOld); break;
    case 7: end = ArcUncrunchFixed(in, runs, ArcCrunchHash::kNew); break;
    case 8: end = ArcUncrunchDynamic(in, runs, 12, true); break;
    case 9: end = ArcUncrunchDynamic(in, sink, 13, false); break;
  }
  if (end == ArcStreamEnd::kBad) return DecodeStatus::kDamaged;
  // Short of the size: cut by the limit, or a stream that ended too soon.
  if (out.size() < member.size) {
    return end == ArcStreamEnd::kFull ? DecodeStatus::kOk : DecodeStatus::kDamaged;
  }
  if (Crc16(out) != member.checksum) return DecodeStatus::kDamaged;
  return DecodeStatus::kOk;
}

}  // namespace areaxfer
