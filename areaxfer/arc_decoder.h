// The built-in reader of ARC archives (SEA's ARC and its followers, also
// named .ARK): the member headers, and the stored, packed, squeezed,
// crunched and squashed methods (1 to 9).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// At most this many members are listed: more is a damaged archive.
inline constexpr std::size_t kMaxArcMembers = 1 << 16;
// A decode never gives more than this, whatever limit it is asked for.
inline constexpr std::size_t kMaxArcOutput = 64u << 20;

// Lists the members of an ARC archive (headers checked; what was read before
// a failure is kept). kOk at the end marker, or where the input ends just
// after a whole member; kDamaged for a bad or cut header, a method above 9,
// or packed bytes running past the end.
MemberListing ListArcMembers(ByteSource& source);

// Decodes at most limit bytes of member into out (cleared first). kOk when
// decoded up to the limit, or whole with the size and CRC-16 of its header
// (bytes a stream gives past the size are not the member's: left out);
// kDamaged for a bad stream, one shorter than the size, or a bad checksum;
// kUnsupported for a method number outside 1 to 9.
DecodeStatus DecodeArcMember(ByteSource& source, const ArchiveMember& member, std::size_t limit,
                             std::vector<uint8_t>& out);

}  // namespace areaxfer
