// The built-in reader of FILE_ID.DIZ: ZIP archives (self-extracting ones
// included) and LHA archives read inside the program, for every format and
// method that libarchive decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The archive formats the built-in reader knows.
enum class ArchiveFormat { kZip, kLzh };

// What the built-in reader made of an archive.
enum class ReadOutcome {
  kMember,      // FILE_ID.DIZ read
  kNoMember,    // the archive reads fine and holds no such member
  kUndecodable  // the archive, or the member, is beyond the reader
};

// The result of ReadDizMember.
struct MemberRead {
  ReadOutcome outcome = ReadOutcome::kUndecodable;
  std::size_t length = 0;  // bytes put into the buffer (kMember only)
};

// Reads the first buffer.size() bytes of the member FILE_ID.DIZ (any case,
// at the top level of the archive, a regular file: links, folders and
// devices are passed over) from the open file handle into buffer. No more
// than that is asked of the decoder; a shorter member is read to its end so
// that its checksum is tested. Returns kMember with the length, kNoMember
// when every header was read and none matched, or kUndecodable for any
// failure.
MemberRead ReadDizMember(int handle, ArchiveFormat format, std::span<char> buffer);
