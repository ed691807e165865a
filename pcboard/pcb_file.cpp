// Guarded DOS file I/O: raw calls, the retry policy, reports, tick timers
// and the caller log.
#include "pcboard/pcb_file.h"

#include <cstdio>
#include <cstring>

#include "pcboard/buffered_file.h"
#include "pcboard/pcb_config.h"
#include "pcboard/pcb_console.h"
#include "pcboard/pcb_startup.h"
#include "platform/dos_file.h"
#include "platform/system.h"

int16_t DosErrorCode = 0;
uint8_t DosErrorClass = 0;
uint8_t DosErrorAction = 0;
uint8_t DosErrorLocus = 0;
char HandleNames[kHandleCount][kPathSize] = {};
int16_t MaxHandle = 0;
bool ReportingError = false;

namespace {

// DOS error classes, actions and loci the library sets itself.
constexpr uint8_t kClassOutOfResource = 1;
constexpr uint8_t kActionRetry = 1;
constexpr uint8_t kActionRetryAfterDelay = 2;
constexpr uint8_t kActionAskUser = 3;
constexpr uint8_t kActionAbort = 4;
constexpr uint8_t kLocusUnknown = 1;

// Critical errors arrive from the host as DOS errors 19 (write protect) to
// 31 (general failure), that is 19 + the critical-error code.
constexpr int kFirstCriticalError = 19;
constexpr int kLastCriticalError = 31;
constexpr int kTooManyOpenFiles = 4;
constexpr int kFileNotFound = 2;

// Quick retries before the report and the busy-file period.
constexpr int kQuickAttempts = 8;
constexpr int32_t kQuickRetryTicks = 4;  // about 0.22 s
constexpr int32_t kSecondTicks = 18;     // about 1 s
constexpr uint32_t kMidnightWindow = 65536;
constexpr int32_t kTicksPerDay = 1573040;  // 1800B0h

constexpr int kLogRecordSize = 64;
constexpr int kLogTextWidth = 62;
constexpr int kLogIndent = 6;

struct Timer {
  uint32_t start;
  uint32_t end;
};
Timer timers[kTimerCount] = {};

int callerLogHandle = -1;

void SetError(int code, uint8_t errClass, uint8_t action, uint8_t locus) {
  DosErrorCode = static_cast<int16_t>(code);
  DosErrorClass = errClass;
  DosErrorAction = action;
  DosErrorLocus = locus;
}

// Returns the path the handle was opened by, or "" when the library does
// not own it.
const char* HandlePath(int handle) {
  if (handle < 0 || handle >= kHandleCount) return "";
  return HandleNames[handle];
}

// Takes a new handle into the table under path. Returns the handle, or -1
// (closed again, "Too many open files") when it lies beyond the table.
int AdoptHandle(int handle, const char* path) {
  if (handle >= kHandleCount) {
    platform::FileClose(handle);
    SetError(kTooManyOpenFiles, kClassOutOfResource, kActionAbort, kLocusUnknown);
    return -1;
  }
  DosErrorCode = 0;
  MaxHandle = static_cast<int16_t>(handle);
  CopyBounded(HandleNames[handle], path, kPathSize);
  return handle;
}

// The error state, kept across a report.
struct SavedError {
  int16_t code;
  uint8_t errClass, action, locus;
};

SavedError SaveError() { return {DosErrorCode, DosErrorClass, DosErrorAction, DosErrorLocus}; }

void RestoreError(const SavedError& saved) {
  SetError(saved.code, saved.errClass, saved.action, saved.locus);
}

// Runs a guarded read or write: the raw call until it transfers count bytes
// (or a read ends short at end of file) or the retry policy gives up.
// Returns the count transferred, or -1.
template <typename RawCall>
long GuardedTransfer(int handle, unsigned count, const char* operation, RawCall raw) {
  const char* path = HandlePath(handle);
  int attempt = 0;
  for (;;) {
    long done = raw();
    if (done == static_cast<long>(count)) return done;
    if (done >= 0 && DosErrorCode == kErrorShortRead) return done;
    if (path[0] == '\0') DosErrorAction = kActionNoRetry;
    attempt = RetryFileOperation(attempt, path, operation);
    if (attempt < 0) return -1;
  }
}

// Runs a guarded open or create until it gives a handle or the retry policy
// gives up. Returns the handle or -1.
template <typename RawCall>
int GuardedHandle(const char* path, RawCall raw) {
  int attempt = 0;
  for (;;) {
    int handle = raw();
    if (handle >= 0) return handle;
    attempt = RetryFileOperation(attempt, path, "Opening");
    if (attempt < 0) return -1;
  }
}

// Opens the caller log named in the configuration (with the node number on
// a network node), creating it when it does not exist, positioned after its
// last whole record. Returns the handle, or -1 when no log is configured.
int OpenCallerLog() {
  const PcbConfig& config = CurrentPcbConfig;
  if (config.CallerLogFile[0] == '\0') return -1;
  char name[kPathSize + 8];
  if (config.NetworkNode) {
    snprintf(name, sizeof(name), "%.*s%d", kPathSize - 1, config.CallerLogFile, config.NodeNumber);
  } else {
    snprintf(name, sizeof(name), "%.*s", kPathSize - 1, config.CallerLogFile);
  }
  int handle = DosOpen(name, kModeReadWriteDenyNone);
  // Create only a log that does not exist: truncating one that merely could
  // not be opened would throw its records away.
  if (handle < 0 && FileAttribute(name) == 0xFF) handle = DosCreate(name, kModeReadWriteDenyNone, 0);
  if (handle < 0) {
    char message[sizeof(name) + 32];
    snprintf(message, sizeof(message), "Can't create caller log: [%s]", name);
    FatalExit(message);
  }
  int32_t size = DosSeek(handle, 0, 2);
  if (size < 0) size = 0;
  DosSeek(handle, size / kLogRecordSize * kLogRecordSize, 0);
  return handle;
}

// Records a failed transfer, or a short one under shortCode. Returns done.
long CheckTransfer(long done, unsigned count, int shortCode) {
  if (done < 0) {
    RecordDosError();
    return -1;
  }
  if (done < static_cast<long>(count)) SetError(shortCode, 0, kActionAskUser, 0);
  return done;
}

}  // namespace

// ---------------------------------------------------------------- raw level

void RecordDosError() {
  const platform::DosError& error = platform::LastDosError();
  if (error.code >= kFirstCriticalError && error.code <= kLastCriticalError) {
    // A failing medium: the critical-error handler has the code, DOS fails
    // the call with "Fail on INT 24h".
    bool retryAllowed = error.action == kActionRetry || error.action == kActionRetryAfterDelay;
    CriticalErrorHandler(static_cast<uint8_t>(error.code - kFirstCriticalError), retryAllowed);
    SetError(kErrorFailOnInt24, static_cast<uint8_t>(error.errClass), CriticalErrorAction,
             static_cast<uint8_t>(error.locus));
    return;
  }
  SetError(error.code, static_cast<uint8_t>(error.errClass), static_cast<uint8_t>(error.action),
           static_cast<uint8_t>(error.locus));
}

int DosOpen(const char* path, int mode) {
  int handle = platform::FileOpen(path, mode | platform::kNoInherit);
  if (handle < 0) {
    RecordDosError();
    return -1;
  }
  return AdoptHandle(handle, path);
}

int DosCreate(const char* path, int mode, int attributes) {
  (void)attributes;  // the host keeps no DOS attributes; 0 (normal) is all this system creates
  int handle = platform::FileCreate(path, mode & 0x70);
  if (handle < 0) {
    RecordDosError();
    return -1;
  }
  platform::FileClose(handle);
  return DosOpen(path, mode);
}

int DosDup(int handle) {
  int copy = platform::FileDup(handle);
  if (copy < 0) {
    RecordDosError();
    return -1;
  }
  char path[kPathSize];
  CopyBounded(path, HandlePath(handle), kPathSize);
  return AdoptHandle(copy, path);
}

int DosClose(int handle) {
  if (handle < 0 || handle >= kHandleCount || HandleNames[handle][0] == '\0') return 0;
  HandleNames[handle][0] = '\0';
  if (platform::FileClose(handle) != 0) {
    RecordDosError();
    return -1;
  }
  return 0;
}

long DosRead(int handle, void* buffer, unsigned count) {
  DosErrorCode = 0;
  return CheckTransfer(platform::FileRead(handle, buffer, count), count, kErrorShortRead);
}

long DosWrite(int handle, const void* buffer, unsigned count) {
  DosErrorCode = 0;
  return CheckTransfer(platform::FileWrite(handle, buffer, count), count, kErrorShortWrite);
}

int32_t DosSeek(int handle, int32_t offset, int whence) {
  int64_t position = platform::FileSeek(handle, offset, whence);
  if (position < 0 || position > INT32_MAX) return -1;
  return static_cast<int32_t>(position);
}

int DosCommit(int handle) {
  if (platform::FileCommit(handle) != 0) {
    RecordDosError();
    return -1;
  }
  return 0;
}

// ------------------------------------------------------------ guarded level

int GuardedOpen(const char* path, int mode) {
  return GuardedHandle(path, [&] { return DosOpen(path, mode); });
}

int GuardedCreate(const char* path, int mode, int attributes) {
  return GuardedHandle(path, [&] { return DosCreate(path, mode, attributes); });
}

long GuardedRead(int handle, void* buffer, unsigned count) {
  return GuardedTransfer(handle, count, "Reading", [&] { return DosRead(handle, buffer, count); });
}

int GuardedWrite(int handle, const void* buffer, unsigned count) {
  long done =
      GuardedTransfer(handle, count, "Writing", [&] { return DosWrite(handle, buffer, count); });
  return done < 0 ? -1 : 0;
}

int RetryFileOperation(int attempt, const char* path, const char* operation) {
  if (DosErrorCode == kErrorFailOnInt24) {
    DosErrorCode = static_cast<int16_t>(CriticalErrorCode + kFirstCriticalError);
    DosErrorAction = CriticalErrorAction;
  }
  if (DosErrorAction > kActionRetryAfterDelay) {
    ReportFileError(path, operation, false);
    return -1;
  }
  WaitTicks(kQuickRetryTicks);
  int next = attempt + 1;
  if (next < kQuickAttempts) return next;
  if (next == kQuickAttempts) {
    if (DoorModeActive()) {
      SavedError saved = SaveError();
      DoorShowPrompt(356);
      RestoreError(saved);
    }
    SetTimer(kTimerBusyFile, CurrentPcbConfig.BusyFileSeconds * 182 / 10);
    ReportFileError(path, operation, true);
    return next;
  }
  WaitTicks(kSecondTicks);
  if (TimeLeft(kTimerBusyFile) > 0) return next;
  if (DoorModeActive()) DoorEndLine();
  return -1;
}

void ReportFileError(const char* path, const char* operation, bool pause) {
  if (pause) {
    if (DoorModeActive()) DoorShowText(".");
    SetTimer(kTimerShortWait, kSecondTicks);
    while (TimeLeft(kTimerShortWait) > 0) {
      ReleaseTimeSlice();
      if (DoorInputAborted()) {
        SetTimer(kTimerBusyFile, 0);
        break;
      }
    }
    if (DoorModeActive()) DoorEndLine();
  }
  if (ReportingError) return;
  ReportingError = true;
  SavedError saved = SaveError();
  char text[kPathSize + 160];
  if (saved.code == kFileNotFound) {
    snprintf(text, sizeof(text), "(%s) is missing!", path);
    if (DoorModeActive()) DoorShowText(text);
    WriteCallerLog(text, true);
  } else {
    snprintf(text, sizeof(text), "(%d:%d:%d:%d) Error %s File %s (%s)", saved.code, saved.errClass,
             saved.locus, saved.action, operation, path, DosErrorTextOf(saved.code));
    if (DoorModeActive()) {
      if (saved.code == kErrorShortWrite) {
        DoorShowPrompt(37);
      } else {
        DoorShowText(text);
      }
    }
    WriteCallerLog(text, true);
    if (saved.code == kTooManyOpenFiles) {
      snprintf(text, sizeof(text), "MaxHandle = %d", MaxHandle);
      WriteCallerLog(text, true);
      DoorExit();
    }
  }
  RestoreError(saved);
  ReportingError = false;
}

const char* DosErrorTextOf(int code) {
  static const char* const kTexts[] = {
      "Error 0",
      "Invalid function number",
      "File not found",
      "Path not found",
      "Too many open files",
      "Access denied",
      "Bad file number",
      "Memory arena trashed",
      "Not enough memory",
      "Invalid memory block address",
      "Invalid environment",
      "Invalid format",
      "Invalid access code",
      "Invalid data",
      "",
      "Invalid drive",
      "Attempted to remove current directory",
      "Not same device",
      "No more files",
      "Write protect fault",
      "Unknown unit",
      "Drive not ready",
      "Unknown command",
      "CRC error",
      "Bad request",
      "Seek error",
      "Unknown media type",
      "Sector not found",
      "Printer out of paper",
      "Write fault",
      "Read fault",
      "General failure",
      "Sharing violation",
      "Lock violation",
      "Invalid disk change",
      "FCB unavailable",
      "Sharing buffer overflow",
      "unknown error",
      "Unable to complete file operation",
      "Possible disk full condition",
      "Possible read past eof",
      "Insufficient memory for file operation",
  };
  constexpr int kTableEnd = static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]));
  static_assert(kTableEnd == 42, "texts for codes 0-41");
  if (code < 0 || code > 88) return "unknown error";
  if (code < kTableEnd) return kTexts[code];
  if ((code >= 50 && code <= 72) || code >= 84) return "Network Error";
  switch (code) {
    case 80:
      return "File Exists";
    case 82:
      return "Cannot make directory entry";
    case 83:
      return "Fail on INT 24h";
    default:
      return "";  // 42-49, 73-79, 81
  }
}

const char* DosErrorText() { return DosErrorTextOf(DosErrorCode); }

// ------------------------------------------------------------------- timers

void SetTimer(int n, int32_t ticks) {
  if (n < 0 || n >= kTimerCount) return;
  timers[n].start = platform::BiosTicks();
  timers[n].end = timers[n].start + static_cast<uint32_t>(ticks);
}

int32_t TicksLeft(uint32_t start, uint32_t end, uint32_t now) {
  int32_t left = static_cast<int32_t>(end - now);
  if (now < start && start - now > kMidnightWindow) left -= kTicksPerDay;
  return left;
}

int32_t TimeLeft(int n) {
  if (n < 0 || n >= kTimerCount) return 0;
  return TicksLeft(timers[n].start, timers[n].end, platform::BiosTicks());
}

void WaitTicks(int32_t ticks) {
  SetTimer(kTimerShortWait, ticks);
  while (TimeLeft(kTimerShortWait) > 0) {
    DoorCommIdle();
    ReleaseTimeSlice();
  }
}

// --------------------------------------------------------------- caller log

void WriteCallerLog(const char* text, bool indent) {
  bool wasOpen = callerLogHandle >= 0;
  if (!wasOpen) {
    callerLogHandle = OpenCallerLog();
    if (callerLogHandle < 0) return;
  }
  char record[kLogRecordSize];
  memset(record, ' ', kLogTextWidth);
  int start = indent ? kLogIndent : 0;
  std::size_t length = strlen(text);
  std::size_t room = static_cast<std::size_t>(kLogTextWidth - start);
  memcpy(record + start, text, length < room ? length : room);
  record[kLogTextWidth] = '\r';
  record[kLogTextWidth + 1] = '\n';

  if (CurrentPcbConfig.CallerLogFlush) {
    // Through a duplicate, whose close brings the directory entry up to date.
    int copy = DosDup(callerLogHandle);
    if (copy >= 0) {
      GuardedWrite(copy, record, kLogRecordSize);
      DosClose(copy);
    }
  } else {
    GuardedWrite(callerLogHandle, record, kLogRecordSize);
  }
  if (!wasOpen) CloseCallerLog();
}

void CloseCallerLog() {
  if (callerLogHandle < 0) return;
  DosClose(callerLogHandle);
  callerLogHandle = -1;
}

// ------------------------------------------------------------- door seams

bool DoorModeActive() { return false; }

void DoorShowText(const char* text) { (void)text; }

void DoorShowPrompt(int number) { (void)number; }

void DoorEndLine() {}

bool DoorInputAborted() { return false; }

void DoorCommIdle() {}

void DoorExit() {
  CloseCallerLog();
  FreeFileBuffers();
  SetBreakState(0);
  platform::ExitProgram(99);
}
