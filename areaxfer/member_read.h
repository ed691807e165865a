// What a built-in reader of FILE_ID.DIZ made of an archive, and the shape
// of the reader each archive format may have inside the program.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "areaxfer/archive_member.h"
#include "settings/text_tools.h"

namespace areaxfer {

// The member a description is read from.
inline constexpr std::string_view kDizMemberName = "FILE_ID.DIZ";

// Returns true when a member's name is FILE_ID.DIZ in any case, with no
// folder or drive before it.
inline bool IsDizName(std::string_view name) {
  return texttools::EqualNoCase(name, kDizMemberName);
}

// What the built-in reader made of an archive.
enum class ReadOutcome {
  kMember,      // FILE_ID.DIZ read
  kNoMember,    // the archive reads fine and holds no such member
  kUndecodable  // the archive, or the member, is beyond the reader
};

// The result of a built-in reader.
struct MemberRead {
  ReadOutcome outcome = ReadOutcome::kUndecodable;
  std::size_t length = 0;  // bytes put into the buffer (kMember only)
};

// A built-in reader of one archive format: reads the first buffer.size()
// bytes of the member FILE_ID.DIZ (any case, at the top level, a regular
// file) of the archive in source into buffer, asking the decoder for no
// more; a shorter member is read to its end so that its checksum is tested.
// Returns kMember with the length, kNoMember when the whole archive was
// read and holds none, kUndecodable for any failure.
using BuiltInReader = MemberRead (*)(areaxfer::ByteSource& source, std::span<char> buffer);

}  // namespace areaxfer
