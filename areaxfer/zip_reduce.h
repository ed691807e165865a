// PKZIP 1.x's Reduce (ZIP methods 2 to 5, reduce factors 1 to 4): bytes
// coded by the follower sets of the byte before them, then expanded from
// DLE-escaped copies of earlier output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// Decodes the first count bytes of a Reduced member's packed data into out
// (cleared first). kOk when all count bytes were decoded, kDamaged for
// follower sets or codes that cannot be right or packed data that ends
// first, kUnsupported for a method other than 2 to 5. The checksum is left
// to the caller.
DecodeStatus UnreduceMember(ByteSource& source, const ArchiveMember& member, std::size_t count,
                            std::vector<uint8_t>& out);

}  // namespace areaxfer
