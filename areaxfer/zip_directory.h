// The directory of a ZIP archive: the end record, the central directory and
// each member's local header, read from hostile input.
#pragma once

#include <cstdint>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// ZIP compression methods (ArchiveMember::method).
constexpr uint32_t kZipStored = 0;
constexpr uint32_t kZipShrunk = 1;
constexpr uint32_t kZipReducedFirst = 2;  // reduce factor 1; 3, 4, 5 are factors 2 to 4
constexpr uint32_t kZipReducedLast = 5;
constexpr uint32_t kZipImploded = 6;

// General purpose flag bits (ArchiveMember::flags).
constexpr uint32_t kZipEncrypted = 0x0001;
constexpr uint32_t kZipImplode8kWindow = 0x0002;  // Implode: 8 KiB window, else 4 KiB
constexpr uint32_t kZipImplode3Trees = 0x0004;    // Implode: literals coded by a tree

// Lists the members of a ZIP archive in central directory order, with
// dataOffset taken from each local header. kUnsupported for ZIP64 and split
// archives; kDamaged for a missing end record or a header that does not
// fit or carry its signature (what was read before a failure is kept).
MemberListing ListZipMembers(ByteSource& source);

}  // namespace areaxfer
