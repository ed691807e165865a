// The undo journal's file helpers: whole writes and copies, the digest
// undo checks files against, the manifest's path escapes, and the entry
// folders. Shared by the journal's writer and its undo; not for callers
// outside platform/.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform::journal_files {

inline constexpr char kManifestName[] = "MANIFEST";
inline constexpr char kHeader[] = "sysmig undo journal 1";
inline constexpr mode_t kPrivateMode = 0700;
inline constexpr std::size_t kCopyBlock = 64 * 1024;
// A manifest is a few lines a file; one far longer was not written by us.
inline constexpr off_t kMaxManifestBytes = 16 * 1024 * 1024;

// Returns what, a colon and the text of the last system error (errno).
std::string SystemError(const std::string& what);

// Writes all of bytes to handle. Returns false on a failed write.
bool WriteAll(int handle, const char* bytes, std::size_t size);

// Copies everything of the open file from (by position, from its start: a
// handle the run holds keeps its own) to the open file to and flushes the
// copy. Returns false when a read, a write or the flush failed.
bool CopyOpenFile(int from, int to);

// Returns "<size> <digest>" of the regular file at path, or "-" when it is
// not there or cannot be read.
std::string SizeAndDigest(const std::string& path);

// Reads the regular file at path inside dirHandle (flags added to the open)
// into *bytes. Returns false when it is not a regular file or a read failed.
bool ReadWhole(int dirHandle, const std::string& path, int flags, std::string* bytes);

// Returns path with '%' and line breaks written as %25, %0A and %0D.
std::string EscapePath(const std::string& path);

// Returns the path EscapePath wrote as text.
std::string UnescapePath(const std::string& text);

// Opens the folder name inside dirHandle, making it (mode 0700) when
// missing; never through a link. Returns the descriptor or -1.
int OpenOrMakeFolder(int dirHandle, const char* name);

// Returns the name of a new entry of program: the local time, the program
// and the process number.
std::string EntryName(const std::string& program);

// Returns the journal's digest of bytes (16 hex digits).
std::string DigestText(const std::string& bytes);

}  // namespace platform::journal_files
