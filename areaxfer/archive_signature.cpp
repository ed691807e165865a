// Self-extractor signatures in the head of an ".EXE".
#include "areaxfer/archive_signature.h"

#include <cstddef>
#include <string_view>

#include "platform/dos_file.h"
#include "settings/text_tools.h"

namespace {

constexpr std::size_t kSignatureWindow = 128;

// Looks for signature (upper case, any case in the file) wholly inside the
// first 128 bytes of the file at path.
int16_t FindSignature(const char* path, const char* signature) {
  const int handle = platform::FileOpenRegular(path);
  if (handle < 0) return -1;
  char head[kSignatureWindow];
  // FileRead reads on to the count or the end of the file.
  const long got = platform::FileRead(handle, head, kSignatureWindow);
  platform::FileClose(handle);
  if (got < static_cast<long>(kSignatureWindow)) return -2;

  const std::string_view window(head, kSignatureWindow);
  return texttools::FindNoCase(window, signature) != std::string_view::npos ? 0 : 1;
}

}  // namespace

int16_t IsZipSelfExtractor(const char* path) { return FindSignature(path, "PKWARE"); }

int16_t IsArjSelfExtractor(const char* path) { return FindSignature(path, "JSX"); }
