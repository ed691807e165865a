// The signatures that tell the self-extracting archives of the two DOS
// archivers apart among ".EXE" files.
#pragma once

#include <cstdint>
#include <string_view>

#include "areaxfer/archive_member.h"

namespace areaxfer {

// What a look for a signature in the head of a file found.
enum class SignatureScan {
  kFound,       // the signature (any case) lies wholly in the first 128 bytes
  kNotFound,    // 128 bytes read, no signature among them
  kUnreadable,  // the file cannot be opened, or is no regular file
  kTooShort,    // the file is shorter than 128 bytes
};

// Looks for signature (upper case; any case in the file) in the first 128
// bytes of the file at the DOS path; a FIFO or device is never waited on.
// Returns what it found.
SignatureScan ScanForSignature(const char* path, std::string_view signature);

// Looks for signature (upper case; any case in the file) in the first 128
// bytes of an archive already open as source. Returns kFound, kNotFound, or
// kTooShort when the source holds fewer than 128 bytes (or a read fails).
SignatureScan ScanForSignature(ByteSource& source, std::string_view signature);

// Looks for "PKWARE" (any case) in the first 128 bytes of the file at the
// DOS path. Returns 0 when found, 1 when not, -1 when the file cannot be
// opened or is no regular file (a FIFO or device is never waited on), -2
// when it is shorter than 128 bytes.
int16_t IsZipSelfExtractor(const char* path);

// Looks for "JSX" (any case) in the first 128 bytes of the file at path.
// Returns the same codes as IsZipSelfExtractor.
int16_t IsArjSelfExtractor(const char* path);

}  // namespace areaxfer
