// The database loop and the DIR file writer: every qualifying VBBS file
// database becomes one PCBoard DIR file, with the conference's directory
// list record and download path line written alongside.
#include "areaxfer/dir_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(SYSMIG_USE_SSE2)
#include <emmintrin.h>
#endif

#include "areaxfer/archive_description.h"
#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/conference_update.h"
#include "areaxfer/converter_switches.h"
#include "areaxfer/reflow.h"
#include "areaxfer/run_summary.h"
#include "areaxfer/screen_calls.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "settings/helpers.h"
#include "settings/text_tools.h"

namespace {

constexpr int kExitAborted = 3;
constexpr int kExitWriteFailed = 5;
constexpr int kExitLimit = 9;
constexpr int kEscape = 27;

constexpr std::size_t kNameSize = 9;   // 8 characters and a NUL
constexpr int kSharingViolation = 32;  // DOS error: the file is locked
constexpr std::size_t kBorderWidth = 64;

// Copies a fixed-width field (text up to its NUL) into out (width + 1 bytes).
void CopyField(const char* field, std::size_t width, char* out) {
  texttools::CopyBounded(out, std::string_view(field, width), width + 1);
}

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

// A continuation line carrying the first length characters of line (see
// PutColumn); writes 81 bytes. Returns the number of bytes of the line.
inline std::size_t PutContinuationLine(char* out, const char* line, std::size_t length) {
  // 31 blanks, '|' and a blank.
  static constexpr char kLead[] = "                               | ";
  std::memcpy(out, kLead, sizeof kLead - 1);
  return static_cast<std::size_t>(PutLineEnd(PutColumn(out + sizeof kLead - 1, line, length)) -
                                  out);
}

// Copies a NUL-terminated line (at most 44 characters of it) into a
// LineCutter-sized buffer; returns its length there.
std::size_t LineCopy(const char* line, char (&copy)[LineCutter::kLineSize]) {
  const std::size_t n = strnlen(line, kDescriptionColumns);
  std::memset(copy, ' ', sizeof copy);
  std::memcpy(copy, line, n);
  return n;
}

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

// --- the DIR file ---

// Writes the block (drops it after a failed write). Returns false when this
// or an earlier write failed.
bool DirFlush(DirWriter& dir) {
  if (dir.failed) {
    platform::DiscardBlock(dir);
  } else {
    const std::size_t waiting = dir.used;
    if (platform::FlushBlock(dir) != waiting) dir.failed = true;
  }
  return !dir.failed;
}

// Makes room for n more bytes in the block; returns where they go (the
// caller adds them to dir.used).
char* DirReserve(DirWriter& dir, std::size_t n) {
  if (!platform::BlockFits(dir, n)) DirFlush(dir);
  return dir.data + dir.used;
}

// Writes what is in the block and closes the DIR file. Returns false when
// any write or the close failed.
bool DirClose(DirWriter& dir) {
  DirFlush(dir);
  if (platform::FileClose(dir.handle) != 0) dir.failed = true;
  dir.handle = -1;
  return !dir.failed;
}

// Notes a failure that makes the run end with a nonzero exit code; text is
// shown again after the closing box.
void NoteFailure(ConversionProgress& progress, const char* format, const char* path) {
  progress.failed = true;
  std::snprintf(progress.failureText, sizeof progress.failureText, format, path);
}

// Reports a database skipped for its DIR file: the text (one argument, the
// path, shown safely) now and again after the closing box; exit code 5.
void SkipDatabase(ConversionProgress& progress, const char* format, const char* path) {
  char shown[kDirPathSize];
  ScreenText(path, shown, sizeof shown);
  platform::ConsolePrintf(format, shown);
  NoteFailure(progress, format, shown);
}

// How the conversion of a database's records stopped.
enum class Stop { kDone, kEscape, kInterrupt };

// The end after ESC or an interrupt signal: the closing box and its text.
RunEnd AbortedByUser(Stop stop) {
  const int code = stop == Stop::kInterrupt ? InterruptExitCode(kExitAborted) : kExitAborted;
  return EarlyEnd(code, true, "\n\n*** Conversion aborted by user ***\n\n");
}

// --- one database ---

// Shows the progress of record j of n now and then (at most once a BIOS
// tick, about 18 times a second) and reads a waiting key. Returns kEscape
// when ESC was pressed, kInterrupt when an interrupt signal came, else
// kDone. Without FILE_ID.DIZ extraction the clock is looked at every 16th
// record only: reading it costs more than listing a record, and 16 records
// take well under a millisecond.
Stop ShowProgress(AreaxferRun& run, int32_t j, int32_t n, const char* fileName, int row) {
  if (platform::PendingInterrupt() != 0) return Stop::kInterrupt;
  ConversionProgress& progress = run.progress;
  if (j != 1 && j % 16 != 0 && !SettingIsYes(run.settings.UseDIZ)) return Stop::kDone;
  const uint32_t tick = platform::BiosTicks();
  if (j != 1 && tick == progress.lastTick) return Stop::kDone;
  progress.lastTick = tick;
  if (progress.terminal) {
    int percent = n > 0 ? static_cast<int>(static_cast<double>(j) / n * 100.0) : 100;
    if (percent > 100) percent = 100;
    char name[13];
    CopyField(fileName, 12, name);
    char shown[13];
    ScreenText(name, shown, sizeof shown);
    platform::ConsoleMoveCursor(row, 55);
    CursorOff();
    platform::ConsolePrintf("%3i%c  %12.12s", percent, '%', shown);
  }
  // Every key that came in since the last look is read; other keys are
  // dropped.
  while (platform::KeyWaiting()) {
    const int key = platform::ReadKey();
    if (key == kEscape) return Stop::kEscape;
    if (key == platform::kKeyInterrupted) return Stop::kInterrupt;
  }
  return Stop::kDone;
}

// Writes the file line and the continuation lines of one listed file.
// Returns false, writing nothing, when an interrupt signal came while its
// description was built: an archiver ended early may have given a wrong one.
bool WriteListedFile(AreaxferRun& run, const VBBSFileRecord& record, const char* dbName,
                     const char* filePathField) {
  DescriptionSource source;
  std::size_t textLength = 0;
  const bool lineMode =
      BuildDescription(record, dbName, filePathField, SettingIsYes(run.settings.UseDIZ),
                       run.loadBuffer, run.descriptionText, &source, &textLength);
  if (platform::PendingInterrupt() != 0) return false;
  NoteListedFile(run, source);
  const auto next = lineMode ? NextDizLine : NextReflowLine;
  DirWriter& dir = run.dir;
  LineCutter& cutter = run.lines;
  // With room for the most lines a listed file has, no line can need the
  // block written first: the lines go in without a look each.
  const bool room = platform::BlockFits(dir, (kMaxContinuationLines + 1) * kDirLineMax);
  // The first line's first character is capitalised where the line stands
  // in the DIR line: its last 44 columns before the line end.
  char* out = DirReserve(dir, kDirLineMax);
  const char* first = lineMode ? NextDizLine(cutter, run.descriptionText, LineRequest::kStart)
                               : StartReflowLines(cutter, run.descriptionText, textLength,
                                                  sizeof run.descriptionText);
  const std::size_t n = static_cast<std::size_t>(
      PutFileLineFields(PutFileName(out, record.fileName), record, first, cutter.lineLength) - out);
  char& initial = out[n - 2 - kDescriptionColumns];
  initial = texttools::UpperAscii(initial);
  dir.used += n;
  for (int i = 0; i < kMaxContinuationLines; ++i) {
    if (!lineMode && ReflowEnded(cutter)) break;
    const char* line = next(cutter, run.descriptionText, LineRequest::kContinue);
    if (*line == '\0') break;
    char* at = room ? dir.data + dir.used : DirReserve(dir, kDirLineMax);
    dir.used += PutContinuationLine(at, line, cutter.lineLength);
  }
  ++dir.listed;
  return true;
}

bool IsAllZero(const VBBSFileRecord& record) {
  // A listed record is told at once by its short description or file name:
  // the whole record (268 reserved zero bytes first) is compared only when
  // both begin with a zero byte.
  if (record.description[0] != '\0' || record.fileName[0] != '\0') return false;
  static const VBBSFileRecord kZero{};
  return std::memcmp(&record, &kZero, sizeof record) == 0;
}

// True when a fixed-width field holds only blanks up to its NUL; a field
// that starts with another character is told at once.
bool IsBlankField(const char* field, std::size_t width) {
  return (field[0] == ' ' || field[0] == '\0') && TrimmedLength(field, width) == 0;
}

// What a dry run does for a file to be listed: builds its description as
// the real run would, and counts it. Returns false when an interrupt signal
// came meanwhile.
bool PlanListedFile(AreaxferRun& run, const VBBSFileRecord& record, const char* dbName,
                    const char* filePathField) {
  DescriptionSource source;
  BuildDescription(record, dbName, filePathField, SettingIsYes(run.settings.UseDIZ), run.loadBuffer,
                   run.descriptionText, &source);
  if (platform::PendingInterrupt() != 0) return false;
  NoteListedFile(run, source);
  return true;
}

// Reads every record of the database and lists the files to be listed (in a
// dry run, counts them). Returns how the conversion stopped.
Stop ConvertRecords(AreaxferRun& run, const char* name, const char* filePathField, int row) {
  int32_t n = GetVBBSDbRecordCount(name);
  const VBBSFileRecord* next = GetVBBSDbFirstFileRecord(name);
  for (int32_t j = 1;; ++j) {
    // Used where the reader left it: nothing the loop calls before the next
    // read stores another result or reads records (the long descriptions
    // and the record count have their own buffers).
    const VBBSFileRecord& record = *next;
    // The readers give an all-zero record at the end of the file; one that
    // stands inside the file is an unused slot.
    const bool zero = IsAllZero(record);
    // Within the records counted it is one; past them the file is counted
    // again (an open, a length and a close).
    if (zero && j > n) {
      n = GetVBBSDbRecordCount(name);
      if (j > n) return Stop::kDone;
    }
    const Stop stop = ShowProgress(run, j, n, record.fileName, row);
    if (stop != Stop::kDone) return stop;
    const bool unused = IsBlankField(record.description, sizeof record.description) &&
                        IsBlankField(record.fileName, sizeof record.fileName);
    const auto list = run.options.dryRun ? PlanListedFile : WriteListedFile;
    if (record.status == 0 && !unused && !list(run, record, name, filePathField)) {
      return Stop::kInterrupt;
    }
    if (run.dir.failed) return Stop::kDone;
    // An all-zero record may also be the end of the file, met just before a
    // running board appended more records: then the reader is past its
    // sequence. Reading on at the kept-open file's position takes the record
    // after an unused slot, or the first one appended at the end.
    next = zero ? GetVBBSDbFirstFileRecord(name) : GetVBBSDbNextFileRecord();
  }
}

// Returns the DIR file name a database name gives (up to its first blank),
// in capitals: the form in which the host compares file names.
std::string DirFileName(const char* name) {
  std::string fileName(name, std::strcspn(name, " "));
  for (char& c : fileName) c = texttools::UpperAscii(c);
  return fileName;
}

// What a dry run does for a database the filters let through: the plan's
// lines and its files counted, nothing created or appended. What the real
// run would refuse is noted as its failure, so the plan ends with its exit
// code 5.
RunEnd PlanConversion(AreaxferRun& run, const VBBSDbConfig& config, const char* name,
                      const char* description, const char* dirPath, const char* downloadPath,
                      bool safe, bool repeated) {
  const ConverterSettings& settings = run.settings;
  ConversionProgress& progress = run.progress;
  if (!safe || repeated) {
    NoteSkipped(run, config, repeated ? SkipReason::kRepeated : SkipReason::kNotCreated);
    progress.failed = true;
    return RunEnd{};
  }
  const bool recordFits =
      !SettingIsYes(settings.UpdatePCBDir) || DirListRecordFits(dirPath, settings.sortValue);
  if (!recordFits) progress.failed = true;
  if (!PlanDatabase(run, name, description, dirPath, downloadPath, recordFits)) {
    progress.failed = true;
    return RunEnd{};
  }
  SetVBBSAccessMode(1, kVBBSReadOnly);
  const Stop stop = ConvertRecords(run, name, config.filePath, 0);
  CloseVBBSDb(0);
  if (stop != Stop::kDone) return AbortedByUser(stop);
  PlanDatabaseEnd(run, GetVBBSDbRecordCount(name));
  return RunEnd{};
}

// Converts one database when the filters let it through. Returns an end
// with exit code 0 to go on with the next database.
RunEnd ConvertDatabase(AreaxferRun& run, const VBBSDbConfig& config) {
  const ConverterSettings& settings = run.settings;
  ConversionProgress& progress = run.progress;
  DirWriter& dir = run.dir;
  char name[kNameSize];
  CopyField(config.name, 8, name);

  if (FiltersByName(settings) &&
      !texttools::StartsWithNoCase(settings.DirFilter,
                                   std::string_view(name, TrimmedLength(name, 8)))) {
    NoteSkipped(run, config, SkipReason::kNameFilter);
    return RunEnd{};
  }
  ++run.counts.nameMatches;
  char drive[3];
  char downloadPath[kDownloadPathSize];
  MakeDownloadPath(config.filePath, settings.MainVBBSDir, drive, downloadPath);
  if (settings.DriveFilter[0] != '\0' && settings.DriveFilter[0] != drive[0]) {
    NoteSkipped(run, config, SkipReason::kDriveFilter, 0, drive);
    return RunEnd{};
  }
  ++run.counts.driveMatches;

  char dirPath[kDirPathSize];
  const bool safe =
      IsSafeDatabaseName(name) &&
      MakeFilePathLength(settings.DirListPath, name) < static_cast<int>(kDirPathSize) &&
      MakeFilePath(settings.DirListPath, name, dirPath) == 0;
  if (!safe) {
    // Shown as given; such a name is never used as a file name.
    std::snprintf(dirPath, sizeof dirPath, "%s\\%s", settings.DirListPath, name);
  }
  const std::string fileName = DirFileName(name);
  const std::vector<std::string>& used = progress.dirNames;
  const bool repeated = safe && std::find(used.begin(), used.end(), fileName) != used.end();
  // Taken from here on in the real run and the plan alike, also when the
  // DIR file then cannot be created.
  if (safe && !repeated) progress.dirNames.push_back(fileName);
  char description[sizeof config.description + 1];
  CopyField(config.description, sizeof config.description, description);
  description[TrimmedLength(description, sizeof config.description)] = '\0';

  if (run.options.dryRun) {
    return PlanConversion(run, config, name, description, dirPath, downloadPath, safe, repeated);
  }

  const bool updating = safe && !repeated && SettingIsYes(settings.UpdatePCBDir);
  const bool recordFits = updating && DirListRecordFits(dirPath, settings.sortValue);
  if (updating && !recordFits) {
    NoteFailure(progress, "\n\n*** Error, Directory list record for %s not written ***\n\n",
                dirPath);
  }

  char shownName[kNameSize];
  char shownDescription[sizeof description];
  ScreenText(name, shownName, sizeof shownName);
  ScreenText(description, shownDescription, sizeof shownDescription);
  CursorOff();
  platform::ConsolePrintf("Converting %-8.8s    %-32.32s", shownName, shownDescription);
  CursorOn();

  if (!safe) {
    SkipDatabase(progress, "\n\n*** Error, Unable to create %s ***\n\n", dirPath);
    NoteSkipped(run, config, SkipReason::kNotCreated);
    return RunEnd{};
  }
  if (repeated) {
    SkipDatabase(progress, "\n\n*** Error, %s was already written in this run ***\n\n", dirPath);
    NoteSkipped(run, config, SkipReason::kRepeated);
    return RunEnd{};
  }

  // Held exclusively while written: a second run writing the same folder
  // finds it locked and leaves it alone.
  dir.handle = platform::FileCreate(dirPath, platform::kShareDenyAll);
  if (dir.handle < 0) {
    const bool locked = platform::LastDosError().code == kSharingViolation;
    SkipDatabase(progress,
                 locked ? "\n\n*** Error, %s is being written by another program ***\n\n"
                        : "\n\n*** Error, Unable to create %s ***\n\n",
                 dirPath);
    NoteSkipped(run, config, SkipReason::kNotCreated);
    return RunEnd{};
  }
  dir.failed = false;
  dir.used = 0;
  dir.written = 0;
  dir.listed = 0;
  std::snprintf(dir.path, sizeof dir.path, "%s", dirPath);
  dir.used += FormatDirHeading(DirReserve(dir, 400), config.description);

  // Listed in the conference only now that the DIR file stands.
  if (recordFits && WriteDirListRecord(run.conference, dirPath, downloadPath, config.description,
                                       settings.sortValue) < 0) {
    DirClose(dir);
    return EarlyEnd(kExitWriteFailed);
  }
  if (recordFits) ++run.counts.dirListRecords;
  if (run.conference.downloadPaths && !AppendDownloadPathLine(run.conference, downloadPath)) {
    DirClose(dir);
    return EarlyEnd(kExitWriteFailed);
  }
  if (run.conference.downloadPaths) ++run.counts.downloadPathLines;

  const int row = (GetCursorPos() >> 8) & 0xFF;
  SetVBBSAccessMode(1, kVBBSReadOnly);
  const Stop stop = ConvertRecords(run, name, config.filePath, row);
  CloseVBBSDb(0);
  if (stop != Stop::kDone) {
    DirClose(dir);
    return AbortedByUser(stop);
  }

  if (!DirClose(dir)) {
    platform::ConsolePrintf(kUnableToWriteText, dirPath);
    NoteFailure(progress, kUnableToWriteText, dirPath);
    return RunEnd{};
  }
  ++run.counts.converted;
  platform::ConsoleMoveCursor(row, 55);
  CursorOff();
  platform::ConsolePrintf("%3i%c  %12.12s\n", 100, '%', "           ");
  return RunEnd{};
}

}  // namespace

std::size_t TrimmedLength(const char* text, std::size_t bound) {
  return texttools::TrimTrailingSpaces(texttools::FieldText(text, bound)).size();
}

std::size_t CopyAt(char* destination, std::size_t position, const char* source, std::size_t n) {
  texttools::PutField(destination + position, n, texttools::FieldText(source, n), '\0');
  return position + n;
}

void AddTrailingBackslash(char* path) {
  const std::size_t n = TrimmedLength(path, 30);
  path[n] = '\0';
  if (n == 0 || path[n - 1] != '\\') {
    path[n] = '\\';
    path[n + 1] = '\0';
  }
}

const char* MakeDownloadPath(const char* filePathField, const char* mainVBBSDir, char* drive,
                             char* downloadPath) {
  char field[sizeof(VBBSDbConfig::filePath) + 1];
  CopyField(filePathField, sizeof(VBBSDbConfig::filePath), field);
  const char* rest = field;
  drive[0] = '\0';
  if (field[0] != '\0' && field[1] == ':') {
    rest = field + 2;
    std::memcpy(drive, field, 2);
    drive[2] = '\0';
  } else if (mainVBBSDir[0] != '\0' && mainVBBSDir[1] == ':') {
    std::memcpy(drive, mainVBBSDir, 2);
    drive[2] = '\0';
  }
  // Drive, then directory, name and extension as they stand.
  char joined[2 + sizeof field];
  std::strcpy(joined, drive);
  std::strcat(joined, rest);
  AddTrailingBackslash(joined);
  texttools::CopyBounded(downloadPath, joined, kDownloadPathSize);
  return downloadPath;
}

bool IsSafeDatabaseName(const char* name) {
  // The file name is the name up to its first blank.
  const std::size_t length = std::strcspn(name, " ");
  if (length == 0) return false;
  std::size_t dot = length;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '.') {
      if (dot != length) return false;  // a second dot
      dot = i;
      continue;
    }
    const bool letterOrDigit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c < 0x80 && std::strchr("!#$%&'()-@^_`{}~", c) == nullptr) return false;
  }
  // A name of one to eight characters, and an extension of one to three.
  if (dot == 0 || dot > 8 || (dot < length && (length - dot - 1 == 0 || length - dot - 1 > 3))) {
    return false;
  }
  // DOS opens its devices under these names, whatever the extension.
  static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  for (const char* device : kDevices) {
    if (texttools::EqualNoCase(std::string_view(name, dot), device)) return false;
  }
  return true;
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
  const auto n = static_cast<std::size_t>(
      PutFileLineFields(PutFileName(full, record.fileName), record, line, length) - full);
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

bool BuildDescription(const VBBSFileRecord& record, const char* dbName, const char* filePathField,
                      bool useDiz, char* loadBuffer, char* text, DescriptionSource* source,
                      std::size_t* textLength) {
  DescriptionSource ignored;
  if (source == nullptr) source = &ignored;
  std::size_t ignoredLength;
  if (textLength == nullptr) textLength = &ignoredLength;
  *source = DescriptionSource{};
  constexpr std::size_t kMaxText = kDescriptionBufferSize - 1;
  if (useDiz) {
    char directory[sizeof(VBBSDbConfig::filePath) + 1];
    char fileName[sizeof record.fileName + 1];
    CopyField(filePathField, sizeof(VBBSDbConfig::filePath), directory);
    CopyField(record.fileName, sizeof record.fileName, fileName);
    const int16_t k = ExtractFileDescription(directory, fileName, loadBuffer);
    source->archiveMissing = k == kArchiveNotFound;
    if (k >= 1) {
      source->fromArchive = true;
      const std::size_t n = static_cast<std::size_t>(k) < kMaxText ? k : kMaxText;
      CopyAt(text, 0, loadBuffer, n);
      text[n] = '\0';
      *textLength = std::strlen(text);
      return LongestLineLength(text, *textLength) <= kDescriptionColumns;
    }
  }
  // The whole field is copied; the text ends after its first m characters.
  static_assert(sizeof record.description < kDescriptionBufferSize);
  const std::size_t m = DescriptionLength(record.description);
  std::memcpy(text, record.description, sizeof record.description);
  std::size_t end = m;
  if (record.binLength > 1) {
    // The long description goes after one blank, as far as it fits in the
    // text; it is read where it goes.
    const std::size_t start = m > 0 ? m + 1 : 0;
    std::size_t length = static_cast<std::size_t>(record.binLength) - 1;
    if (length > kMaxText - start) length = kMaxText - start;
    if (length > 0) {
      char* longText = text + start;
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

bool FinishDirFile(DirWriter& dir) {
  if (dir.handle < 0) return true;
  return DirClose(dir);
}

RunEnd ConvertFileDatabases(AreaxferRun& run) {
  const ConverterSettings& settings = run.settings;
  ConversionProgress& progress = run.progress;
  progress = ConversionProgress{};
  progress.terminal = platform::StdoutIsTerminal() && !run.options.dryRun;
  for (;;) {
    SetVBBSAccessMode(0, kVBBSReadOnly);
    VBBSDbConfig config;
    std::memcpy(&config, GetNextVBBSDbConfig(), sizeof config);
    if (config.name[0] == '\0') break;
    const char type = GetDBType(config.group);
    if (type != 'F') {
      NoteSkipped(run, config, SkipReason::kNotFileDatabase, type);
      continue;
    }
    if (settings.skipCdFlag && config.cdRom == 1) {
      NoteSkipped(run, config, SkipReason::kCdRom);
      continue;
    }
    // The limit counts every qualifying database, also those the filters
    // leave out afterwards.
    if (progress.qualifying >= settings.limit) {
      NoteLimitReached(run, config);
      return EarlyEnd(kExitLimit, true);
    }
    ++progress.qualifying;
    if (platform::PendingInterrupt() != 0) return AbortedByUser(Stop::kInterrupt);
    const RunEnd end = ConvertDatabase(run, config);
    if (end.exitCode != 0) return end;
  }
  ReportUnmatchedFilters(run);
  if (progress.failed) return EarlyEnd(kExitWriteFailed, true, progress.failureText);
  return RunEnd{};
}
