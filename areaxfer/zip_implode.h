// ZIP's Implode method (6) of PKZIP 1.x: a sliding window of 4 or 8 KB
// whose literals, match lengths and distances are coded with Shannon-Fano
// trees stored at the start of the packed data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// The ZIP method number of Implode.
constexpr uint32_t kImplodeMethod = 6;

// The general purpose bits Implode reads from member.flags.
constexpr uint32_t kImplodeFlagEncrypted = 0x0001;    // traditional encryption
constexpr uint32_t kImplodeFlagWindow8K = 0x0002;     // 8 KB window, else 4 KB
constexpr uint32_t kImplodeFlagLiteralTree = 0x0004;  // three trees, else two

// The most bytes one decode produces, whatever limit the caller passes.
constexpr std::size_t kImplodeOutputCap = std::size_t{64} << 20;

// Decodes at most limit bytes (and at most kImplodeOutputCap) of the Imploded
// member into out (cleared first), reading only its packed bytes. Returns
// kOk when decoded up to the limit, or whole with a matching CRC-32; kDamaged
// for packed bytes past the end of the source, a bad tree, a stream that ends
// early or a CRC mismatch; kUnsupported for an encrypted member or another
// method.
DecodeStatus DecodeImplodedMember(ByteSource& source, const ArchiveMember& member,
                                  std::size_t limit, std::vector<uint8_t>& out);

}  // namespace areaxfer
