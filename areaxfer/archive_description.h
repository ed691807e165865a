// Descriptions from the FILE_ID.DIZ inside archives: read inside the program
// from ZIP (self-extracting ones too) and LHA archives, else extracted by
// an outside archiver into a private folder inside the scratch directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "areaxfer/converter_settings.h"

// Size of the buffer a FILE_ID.DIZ is read into.
inline constexpr std::size_t kDizBufferSize = 2048;

// The buffer a FILE_ID.DIZ is read into.
using DizBuffer = std::span<char, kDizBufferSize>;

// Remembers TEMP and MainVBBSDir for ExtractArchiveDescription and, when
// UseDIZ begins with Y or y, makes sure the scratch directory TEMP exists
// (run step 9) and makes the private folder of the outside archivers inside
// it. Ends the program with exit code 8 when TEMP cannot be made. Registers
// RemoveScratchDirectory to run at any end of the program.
void SetUpScratchDirectory(const ConverterSettings& settings);

// Removes the private folder, and the scratch directory when
// SetUpScratchDirectory made it (run step 12); a failure is not reported.
void RemoveScratchDirectory();

// Extracts FILE_ID.DIZ of the archive at archivePath into buffer
// (kDizBufferSize bytes). Returns the number of bytes read (1 or more), -7 when there is no
// FILE_ID.DIZ (also one without a printable character in its first 2047
// bytes, or no scratch directory set up), -8 when no archiver serves the file, -9 when the
// archive is not found (or is not a regular file).
int16_t ExtractArchiveDescription(const char* archivePath, char* buffer);

// ExtractArchiveDescription's result when the archive is not found.
inline constexpr int16_t kArchiveNotFound = -9;

// Extracts the FILE_ID.DIZ of the listed file fileName in directory (the
// fields of a VBBS record) into buffer, as ExtractArchiveDescription does.
// A fileName holding a backslash, a slash or a colon (a folder or a drive)
// is not handed to any archiver: returns -8 for it, and for a name that
// MakeFilePath refuses.
int16_t ExtractFileDescription(const char* directory, const char* fileName, DizBuffer buffer);

// Tests only: sets the time an outside archiver may run, in milliseconds
// (0 puts back the minute).
void SetArchiverTimeoutForTesting(int milliseconds);
