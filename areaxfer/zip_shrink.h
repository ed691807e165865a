// PKZIP 1.x's Shrink (ZIP method 1): dynamic LZW of 9 to 13 bit codes, the
// code size raised and the table partly cleared only when the packer says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// Decodes the first count bytes of a Shrunk member's packed data into out
// (cleared first). kOk when all count bytes were decoded, kDamaged for a
// code that cannot be right or packed data that ends first. The checksum is
// left to the caller.
DecodeStatus UnshrinkMember(ByteSource& source, const ArchiveMember& member, std::size_t count,
                            std::vector<uint8_t>& out);

}  // namespace areaxfer
