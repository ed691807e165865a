// The built-in readers of FILE_ID.DIZ through libarchive: ZIP archives
// (self-extracting ones included) and LHA archives read inside the program,
// for every format and method that libarchive decodes.
#pragma once

#include <span>

#include "areaxfer/archive_member.h"
#include "areaxfer/member_read.h"

namespace areaxfer {

// Reads FILE_ID.DIZ of a ZIP archive as a BuiltInReader does, through its
// central directory: an archive without one is kUndecodable.
MemberRead ReadZipDiz(areaxfer::ByteSource& source, std::span<char> buffer);

// Reads FILE_ID.DIZ of an LHA archive as a BuiltInReader does.
MemberRead ReadLzhDiz(areaxfer::ByteSource& source, std::span<char> buffer);

}  // namespace areaxfer
