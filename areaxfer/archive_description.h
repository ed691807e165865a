// Descriptions from the FILE_ID.DIZ inside archives: read inside the program
// from ZIP, ARJ (self-extracting ones of both too), LHA and ARC archives, or
// extracted by an operator's own DOS archiver on PATH into a private folder
// inside the scratch directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "areaxfer/converter_settings.h"

namespace areaxfer {

// Size of the buffer a FILE_ID.DIZ is read into.
inline constexpr std::size_t kDizBufferSize = 2048;

// The buffer a FILE_ID.DIZ is read into.
using DizBuffer = std::span<char, kDizBufferSize>;

// Remembers TEMP and MainVBBSDir for ExtractArchiveDescription and, when
// UseDIZ begins with Y or y, makes sure the scratch directory TEMP exists
// (run step 9) and makes the private folder of an operator's archivers
// inside it. Ends the program with exit code 8 when TEMP cannot be made. Registers
// RemoveScratchDirectory to run at any end of the program.
void SetUpScratchDirectory(const ConverterSettings& settings);

// Removes the private folder, and the scratch directory when
// SetUpScratchDirectory made it (run step 12); a failure is not reported.
void RemoveScratchDirectory();

// Where a look for an archive's FILE_ID.DIZ ended.
enum class DizOutcome {
  kRead,            // FILE_ID.DIZ read, with a printable character in its first 2047 bytes
  kNoMember,        // none, none that shows, or no scratch directory set up
  kNoArchiver,      // no archiver serves the file, or its name is not handed to one
  kArchiveMissing,  // the archive is not found, or is not a regular file
  kUnreadable,  // it cannot be read: damaged, a method the reader lacks, an archiver that failed
};

// Why a look that found no FILE_ID.DIZ in an archive found none.
enum class DizMiss {
  kNone,   // the archive reads fine and has none (or the look did not get that far)
  kBlank,  // it has one without a printable character
};

// The result of a look for FILE_ID.DIZ.
struct DizResult {
  DizOutcome outcome = DizOutcome::kNoMember;
  std::size_t length = 0;         // bytes read into the buffer (kRead only)
  DizMiss miss = DizMiss::kNone;  // kNoMember only
};

// Extracts FILE_ID.DIZ of the archive at archivePath into buffer. Returns
// kRead with the length (1 or more), kNoMember when there is no FILE_ID.DIZ
// (also one without a printable character in its first 2047 bytes, or no
// scratch directory set up), kNoArchiver when no archiver serves the file,
// kArchiveMissing when the archive is not found (or is not a regular file),
// kUnreadable when it is there but cannot be opened or read (damaged, or a
// method or feature the built-in reader lacks). The path is mapped once.
DizResult ReadArchiveDescription(const char* archivePath, DizBuffer buffer);

// ReadArchiveDescription with the DOS-era result: buffer holds
// kDizBufferSize bytes; returns the number of bytes read (1 or more), -7
// when there is no FILE_ID.DIZ (or the archive cannot be read), -8 when no
// archiver serves the file, -9 when the archive is not found.
int16_t ExtractArchiveDescription(const char* archivePath, char* buffer);

// Extracts the FILE_ID.DIZ of the listed file fileName in directory (the
// fields of a VBBS record) into buffer, as ReadArchiveDescription does.
// A fileName holding a backslash, a slash or a colon (a folder or a drive)
// is not handed to any archiver: returns kNoArchiver for it, and for a name
// that MakeFilePath refuses.
DizResult ExtractFileDescription(const char* directory, const char* fileName, DizBuffer buffer);

// Tests only: sets the time an operator's archiver may run, in milliseconds
// (0 puts back the minute).
void SetArchiverTimeoutForTesting(int milliseconds);

}  // namespace areaxfer
