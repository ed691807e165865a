// The database loop and the DIR file writer: every qualifying VBBS file
// database becomes one PCBoard DIR file, with the conference's directory
// list record and download path line written alongside.
#include "areaxfer/dir_file.h"

#include <cstdio>
#include <cstring>

#include "areaxfer/archive_description.h"
#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/conference_update.h"
#include "areaxfer/converter_switches.h"
#include "areaxfer/reflow.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "settings/helpers.h"

namespace {

constexpr int kExitAborted = 3;
constexpr int kExitWriteFailed = 5;
constexpr int kExitLimit = 9;
constexpr int kEscape = 27;

constexpr std::size_t kNameSize = 9;             // 8 characters and a NUL
constexpr std::size_t kDirPathSize = 80;         // DirListPath (63), '\', name (8)
constexpr std::size_t kBorderWidth = 64;
constexpr std::size_t kDirBufferSize = 64 * 1024;

// The open DIR file and its output buffer, reused for every database.
struct DirFile {
  int handle = -1;
  bool failed = false;
  std::size_t used = 0;
  char buffer[kDirBufferSize];
};

// What lives for the whole conversion.
struct Conversion {
  ConverterSettings* settings = nullptr;
  char* loadBuffer = nullptr;
  int16_t qualifying = 0;
  bool terminal = false;
  uint32_t lastTick = 0;
  bool failed = false;
  char failureText[160] = {};
};

DirFile dirFile;
Conversion run;
char descriptionText[kDescriptionBufferSize];

// True when a and b agree, without regard to case, over n characters (or up
// to a NUL both have at the same place).
bool SameNoCase(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

// Copies a fixed-width field (text up to its NUL) into out (width + 1 bytes).
void FieldText(const char* field, std::size_t width, char* out) {
  const std::size_t n = strnlen(field, width);
  std::memcpy(out, field, n);
  out[n] = '\0';
}

char* PutBlanks(char* p, std::size_t n) {
  std::memset(p, ' ', n);
  return p + n;
}

// Blanks as wide as the widest field a DIR line pads.
constexpr char kBlankField[] = "                                            ";
static_assert(sizeof kBlankField - 1 == kDescriptionColumns);

// Left-aligned in kWidth columns, cut to kWidth, text up to its NUL.
template <std::size_t kWidth>
char* PutLeft(char* p, const char* text) {
  static_assert(kWidth <= sizeof kBlankField - 1);
  std::memcpy(p, kBlankField, kWidth);
  std::memcpy(p, text, strnlen(text, kWidth));
  return p + kWidth;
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
  if (width == 2 && minDigits == 2 && value >= 0 && value <= 99) {
    // Two digits exactly: the dates' fields.
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
    return p + 2;
  }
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
  std::size_t i = offset;
  while (i < kWidth && (date[i] == ' ' || date[i] == '\t')) ++i;
  bool negative = false;
  if (i < kWidth && (date[i] == '+' || date[i] == '-')) negative = date[i++] == '-';
  long value = 0;
  for (; i < kWidth && date[i] >= '0' && date[i] <= '9'; ++i) {
    value = value * 10 + (date[i] - '0');
    if (value > 32768) value = 32768;
  }
  if (negative) value = -value;
  if (value > 32767) value = 32767;
  return static_cast<int>(value);
}

// --- the DIR file ---

// Makes room for n more bytes in the buffer; returns where they go.
char* DirReserve(std::size_t n) {
  if (dirFile.used + n > sizeof dirFile.buffer) {
    if (!dirFile.failed && dirFile.used > 0) {
      const long written = platform::FileWrite(dirFile.handle, dirFile.buffer, dirFile.used);
      if (written != static_cast<long>(dirFile.used)) dirFile.failed = true;
    }
    dirFile.used = 0;
  }
  return dirFile.buffer + dirFile.used;
}

// Writes what is buffered and closes the DIR file. Returns false when any
// write or the close failed.
bool DirClose() {
  DirReserve(sizeof dirFile.buffer);
  if (platform::FileClose(dirFile.handle) != 0) dirFile.failed = true;
  dirFile.handle = -1;
  return !dirFile.failed;
}

// Notes a failure that makes the run end with a nonzero exit code; text is
// shown again after the closing box.
void NoteFailure(const char* format, const char* path) {
  run.failed = true;
  std::snprintf(run.failureText, sizeof run.failureText, format, path);
}

// Ends the run early after the closing box (ESC, the limit, failures).
[[noreturn]] void EndRun(int exitCode, const char* message) {
  RemoveScratchDirectory();
  ShowClosingBox();
  if (message != nullptr) platform::ConsoleWrite(message);
  CursorOn();
  platform::ExitProgram(exitCode);
}

// --- one database ---

// Shows the progress of record j of n now and then (at most once a BIOS
// tick, about 18 times a second) and reads a waiting key; ESC ends the run.
// Without FILE_ID.DIZ extraction the clock is looked at every 16th record
// only: reading it costs more than listing a record, and 16 records take
// well under a millisecond.
void ShowProgress(int32_t j, int32_t n, const char* fileName, int row) {
  if (j != 1 && j % 16 != 0 && !SettingIsYes(run.settings->UseDIZ)) return;
  const uint32_t tick = platform::BiosTicks();
  if (j != 1 && tick == run.lastTick) return;
  run.lastTick = tick;
  if (run.terminal) {
    int percent = n > 0 ? static_cast<int>(static_cast<double>(j) / n * 100.0) : 100;
    if (percent > 100) percent = 100;
    char name[13];
    FieldText(fileName, 12, name);
    char shown[13];
    ScreenText(name, shown, sizeof shown);
    platform::ConsoleMoveCursor(row, 55);
    CursorOff();
    platform::ConsolePrintf("%3i%c  %12.12s", percent, '%', shown);
  }
  // Every key that came in since the last look is read; other keys are
  // dropped.
  while (platform::KeyWaiting()) {
    if (platform::ReadKey() != kEscape) continue;
    DirClose();
    EndRun(kExitAborted, "\n\n*** Conversion aborted by user ***\n\n");
  }
}

// Writes the file line and the continuation lines of one listed file.
void WriteListedFile(const VBBSFileRecord& record, const char* dbName, const char* filePathField) {
  const bool lineMode = BuildDescription(record, dbName, filePathField,
                                         SettingIsYes(run.settings->UseDIZ), run.loadBuffer,
                                         descriptionText);
  const auto next = lineMode ? NextDizLine : NextReflowLine;
  char first[kTokenSize];
  std::strncpy(first, next(descriptionText, LineRequest::kStart), sizeof first - 1);
  first[sizeof first - 1] = '\0';
  first[0] = UpperAscii(first[0]);
  dirFile.used += FormatFileLine(DirReserve(kDirLineMax), record, first);
  for (int i = 0; i < kMaxContinuationLines; ++i) {
    const char* line = next(descriptionText, LineRequest::kContinue);
    if (*line == '\0') break;
    dirFile.used += FormatContinuationLine(DirReserve(kDirLineMax), line);
  }
}

bool IsAllZero(const VBBSFileRecord& record) {
  // Records begin with 268 reserved zero bytes: a byte loop would walk them
  // for every record.
  static const VBBSFileRecord kZero{};
  return std::memcmp(&record, &kZero, sizeof record) == 0;
}

// Reads every record of the database and lists the files to be listed.
void ConvertRecords(const char* name, const char* filePathField, int row) {
  int32_t n = GetVBBSDbRecordCount(name);
  const VBBSFileRecord* next = GetVBBSDbFirstFileRecord(name);
  for (int32_t j = 1;; ++j) {
    VBBSFileRecord record;
    std::memcpy(&record, next, sizeof record);
    // The readers give an all-zero record at the end of the file; one that
    // stands inside the file is an unused slot.
    const bool zero = IsAllZero(record);
    // Within the records counted it is one; past them the file is counted
    // again (an open, a length and a close).
    if (zero && j > n) {
      n = GetVBBSDbRecordCount(name);
      if (j > n) return;
    }
    ShowProgress(j, n, record.fileName, row);
    const bool unused = TrimmedLength(record.description, sizeof record.description) == 0 &&
                        TrimmedLength(record.fileName, sizeof record.fileName) == 0;
    if (record.status == 0 && !unused) WriteListedFile(record, name, filePathField);
    if (dirFile.failed) return;
    // An all-zero record may also be the end of the file, met just before a
    // running board appended more records: then the reader is past its
    // sequence. Reading on at the kept-open file's position takes the record
    // after an unused slot, or the first one appended at the end.
    next = zero ? GetVBBSDbFirstFileRecord(name) : GetVBBSDbNextFileRecord();
  }
}

void ConvertDatabase(const VBBSDbConfig& config) {
  const ConverterSettings& settings = *run.settings;
  char name[kNameSize];
  FieldText(config.name, 8, name);

  if (settings.DirFilter[0] != '\0' && !SameNoCase(settings.DirFilter, "ALL", 3) &&
      !SameNoCase(settings.DirFilter, name, TrimmedLength(name, 8))) {
    return;
  }
  char drive[3];
  char downloadPath[kDownloadPathSize];
  MakeDownloadPath(config.filePath, settings.MainVBBSDir, drive, downloadPath);
  if (settings.DriveFilter[0] != '\0' && settings.DriveFilter[0] != drive[0]) return;

  char dirPath[kDirPathSize];
  const bool safe = IsSafeDatabaseName(name) &&
                    MakeFilePathLength(settings.DirListPath, name) < static_cast<int>(kDirPathSize) &&
                    MakeFilePath(settings.DirListPath, name, dirPath) == 0;
  if (!safe) {
    // Shown as given; such a name is never used as a file name.
    std::snprintf(dirPath, sizeof dirPath, "%s\\%s", settings.DirListPath, name);
  }
  char description[sizeof config.description + 1];
  FieldText(config.description, sizeof config.description, description);
  description[TrimmedLength(description, sizeof config.description)] = '\0';

  if (safe && SettingIsYes(settings.UpdatePCBDir) &&
      WriteDirListRecord(dirPath, downloadPath, config.description, settings.sortValue) != 0) {
    NoteFailure("\n\n*** Error, Directory list record for %s not written ***\n\n", dirPath);
  }

  char shownName[kNameSize];
  char shownDescription[sizeof description];
  ScreenText(name, shownName, sizeof shownName);
  ScreenText(description, shownDescription, sizeof shownDescription);
  CursorOff();
  platform::ConsolePrintf("Converting %-8.8s    %-32.32s", shownName, shownDescription);
  CursorOn();

  dirFile.handle = safe ? platform::FileCreate(dirPath) : -1;
  if (dirFile.handle < 0) {
    char shownPath[kDirPathSize];
    ScreenText(dirPath, shownPath, sizeof shownPath);
    platform::ConsolePrintf("\n\n*** Error, Unable to create %s ***\n\n", shownPath);
    return;
  }
  dirFile.failed = false;
  dirFile.used = 0;

  if (DownloadPathListEnabled()) AppendDownloadPathLine(downloadPath);

  const int row = (GetCursorPos() >> 8) & 0xFF;
  dirFile.used += FormatDirHeading(DirReserve(400), config.description);

  SetVBBSAccessMode(1, kVBBSReadOnly);
  ConvertRecords(name, config.filePath, row);
  CloseVBBSDb(0);

  if (!DirClose()) {
    platform::ConsolePrintf("\n\n*** Error, Unable to write %s ***\n\n", dirPath);
    NoteFailure("\n\n*** Error, Unable to write %s ***\n\n", dirPath);
    return;
  }
  platform::ConsoleMoveCursor(row, 55);
  CursorOff();
  platform::ConsolePrintf("%3i%c  %12.12s\n", 100, '%', "           ");
}

}  // namespace

std::size_t TrimmedLength(const char* text, std::size_t bound) {
  std::size_t end = strnlen(text, bound);
  while (end > 0 && text[end - 1] == ' ') --end;
  return end;
}

std::size_t CopyAt(char* destination, std::size_t position, const char* source, std::size_t n) {
  const std::size_t i = strnlen(source, n);
  std::memmove(destination + position, source, i);
  if (i < n) std::memset(destination + position + i, 0, n - i);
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
  FieldText(filePathField, sizeof(VBBSDbConfig::filePath), field);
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
  std::memcpy(downloadPath, joined, kDownloadPathSize);
  downloadPath[kDownloadPathSize - 1] = '\0';
  return downloadPath;
}

bool IsSafeDatabaseName(const char* name) {
  if (name[0] == '\0' || name[0] == ' ') return false;
  for (std::size_t i = 0; name[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
    if (c == '.' && name[i + 1] == '.') return false;
  }
  return true;
}

int MonthFromDate(const char* date) {
  static const char kMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  const char* month = date + kVBBSDateMonthAt;
  const char upper[3] = {UpperAscii(month[0]), UpperAscii(month[1]), UpperAscii(month[2])};
  for (int i = 0; i < 12; ++i) {
    if (std::memcmp(upper, kMonths + 3 * i, 3) == 0) return i + 1;
  }
  return 0;
}

int DayFromDate(const char* date) { return DateNumber(date, kVBBSDateDayAt); }

int YearFromDate(const char* date) { return DateNumber(date, kVBBSDateYearAt); }

std::size_t FormatDirHeading(char* out, const char* descriptionField) {
  char description[sizeof(VBBSDbConfig::description) + 1];
  FieldText(descriptionField, sizeof(VBBSDbConfig::description), description);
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
  char* p = PutLeft<12>(out, record.fileName);
  *p++ = ' ';
  p = PutNumber(p, record.fileSize, 8, 1);
  p = PutBlanks(p, 2);
  p = PutNumber(p, MonthFromDate(record.uploadDate), 2, 2);
  *p++ = '-';
  p = PutNumber(p, DayFromDate(record.uploadDate), 2, 2);
  *p++ = '-';
  p = PutNumber(p, YearFromDate(record.uploadDate), 2, 2);
  p = PutBlanks(p, 2);
  p = PutLeft<kDescriptionColumns>(p, firstLine);
  return static_cast<std::size_t>(PutLineEnd(p) - out);
}

std::size_t FormatContinuationLine(char* out, const char* line) {
  // 31 blanks, '|' and a blank.
  static constexpr char kLead[] = "                               | ";
  std::memcpy(out, kLead, sizeof kLead - 1);
  char* p = PutLeft<kDescriptionColumns>(out + sizeof kLead - 1, line);
  return static_cast<std::size_t>(PutLineEnd(p) - out);
}

bool BuildDescription(const VBBSFileRecord& record, const char* dbName, const char* filePathField,
                      bool useDiz, char* loadBuffer, char* text) {
  constexpr std::size_t kMaxText = kDescriptionBufferSize - 1;
  if (useDiz) {
    char directory[sizeof(VBBSDbConfig::filePath) + 1];
    char fileName[sizeof record.fileName + 1];
    FieldText(filePathField, sizeof(VBBSDbConfig::filePath), directory);
    FieldText(record.fileName, sizeof record.fileName, fileName);
    const int16_t k = ExtractFileDescription(directory, fileName, loadBuffer);
    if (k >= 1) {
      const std::size_t n = static_cast<std::size_t>(k) < kMaxText ? k : kMaxText;
      CopyAt(text, 0, loadBuffer, n);
      text[n] = '\0';
      return LongestLineLength(text, std::strlen(text)) <= kDescriptionColumns;
    }
  }
  const std::size_t m = TrimmedLength(record.description, sizeof record.description);
  CopyAt(text, 0, record.description, m);
  std::size_t end = m;
  if (record.binLength > 1) {
    // The long description goes after one blank, as far as it fits in the
    // text and in loadBuffer.
    const std::size_t start = m > 0 ? m + 1 : 0;
    std::size_t length = static_cast<std::size_t>(record.binLength) - 1;
    if (length > kMaxText - start) length = kMaxText - start;
    if (length > 0) {
      GetVBBSDbBinRecord(dbName, loadBuffer, static_cast<uint16_t>(length + 1), record.binOffset);
      const void* nul = std::memchr(loadBuffer, '\0', length);
      const std::size_t got =
          nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - loadBuffer)
                         : length;
      if (got > 0) {
        if (m > 0) text[m] = ' ';
        std::memcpy(text + start, loadBuffer, got);
        end = start + got;
      }
    }
  }
  text[end] = '\0';
  return false;
}

void ConvertFileDatabases(ConverterSettings& settings, char* loadBuffer) {
  run.settings = &settings;
  run.loadBuffer = loadBuffer;
  run.qualifying = 0;
  run.failed = false;
  run.terminal = platform::StdoutIsTerminal();
  for (;;) {
    SetVBBSAccessMode(0, kVBBSReadOnly);
    VBBSDbConfig config;
    std::memcpy(&config, GetNextVBBSDbConfig(), sizeof config);
    if (config.name[0] == '\0') break;
    if (GetDBType(config.group) != 'F') continue;
    if (settings.skipCdFlag && config.cdRom == 1) continue;
    // The limit counts every qualifying database, also those the filters
    // leave out afterwards.
    if (run.qualifying >= settings.limit) EndRun(kExitLimit, nullptr);
    ++run.qualifying;
    ConvertDatabase(config);
  }
  if (run.failed) EndRun(kExitWriteFailed, run.failureText);
}
