// Self-extractor signatures in the head of an ".EXE".
#include "areaxfer/archive_signature.h"

#include <cstddef>

#include "platform/dos_file.h"
#include "settings/text_tools.h"

namespace areaxfer {

namespace {

constexpr std::size_t kSignatureWindow = 128;

// Returns the DOS-era code of a scan: 0 found, 1 not found, -1 unreadable,
// -2 too short.
int16_t ScanCode(SignatureScan scan) {
  switch (scan) {
    case SignatureScan::kFound: return 0;
    case SignatureScan::kNotFound: return 1;
    case SignatureScan::kUnreadable: return -1;
    case SignatureScan::kTooShort: return -2;
  }
  return -1;
}

// Returns whether the 128 bytes of head hold the signature in any case.
SignatureScan ScanWindow(const char* head, std::string_view signature) {
  const std::string_view window(head, kSignatureWindow);
  return texttools::FindNoCase(window, signature) != std::string_view::npos
             ? SignatureScan::kFound
             : SignatureScan::kNotFound;
}

}  // namespace

SignatureScan ScanForSignature(const char* path, std::string_view signature) {
  const int handle = platform::FileOpenRegular(path);
  if (handle < 0) return SignatureScan::kUnreadable;
  char head[kSignatureWindow];
  // FileRead reads on to the count or the end of the file.
  const long got = platform::FileRead(handle, head, kSignatureWindow);
  platform::FileClose(handle);
  if (got < static_cast<long>(kSignatureWindow)) return SignatureScan::kTooShort;
  return ScanWindow(head, signature);
}

SignatureScan ScanForSignature(ByteSource& source, std::string_view signature) {
  uint8_t head[kSignatureWindow];
  if (source.ReadAt(0, head) < kSignatureWindow) return SignatureScan::kTooShort;
  return ScanWindow(reinterpret_cast<const char*>(head), signature);
}

int16_t IsZipSelfExtractor(const char* path) { return ScanCode(ScanForSignature(path, "PKWARE")); }

int16_t IsArjSelfExtractor(const char* path) { return ScanCode(ScanForSignature(path, "JSX")); }

}  // namespace areaxfer
