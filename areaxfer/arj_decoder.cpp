// The ARJ container: the archive's main header, then one header and the
// packed bytes per member, then an empty header. Every size read from a
// header is checked against what the source still holds before it is used.
#include "areaxfer/arj_decoder.h"

#include <algorithm>
#include <span>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/arj_methods.h"

namespace areaxfer {
namespace {

constexpr uint8_t kIdFirst = 0x60;
constexpr uint8_t kIdSecond = 0xEA;
// Bytes of the fixed fields at the start of a basic header.
constexpr std::size_t kFixedFields = 30;
// File types: binary and 7-bit text are files; the main header is type 2,
// then folders, volume labels, chapter labels and Unix special files.
constexpr uint8_t kLastFileType = 1;
// The most stored bytes read from the source at a time.
constexpr std::size_t kCopyChunk = 64 * 1024;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Returns true when len bytes at offset were read whole into out.
bool ReadExact(ByteSource& source, uint64_t offset, std::span<uint8_t> out) {
  if (offset > source.Size() || source.Size() - offset < out.size()) return false;
  return source.ReadAt(offset, out) == out.size();
}

// One basic header as read.
struct BasicHeader {
  bool end = false;           // the empty header that ends the archive
  std::vector<uint8_t> body;  // the basic header's bytes (size of them)
  uint64_t next = 0;          // offset just past its CRC
};

/*
 * A basic header, integers little-endian:
 *
 *   +------+------+--------+--------------------+-------+
 *   | 0x60 | 0xEA | size:2 | basic header: size | CRC:4 |
 *   +------+------+--------+--------------------+-------+
 *
 * size 0 ends the archive (no body, no CRC); at most kArjMaxHeaderSize.
 * The CRC-32 covers the basic header's bytes. Returns false for a missing
 * id, a size out of range, a header cut short or a CRC mismatch.
 */
bool ReadBasicHeader(ByteSource& source, uint64_t offset, BasicHeader& header) {
  uint8_t head[4];
  if (!ReadExact(source, offset, head) || head[0] != kIdFirst || head[1] != kIdSecond) return false;
  const std::size_t size = Le16(head + 2);
  header.end = size == 0;
  header.body.clear();
  header.next = offset + 4;
  if (header.end) return true;
  if (size > kArjMaxHeaderSize) return false;
  header.body.resize(size + 4);
  if (!ReadExact(source, offset + 4, header.body)) return false;
  const uint32_t stored = Le32(header.body.data() + size);
  header.body.resize(size);
  header.next = offset + 4 + size + 4;
  return Crc32(header.body) == stored;
}

/*
 * The extended headers after a basic header:
 *
 *   +--------+---------------+-------+     +--------+
 *   | size:2 | data: size    | CRC:4 | ... | 0:2    |
 *   +--------+---------------+-------+     +--------+
 *
 * Returns the offset just past the closing 0, or 0 when one is cut short
 * or its CRC does not match. Each takes at least 7 bytes of the input, so
 * the loop ends with it.
 */
uint64_t SkipExtendedHeaders(ByteSource& source, uint64_t offset) {
  std::vector<uint8_t> data;
  for (;;) {
    uint8_t sizeBytes[2];
    if (!ReadExact(source, offset, sizeBytes)) return 0;
    offset += 2;
    const std::size_t size = Le16(sizeBytes);
    if (size == 0) return offset;
    data.resize(size + 4);  // at most 65539 bytes
    if (!ReadExact(source, offset, data)) return 0;
    if (Crc32(std::span<const uint8_t>(data.data(), size)) != Le32(data.data() + size)) return 0;
    offset += size + 4;
  }
}

/*
 * The basic header of a member (and, with other meanings, of the archive):
 *
 *   0  first header size (fixed fields + extra data)
 *   1  archiver version     2  version needed      3  host OS
 *   4  ARJ flags            5  method              6  file type
 *   7  reserved             8  date-time:4        12  compressed size:4
 *  16  original size:4     20  original CRC:4     24  entryname position:2
 *  26  file access mode:2  28  host data:2        30  extra data
 *  first header size: file name, NUL; comment, NUL
 *
 * Returns false when the first header size or the two strings do not fit.
 */
bool ParseMember(const std::vector<uint8_t>& body, ArchiveMember& member) {
  const std::size_t first = body[0];
  if (first < kFixedFields || first > body.size()) return false;
  const auto nameEnd = std::find(body.begin() + first, body.end(), 0);
  if (nameEnd == body.end()) return false;
  if (std::find(nameEnd + 1, body.end(), 0) == body.end()) return false;
  member.name.assign(body.begin() + first, nameEnd);
  member.flags = body[4];
  member.method = body[5];
  member.regularFile = body[6] <= kLastFileType;
  member.packedSize = Le32(body.data() + 12);
  member.size = Le32(body.data() + 16);
  member.checksum = Le32(body.data() + 20);
  return true;
}

}  // namespace

int64_t FindArjStart(ByteSource& source) {
  const uint64_t scan = std::min(source.Size(), kArjSearchWindow);
  std::vector<uint8_t> window(
      static_cast<std::size_t>(std::min(source.Size(), scan + 4 + kArjMaxHeaderSize + 4)));
  window.resize(source.ReadAt(0, window));
  BasicHeader header;
  MemorySource inWindow(window);
  for (std::size_t at = 0; at < scan && at + 1 < window.size(); ++at) {
    if (window[at] != kIdFirst || window[at + 1] != kIdSecond) continue;
    if (ReadBasicHeader(inWindow, at, header) && !header.end) return static_cast<int64_t>(at);
  }
  return -1;
}

/*
 * An archive:
 *
 *   [self-extractor program] main header, its extended headers,
 *   { member header, its extended headers, packed bytes }*, 0x60 0xEA 0 0
 */
MemberListing ListArjMembers(ByteSource& source) {
  MemberListing listing;
  const int64_t start = FindArjStart(source);
  if (start < 0) return listing;
  BasicHeader header;
  if (!ReadBasicHeader(source, static_cast<uint64_t>(start), header) || header.end ||
      header.body[0] < kFixedFields)
    return listing;
  uint64_t offset = SkipExtendedHeaders(source, header.next);
  while (offset != 0) {
    if (!ReadBasicHeader(source, offset, header)) return listing;
    if (header.end) {
      listing.status = DecodeStatus::kOk;
      return listing;
    }
    ArchiveMember member;
    if (!ParseMember(header.body, member)) return listing;
    member.dataOffset = SkipExtendedHeaders(source, header.next);
    if (member.dataOffset == 0 || member.packedSize > source.Size() - member.dataOffset)
      return listing;
    if (listing.members.size() == kArjMaxMembers) {
      listing.status = DecodeStatus::kUnsupported;
      return listing;
    }
    offset = member.dataOffset + member.packedSize;
    listing.members.push_back(std::move(member));
  }
  return listing;
}

DecodeStatus DecodeArjMember(ByteSource& source, const ArchiveMember& member, std::size_t limit,
                             std::vector<uint8_t>& out) {
  out.clear();
  if ((member.flags & (kArjGarbled | kArjVolume | kArjContinuation)) != 0 || member.method > 4)
    return DecodeStatus::kUnsupported;
  if (member.dataOffset > source.Size() || member.packedSize > source.Size() - member.dataOffset)
    return DecodeStatus::kDamaged;
  const std::size_t count =
      static_cast<std::size_t>(std::min<uint64_t>(member.size, std::min(limit, kArjMaxOutput)));
  DecodeStatus status = DecodeStatus::kOk;
  if (member.method == 0) {
    if (member.packedSize != member.size) return DecodeStatus::kDamaged;
    out.resize(count);  // no more than the source holds
    for (std::size_t done = 0; done < count;) {
      const std::size_t want = std::min(kCopyChunk, count - done);
      if (!ReadExact(source, member.dataOffset + done,
                     std::span<uint8_t>(out.data() + done, want))) {
        out.clear();
        return DecodeStatus::kDamaged;
      }
      done += want;
    }
  } else {
    out.reserve(std::min(count, kCopyChunk));
    ArjBitReader in(source, member.dataOffset, member.packedSize);
    status = member.method == 4 ? DecodeArjFastest(in, count, out) : DecodeArjLzh(in, count, out);
  }
  if (status == DecodeStatus::kOk && count == member.size && Crc32(out) != member.checksum)
    status = DecodeStatus::kDamaged;
  return status;
}

}  // namespace areaxfer
