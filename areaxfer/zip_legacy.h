// The members of a ZIP archive packed by PKZIP 1.x's methods, decoded
// inside the program: Stored, Shrunk and Reduced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// The most bytes one decode gives, whatever limit the caller asks for.
constexpr std::size_t kZipMaxOutput = std::size_t{64} << 20;

// Decodes at most limit bytes (and at most kZipMaxOutput) of a member that
// ListZipMembers gave into out (cleared first). kOk when decoded up to the
// limit, or whole with a matching CRC-32; kDamaged for a bad stream or CRC;
// kUnsupported for an encrypted member or a method other than Stored,
// Shrunk or Reduced.
DecodeStatus DecodeZipMember(ByteSource& source, const ArchiveMember& member, std::size_t limit,
                             std::vector<uint8_t>& out);

}  // namespace areaxfer
