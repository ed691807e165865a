// The lines of a DIR file: the heading box, the file line and the
// continuation lines, written straight into the caller's buffer.
#include "areaxfer/dir_line.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(SYSMIG_USE_SSE2)
#include <emmintrin.h>
#endif

#include "areaxfer/fixed_field.h"
#include "settings/text_tools.h"

namespace areaxfer {

namespace {

constexpr std::size_t kBorderWidth = 64;

char* PutBlanks(char* p, std::size_t n) {
  std::memset(p, ' ', n);
  return p + n;
}

// Decimal digits of magnitude, at least minDigits of them, into digits
// (backwards from its end). Returns the first digit written.
char* Digits(char* end, unsigned long magnitude, int minDigits) {
  char* p = end;
  int count = 0;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++count;
  } while (magnitude != 0);
  while (count < minDigits) {
    *--p = '0';
    ++count;
  }
  return p;
}

// A signed number right-aligned in width columns, minDigits digits at least
// (printf's "%<width>.<minDigits>i").
char* PutNumber(char* p, long value, std::size_t width, int minDigits) {
  char scratch[24];
  char* end = scratch + sizeof scratch;
  const unsigned long magnitude =
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  char* first = Digits(end, magnitude, minDigits);
  if (value < 0) *--first = '-';
  const std::size_t n = static_cast<std::size_t>(end - first);
  if (n < width) p = PutBlanks(p, width - n);
  std::memcpy(p, first, n);
  return p + n;
}

// A date field's number as "%2.2i": two digits for 0 to 99.
inline char* PutTwoDigits(char* p, int value) {
  if (value < 0 || value > 99) return PutNumber(p, value, 2, 2);
  p[0] = static_cast<char>('0' + value / 10);
  p[1] = static_cast<char>('0' + value % 10);
  return p + 2;
}

// The file size as "%8i": at most eight digits are written backwards over
// blanks, two at a time.
inline char* PutFileSize(char* p, int32_t value) {
  if (value < 0 || value > 99999999) return PutNumber(p, value, 8, 1);
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839404142434445"
      "46474849"
      "50515253545556575859606162636465666768697071727374757677787980818283848586878889909192939495"
      "96979899";
  std::memset(p, ' ', 8);
  char* q = p + 8;
  auto v = static_cast<uint32_t>(value);
  for (; v >= 100; v /= 100) {
    q -= 2;
    std::memcpy(q, kPairs + 2 * (v % 100), 2);
  }
  if (v >= 10) {
    std::memcpy(q - 2, kPairs + 2 * v, 2);
  } else {
    q[-1] = static_cast<char>('0' + v);
  }
  return p + 8;
}

// Writes 16 bytes at p: chars[i] for i below n, blanks from n on (n may lie
// below 0 or above 16). chars must have 16 bytes readable.
inline void PutChunk(char* p, const char* chars, std::ptrdiff_t n) {
  const std::ptrdiff_t count = std::clamp<std::ptrdiff_t>(n, 0, 16);
#if defined(SYSMIG_USE_SSE2)
  // Sixteen bytes of kKeep from 16 - count on: count all-ones bytes first.
  static constexpr unsigned char kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - count));
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
  const __m128i blanks = _mm_set1_epi8(' ');
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                   _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, blanks)));
#else
  std::memset(p, ' ', 16);
  std::memcpy(p, chars, static_cast<std::size_t>(count));
#endif
}

// The description column: the first length characters of line (cut to 44)
// and blanks up to 44 columns. Writes 48 bytes at p; line must have 48
// bytes readable (a LineCutter line). Returns p + 44.
inline char* PutColumn(char* p, const char* line, std::size_t length) {
  const auto n = static_cast<std::ptrdiff_t>(std::min(length, kDescriptionColumns));
  PutChunk(p, line, n);
  PutChunk(p + 16, line + 16, n - 16);
  PutChunk(p + 32, line + 32, n - 32);
  return p + kDescriptionColumns;
}

// The file name field left-aligned in 12 columns, up to its first NUL.
// Writes 16 bytes at p (the field has 96). Returns p + 12.
inline char* PutFileName(char* p, const char (&fileName)[96]) {
#if defined(SYSMIG_USE_SSE2)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fileName));
  const auto nuls =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  const auto n = static_cast<std::ptrdiff_t>(__builtin_ctz(nuls | 1U << 12));
#else
  std::ptrdiff_t n = 0;
  while (n < 12 && fileName[n] != '\0') ++n;
#endif
  PutChunk(p, fileName, n);
  // A control character would reach every caller's terminal: it shows as
  // '_' (the warning is the caller's, FileNameHasControl).
  for (int i = 0; i < 12; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 || c == 0x7F) p[i] = '_';
  }
  return p + 12;
}

char* PutLineEnd(char* p) {
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

char* PutBorder(char* p, char left, char right) {
  *p++ = left;
  std::memset(p, '\xCD', kBorderWidth);
  p += kBorderWidth;
  *p++ = right;
  return PutLineEnd(p);
}

// The number at offset of an uploadDate field, read within the field.
int DateNumber(const char* date, std::size_t offset) {
  constexpr std::size_t kWidth = sizeof(VBBSFileRecord::uploadDate);
  const std::string_view rest(date + offset, kWidth - offset);
  return static_cast<int>(texttools::ReadDecimal(rest, texttools::kInt16Range));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at offset of an uploadDate field as PutTwoDigits writes it;
// one or two digits that stand there are copied as they are.
inline char* PutDateField(char* p, const char* date, std::size_t offset) {
  const char a = date[offset];
  const char b = date[offset + 1];
  if (IsDigit(a)) {
    if (!IsDigit(b)) {
      p[0] = '0';
      p[1] = a;
      return p + 2;
    }
    if (!IsDigit(date[offset + 2])) {
      p[0] = a;
      p[1] = b;
      return p + 2;
    }
  }
  return PutTwoDigits(p, DateNumber(date, offset));
}

// The file line after its name: size, date and first description line (48
// bytes written for it, see PutColumn), then CR LF. Returns the line's end.
char* PutFileLineFields(char* p, const VBBSFileRecord& record, const char* line,
                        std::size_t length) {
  *p++ = ' ';
  p = PutFileSize(p, record.fileSize);
  p = PutBlanks(p, 2);
  p = PutTwoDigits(p, MonthFromDate(record.uploadDate));
  *p++ = '-';
  p = PutDateField(p, record.uploadDate, kVBBSDateDayAt);
  *p++ = '-';
  p = PutDateField(p, record.uploadDate, kVBBSDateYearAt);
  p = PutBlanks(p, 2);
  return PutLineEnd(PutColumn(p, line, length));
}

// Copies a NUL-terminated line (at most 44 characters of it) into a
// LineCutter-sized buffer; returns its length there.
std::size_t LineCopy(const char* line, char (&copy)[LineCutter::kLineSize]) {
  const std::size_t n = strnlen(line, kDescriptionColumns);
  std::memset(copy, ' ', sizeof copy);
  std::memcpy(copy, line, n);
  return n;
}

}  // namespace

std::size_t PutContinuationLine(char* out, const char* line, std::size_t length) {
  // 31 blanks, '|' and a blank.
  static constexpr char kLead[] = "                               | ";
  std::memcpy(out, kLead, sizeof kLead - 1);
  return static_cast<std::size_t>(PutLineEnd(PutColumn(out + sizeof kLead - 1, line, length)) -
                                  out);
}

std::size_t PutFileLine(char* out, const VBBSFileRecord& record, const char* line,
                        std::size_t length) {
  return static_cast<std::size_t>(
      PutFileLineFields(PutFileName(out, record.fileName), record, line, length) - out);
}

int MonthFromDate(const char* date) {
  // The three letters with lower case made upper (c & 0xDF gives a capital
  // letter L only for L and its small letter), packed into one number.
  const auto letter = [date](std::size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(date[kVBBSDateMonthAt + i]) & 0xDF);
  };
  constexpr auto kKey = [](const char(&m)[4]) {
    return static_cast<uint32_t>(m[0]) << 16 | static_cast<uint32_t>(m[1]) << 8 |
           static_cast<uint32_t>(m[2]);
  };
  switch (letter(0) << 16 | letter(1) << 8 | letter(2)) {
    case kKey("JAN"): return 1;
    case kKey("FEB"): return 2;
    case kKey("MAR"): return 3;
    case kKey("APR"): return 4;
    case kKey("MAY"): return 5;
    case kKey("JUN"): return 6;
    case kKey("JUL"): return 7;
    case kKey("AUG"): return 8;
    case kKey("SEP"): return 9;
    case kKey("OCT"): return 10;
    case kKey("NOV"): return 11;
    case kKey("DEC"): return 12;
    default: return 0;
  }
}

int DayFromDate(const char* date) { return DateNumber(date, kVBBSDateDayAt); }

int YearFromDate(const char* date) { return DateNumber(date, kVBBSDateYearAt); }

std::size_t FormatDirHeading(char* out, const char* descriptionField) {
  char description[sizeof(VBBSDbConfig::description) + 1];
  CopyField(descriptionField, sizeof(VBBSDbConfig::description), description);
  std::size_t n = TrimmedLength(description, sizeof description);
  if (n > 32) n = 32;
  char* p = PutLineEnd(out);
  p = PutBorder(p, '\xC9', '\xBB');
  *p++ = '\xBA';
  *p++ = ' ';
  p = PutBlanks(p, 32 - n);
  std::memcpy(p, description, n);
  p = PutBlanks(p + n, 31);
  *p++ = '\xBA';
  p = PutLineEnd(p);
  p = PutBorder(p, '\xC8', '\xBC');
  p = PutLineEnd(p);
  return static_cast<std::size_t>(p - out);
}

std::size_t FormatFileLine(char* out, const VBBSFileRecord& record, const char* firstLine) {
  char line[LineCutter::kLineSize];
  const std::size_t length = LineCopy(firstLine, line);
  // Formatted in full room: the fields write a few bytes past the line end.
  char full[kDirLineMax + 16];
  const std::size_t n = PutFileLine(full, record, line, length);
  std::memcpy(out, full, n);
  return n;
}

std::size_t FormatContinuationLine(char* out, const char* line) {
  char copy[LineCutter::kLineSize];
  const std::size_t length = LineCopy(line, copy);
  char full[kDirLineMax];
  const std::size_t n = PutContinuationLine(full, copy, length);
  std::memcpy(out, full, n);
  return n;
}

bool FileNameHasControl(const VBBSFileRecord& record) {
  for (std::size_t i = 0; i < 12 && record.fileName[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(record.fileName[i]);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool UploadDateIsADate(const VBBSFileRecord& record) {
  // An empty field is no date at all, not a wrong one.
  const std::string_view field(record.uploadDate, sizeof record.uploadDate);
  if (field.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos) return true;
  const int day = DayFromDate(record.uploadDate);
  const int year = YearFromDate(record.uploadDate);
  return MonthFromDate(record.uploadDate) != 0 && day >= 1 && day <= 31 && year >= 0 && year <= 99;
}

}  // namespace areaxfer
