#include "areaxfer/zip_directory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace areaxfer {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kZip64LocatorSize = 20;
// The end record sits within its size plus the longest comment from the end.
constexpr std::size_t kEndSearchWindow = kEndSize + 65535;
constexpr uint32_t kZip64Size = 0xFFFFFFFF;  // a 32-bit field whose value is in a ZIP64 record
constexpr uint32_t kZip64Count = 0xFFFF;
constexpr unsigned kUnixHost = 3;
constexpr uint32_t kDosLabelOrFolder = 0x18;  // MS-DOS attributes: volume label 08h, folder 10h
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixRegular = 0100000;

uint32_t Get16(const uint8_t* p) { return p[0] | (p[1] << 8); }

uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }

// Returns true when all of out was read from offset.
bool ReadExactly(ByteSource& source, uint64_t offset, std::span<uint8_t> out) {
  const uint64_t size = source.Size();
  if (offset > size || out.size() > size - offset) return false;
  return source.ReadAt(offset, out) == out.size();
}

bool SignatureAt(ByteSource& source, uint64_t offset, uint32_t signature) {
  std::array<uint8_t, 4> bytes{};
  return ReadExactly(source, offset, bytes) && Get32(bytes.data()) == signature;
}

// The end of central directory record:
//
//    0  signature 06054b50h         4  number of this disk (2)
//    6  disk where the directory starts (2)
//    8  entries on this disk (2)   10  entries in all (2)
//   12  directory size (4)         16  directory offset (4)
//   20  comment length (2)         22  comment
//
// Returns the offset of the last such signature with a whole record after
// it in the final kEndSearchWindow bytes, or -1.
int64_t FindEndRecord(ByteSource& source) {
  const uint64_t size = source.Size();
  if (size < kEndSize) return -1;
  const uint64_t start = size - std::min<uint64_t>(size, kEndSearchWindow);
  std::vector<uint8_t> tail(static_cast<std::size_t>(size - start));
  if (!ReadExactly(source, start, tail)) return -1;
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (Get32(&tail[at]) == kEndSignature) return static_cast<int64_t>(start + at);
  }
  return -1;
}

// Returns false for folders, volume labels, links and devices: a name
// ending in '/', MS-DOS attributes of a label or folder, or a Unix file type
// other than a regular file (high 16 bits of the external attributes).
bool IsRegularFile(const std::string& name, uint32_t madeBy, uint32_t external) {
  if (!name.empty() && name.back() == '/') return false;
  if ((external & kDosLabelOrFolder) != 0) return false;
  const uint32_t unixType = (external >> 16) & kUnixTypeMask;
  return (madeBy >> 8) != kUnixHost || unixType == 0 || unixType == kUnixRegular;
}

// A member's local header, which gives where its data starts:
//
//    0  signature 04034b50h         4  version needed (2)
//    6  flags (2)                   8  method (2)
//   10  time (2)  12  date (2)     14  CRC-32 (4)
//   18  packed size (4)            22  size (4)
//   26  name length (2)            28  extra length (2)
//   30  name, extra field, then the packed data
//
// Sets member.dataOffset; returns false when the header is not there or
// its data runs past the end of the archive.
bool ReadLocalHeader(ByteSource& source, uint64_t offset, ArchiveMember& member) {
  std::array<uint8_t, kLocalSize> header{};
  if (!ReadExactly(source, offset, header)) return false;
  if (Get32(header.data()) != kLocalSignature) return false;
  const uint64_t data = offset + kLocalSize + Get16(&header[26]) + Get16(&header[28]);
  if (data > source.Size() || member.packedSize > source.Size() - data) return false;
  member.dataOffset = data;
  return true;
}

}  // namespace

// The central directory, one entry per member:
//
//    0  signature 02014b50h         4  version made by (2): host system in
//                                      the high byte (0 MS-DOS, 3 Unix)
//    6  version needed (2)          8  flags (2)
//   10  method (2)                 12  time (2)  14  date (2)
//   16  CRC-32 (4)                 20  packed size (4)
//   24  size (4)                   28  name length (2)
//   30  extra length (2)           32  comment length (2)
//   34  disk where the member starts (2)
//   36  internal attributes (2)    38  external attributes (4): MS-DOS
//                                      attributes low, Unix mode high
//   42  local header offset (4)    46  name, extra field, comment
//
// A self-extracting program's stub before the archive shifts every offset:
// the directory is taken to end where the end record starts, and the
// difference between where it is and where the record says it is applies to
// the local header offsets too. When no directory is found there, the
// offsets are taken as written.
MemberListing ListZipMembers(ByteSource& source) {
  MemberListing listing;
  const int64_t endAt = FindEndRecord(source);
  if (endAt < 0) return listing;
  const uint64_t endOffset = static_cast<uint64_t>(endAt);
  std::array<uint8_t, kEndSize> end{};
  if (!ReadExactly(source, endOffset, end)) return listing;
  const uint32_t disk = Get16(&end[4]), directoryDisk = Get16(&end[6]);
  const uint32_t diskEntries = Get16(&end[8]), entries = Get16(&end[10]);
  const uint32_t directorySize = Get32(&end[12]), directoryOffset = Get32(&end[16]);
  const bool zip64 = (endOffset >= kZip64LocatorSize &&
                      SignatureAt(source, endOffset - kZip64LocatorSize, kZip64LocatorSignature)) ||
                     entries == kZip64Count || diskEntries == kZip64Count ||
                     directorySize == kZip64Size || directoryOffset == kZip64Size;
  if (zip64 || disk != 0 || directoryDisk != 0 || diskEntries != entries) {
    listing.status = DecodeStatus::kUnsupported;
    return listing;
  }
  if (entries == 0) {
    listing.status = DecodeStatus::kOk;
    return listing;
  }
  if (directorySize > endOffset) return listing;
  uint64_t start = endOffset - directorySize;
  int64_t shift = static_cast<int64_t>(start) - static_cast<int64_t>(directoryOffset);
  if (!SignatureAt(source, start, kCentralSignature)) {
    start = directoryOffset;
    shift = 0;
  }
  // Every entry takes at least its fixed part of the directory.
  if (start > endOffset || entries > (endOffset - start) / kCentralSize) return listing;

  std::array<uint8_t, kCentralSize> entry{};
  uint64_t at = start;
  for (uint32_t i = 0; i < entries; ++i) {
    if (endOffset - at < kCentralSize || !ReadExactly(source, at, entry) ||
        Get32(entry.data()) != kCentralSignature) {
      return listing;
    }
    const uint32_t nameLength = Get16(&entry[28]);
    const uint64_t entryLength = kCentralSize + nameLength + Get16(&entry[30]) + Get16(&entry[32]);
    if (endOffset - at < entryLength) return listing;
    ArchiveMember member;
    member.name.resize(nameLength);
    if (!ReadExactly(source, at + kCentralSize,
                     std::span(reinterpret_cast<uint8_t*>(member.name.data()), nameLength))) {
      return listing;
    }
    const uint32_t packedSize = Get32(&entry[20]), size = Get32(&entry[24]);
    const uint32_t localOffset = Get32(&entry[42]);
    if (packedSize == kZip64Size || size == kZip64Size || localOffset == kZip64Size) {
      listing.status = DecodeStatus::kUnsupported;
      return listing;
    }
    member.regularFile = IsRegularFile(member.name, Get16(&entry[4]), Get32(&entry[38]));
    member.flags = Get16(&entry[8]);
    member.method = Get16(&entry[10]);
    member.checksum = Get32(&entry[16]);
    member.packedSize = packedSize;
    member.size = size;
    const int64_t local = static_cast<int64_t>(localOffset) + shift;
    if (local < 0 || !ReadLocalHeader(source, static_cast<uint64_t>(local), member)) return listing;
    listing.members.push_back(std::move(member));
    at += entryLength;
  }
  listing.status = DecodeStatus::kOk;
  return listing;
}

}  // namespace areaxfer
