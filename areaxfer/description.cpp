// The description of one listed file, from its archive or its VBBS record.
#include "areaxfer/description.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(SYSMIG_USE_SSE2)
#include <emmintrin.h>
#endif

#include "areaxfer/archive_description.h"
#include "areaxfer/fixed_field.h"
#include "areaxfer/reflow.h"
#include "vbbsdata/vbbsdata.h"

namespace areaxfer {

namespace {

// TrimmedLength(field, 64) for a short description field: the position
// after its last character other than a blank before its first NUL.
std::size_t DescriptionLength(const char (&field)[64]) {
#if defined(SYSMIG_USE_SSE2)
  uint64_t nuls = 0;
  uint64_t blanks = 0;
  for (unsigned i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + 16 * i));
    nuls |=
        uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())))}
        << (16 * i);
    blanks |=
        uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))))}
        << (16 * i);
  }
  // Characters other than blanks before the first NUL.
  const uint64_t before = nuls != 0 ? (nuls & (0 - nuls)) - 1 : ~uint64_t{0};
  const uint64_t shown = ~blanks & before;
  return shown == 0 ? 0 : 64 - static_cast<std::size_t>(__builtin_clzll(shown));
#else
  return TrimmedLength(field, sizeof field);
#endif
}

// Returns where a look for FILE_ID.DIZ leaves the description.
DescriptionOrigin OriginOf(const DizResult& diz) {
  switch (diz.outcome) {
    case DizOutcome::kRead: return DescriptionOrigin::kDiz;
    case DizOutcome::kArchiveMissing: return DescriptionOrigin::kArchiveMissing;
    case DizOutcome::kNoArchiver: return DescriptionOrigin::kVbbs;
    case DizOutcome::kUnreadable: return DescriptionOrigin::kArchiveUnreadable;
    case DizOutcome::kNoMember: break;
  }
  switch (diz.miss) {
    case DizMiss::kBlank: return DescriptionOrigin::kBlankDiz;
    case DizMiss::kNone: break;
  }
  return DescriptionOrigin::kNoDiz;
}

}  // namespace

bool BuildDescription(const VBBSFileRecord& record, const char* dbName, const char* filePathField,
                      bool useDiz, DizBuffer loadBuffer, DescriptionText text,
                      DescriptionSource* source, std::size_t* textLength) {
  DescriptionSource ignored;
  if (source == nullptr) source = &ignored;
  std::size_t ignoredLength;
  if (textLength == nullptr) textLength = &ignoredLength;
  *source = DescriptionSource{};
  constexpr std::size_t kMaxText = text.size() - 1;
  if (useDiz) {
    char directory[sizeof(VBBSDbConfig::filePath) + 1];
    char fileName[sizeof record.fileName + 1];
    CopyField(filePathField, sizeof(VBBSDbConfig::filePath), directory);
    CopyField(record.fileName, sizeof record.fileName, fileName);
    const DizResult diz = ExtractFileDescription(directory, fileName, loadBuffer);
    source->archiveMissing = diz.outcome == DizOutcome::kArchiveMissing;
    source->origin = OriginOf(diz);
    if (diz.outcome == DizOutcome::kRead) {
      source->fromArchive = true;
      const std::size_t n = std::min(diz.length, kMaxText);
      CopyAt(text.data(), 0, loadBuffer.data(), n);
      text[n] = '\0';
      *textLength = std::strlen(text.data());
      return LongestLineLength(text.data(), *textLength) <= kDescriptionColumns;
    }
  }
  // The whole field is copied; the text ends after its first m characters.
  static_assert(sizeof record.description < text.size());
  const std::size_t m = DescriptionLength(record.description);
  std::memcpy(text.data(), record.description, sizeof record.description);
  std::size_t end = m;
  if (record.binLength > 1) {
    // The long description goes after one blank, as far as it fits in the
    // text; it is read where it goes.
    const std::size_t start = m > 0 ? m + 1 : 0;
    std::size_t length = static_cast<std::size_t>(record.binLength) - 1;
    if (length > kMaxText - start) length = kMaxText - start;
    if (length > 0) {
      char* longText = text.data() + start;
      GetVBBSDbBinRecord(dbName, longText, static_cast<uint16_t>(length + 1), record.binOffset);
      const void* nul = std::memchr(longText, '\0', length);
      const std::size_t got =
          nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - longText)
                         : length;
      if (got > 0) {
        if (m > 0) text[m] = ' ';
        end = start + got;
      }
    }
  }
  text[end] = '\0';
  *textLength = end;
  return false;
}

}  // namespace areaxfer
