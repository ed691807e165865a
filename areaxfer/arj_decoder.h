// The built-in ARJ reader: the members an ARJ archive (or a self-extracting
// program holding one) lists, and the bytes of one member, for methods 0
// (stored), 1-3 and 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// The largest basic header ARJ writes; a larger size is damage.
constexpr std::size_t kArjMaxHeaderSize = 2600;
// How far into the input the archive's first header is looked for (past a
// self-extractor's program).
constexpr uint64_t kArjSearchWindow = 1 << 20;
// The most members listed; an archive with more is kUnsupported.
constexpr std::size_t kArjMaxMembers = 16384;
// The most bytes a decode produces, whatever limit is asked for.
constexpr std::size_t kArjMaxOutput = std::size_t{64} << 20;

// ARJ's flag bits of a member header.
constexpr uint32_t kArjGarbled = 0x01;       // encrypted with a password
constexpr uint32_t kArjVolume = 0x04;        // continued in the next volume
constexpr uint32_t kArjContinuation = 0x08;  // continued from the last volume

// Returns the offset of the archive's main header: the first 0x60 0xEA in
// the first kArjSearchWindow bytes whose header size is in range and whose
// header CRC matches, or -1 when there is none.
int64_t FindArjStart(ByteSource& source);

// Lists the members of an ARJ archive (headers checked; what was read before
// a failure is kept). kDamaged for input that holds no ARJ archive, a bad
// header or one cut short; kUnsupported past kArjMaxMembers members.
MemberListing ListArjMembers(ByteSource& source);

// Decodes at most limit bytes (and at most kArjMaxOutput) of member into out
// (cleared first). kOk when decoded up to the limit, or whole and its CRC
// matches; kDamaged for a bad stream, a CRC mismatch or packed bytes outside
// the source; kUnsupported for a garbled or multi-volume member or a method
// above 4.
DecodeStatus DecodeArjMember(ByteSource& source, const ArchiveMember& member, std::size_t limit,
                             std::vector<uint8_t>& out);

}  // namespace areaxfer
