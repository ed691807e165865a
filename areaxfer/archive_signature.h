// The signatures that tell the self-extracting archives of the two DOS
// archivers apart among ".EXE" files.
#pragma once

#include <cstdint>

// Looks for "PKWARE" (any case) in the first 128 bytes of the file at the
// DOS path. Returns 0 when found, 1 when not, -1 when the file cannot be
// opened or is no regular file (a FIFO or device is never waited on), -2
// when it is shorter than 128 bytes.
int16_t IsZipSelfExtractor(const char* path);

// Looks for "JSX" (any case) in the first 128 bytes of the file at path.
// Returns the same codes as IsZipSelfExtractor.
int16_t IsArjSelfExtractor(const char* path);
