// LHA (.LZH) archives read with liblhasa: the member headers, and a
// member's bytes decoded by the library, over a ByteSource that the
// library can never read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// The method numbers ArchiveMember.method holds for LHA members: -lh0- to
// -lh7- are 0 to 7, the others follow. A member of a method liblhasa has no
// decoder for gets kLzhMethodOther.
inline constexpr uint32_t kLzhMethodFolder = 8;  // -lhd-: a folder or a link
inline constexpr uint32_t kLzhMethodLzs = 9;     // -lzs-
inline constexpr uint32_t kLzhMethodLz4 = 10;    // -lz4- (stored)
inline constexpr uint32_t kLzhMethodLz5 = 11;    // -lz5-
inline constexpr uint32_t kLzhMethodPm0 = 12;    // -pm0- (stored)
inline constexpr uint32_t kLzhMethodPm1 = 13;    // -pm1-
inline constexpr uint32_t kLzhMethodPm2 = 14;    // -pm2-
inline constexpr uint32_t kLzhMethodOther = 255;

// The most bytes a decode gives, whatever limit the caller passes.
inline constexpr std::size_t kLzhOutputCap = std::size_t{64} << 20;

// Returns the method number of a five-character LHA method name ("-lh5-").
uint32_t LzhMethodNumber(const char* name);

// Lists the members of an LHA archive (headers checked; what was read
// before a failure is kept). kOk when the headers end cleanly: at the end
// of the input, at a zero byte, or at end-of-file padding (^Z bytes). Each
// member's flags hold the length of its header, which ends at dataOffset;
// the name is path and file name as liblhasa gives them ('/' separators,
// an all-capitals MS-DOS name in lower case).
MemberListing ListLzhMembers(ByteSource& source);

// Decodes at most limit bytes (never more than kLzhOutputCap) of a member
// listed by ListLzhMembers into out (cleared first). kOk when decoded up to
// the limit, or whole with a matching CRC-16; kDamaged for a header that no
// longer matches the member, a stream that ends early or a bad CRC;
// kUnsupported for folders, links and methods liblhasa does not decode.
// Reads only the member's header and packed bytes.
DecodeStatus DecodeLzhMember(ByteSource& source, const ArchiveMember& member, std::size_t limit,
                             std::vector<uint8_t>& out);

}  // namespace areaxfer
