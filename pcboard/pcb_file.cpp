// Guarded DOS file I/O: raw calls, the retry policy, reports, tick timers
// and the caller log.
#include "pcboard/pcb_file.h"

#include <cstdio>
#include <cstring>

#include "pcboard/pcb_console.h"
#include "pcboard/pcb_state.h"
#include "pcboard/pcb_text.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "settings/text_tools.h"

namespace {

// Critical errors arrive from the host as DOS errors 19 (write protect) to
// 31 (general failure), that is 19 + the critical-error code.
constexpr int kFirstCriticalError = 19;
constexpr int kLastCriticalError = 31;
constexpr int kTooManyOpenFiles = 4;
constexpr int kFileNotFound = 2;

constexpr int32_t kSecondTicks = 18;  // the report's pause, about 1 s
// How far the clock must stand behind a timer's start before TicksLeft takes it for the count
// beginning again at midnight; 65536 ticks are about an hour.
constexpr uint32_t kMidnightWindow = 65536;
constexpr int32_t kTicksPerDay = 1573040;  // 1800B0h

constexpr int kLogRecordSize = 64;
// 62 columns of text and CR LF make the 64 bytes of a record. OpenCallerLog finds record
// boundaries by dividing by that size, so both constants must change together.
constexpr int kLogTextWidth = 62;
constexpr int kLogIndent = 6;

constexpr uint8_t kAttributeDirectory = 0x10;
constexpr uint8_t kAttributeArchive = 0x20;

void SetError(int code, uint8_t errClass, uint8_t action, uint8_t locus) {
  PcbLibraryState& state = PcbState();
  state.dosErrorCode = static_cast<int16_t>(code);
  state.dosErrorClass = errClass;
  state.dosErrorAction = action;
  state.dosErrorLocus = locus;
}

// Returns the path the handle was opened by, or "" when the library does
// not own it.
const char* HandlePath(int handle) {
  if (handle < 0 || handle >= kHandleCount) return "";
  return PcbState().handleNames[handle];
}

// Takes a new handle into the table under path. Returns the handle, or -1
// (closed again, "Too many open files") when it lies beyond the table.
int AdoptHandle(int handle, const char* path) {
  if (handle >= kHandleCount) {
    // Closed on the raw level, since a handle without a table entry is one DosClose would ignore.
    // The abort action makes RetryFileOperation report at once, and for this code ReportFileError
    // ends the program through DoorExit.
    platform::FileClose(handle);
    SetError(kTooManyOpenFiles, platform::kDosClassOutOfResource, platform::kDosActionAbort,
             platform::kDosLocusUnknown);
    return -1;
  }
  PcbLibraryState& state = PcbState();
  state.dosErrorCode = 0;
  state.maxHandle = static_cast<int16_t>(handle);
  CopyBounded(state.handleNames[handle], path, kPathSize);
  return handle;
}

// The error state, kept across a report.
struct SavedError {
  int16_t code;
  uint8_t errClass, action, locus;
};

// Needed around the logging of an error: each successful open sets dosErrorCode to 0, so writing
// the report would otherwise wipe out the error it describes.
SavedError SaveError() {
  const PcbLibraryState& state = PcbState();
  return {state.dosErrorCode, state.dosErrorClass, state.dosErrorAction, state.dosErrorLocus};
}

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
    // Each round repeats the whole request. A full transfer ends the loop, and so does a short
    // read, including 0 bytes at end of file; a short write is recorded under another code and
    // goes on to the retry policy.
    long done = raw();
    if (done == static_cast<long>(count)) return done;
    if (done >= 0 && PcbState().dosErrorCode == kErrorShortRead) return done;
    if (path[0] == '\0') PcbState().dosErrorAction = kActionNoRetry;
    attempt = RetryFileOperation(attempt, path, operation);
    if (attempt < 0) return -1;
  }
}

// Runs a guarded open or create until it gives a handle or the retry policy
// gives up. Returns the handle or -1.
template <typename RawCall>
int GuardedHandle(const char* path, RawCall raw) {
  // The counter belongs to RetryFileOperation: start at 0 and hand back what it returned, because
  // the value selects the phase of the policy.
  int attempt = 0;
  for (;;) {
    int handle = raw();
    if (handle >= 0) return handle;
    attempt = RetryFileOperation(attempt, path, "Opening");
    if (attempt < 0) return -1;
  }
}

// Opens the caller log named in the file settings (with the node number on
// a network node), creating it when it does not exist, positioned after its
// last whole record. Returns the handle, or -1 when no log is configured.
int OpenCallerLog() {
  const PcbFileSettings& settings = PcbState().fileSettings;
  if (settings.callerLogFile[0] == '\0') return -1;
  char name[kPathSize + 8];
  // The field is terminated when shorter than its size.
  const int length = static_cast<int>(
      texttools::FieldText(settings.callerLogFile, sizeof settings.callerLogFile).size());
  // On a network node the node number is appended to the name: LOG and node 3 give LOG3.
  if (settings.networkNode) {
    snprintf(name, sizeof(name), "%.*s%d", length, settings.callerLogFile, settings.nodeNumber);
  } else {
    snprintf(name, sizeof(name), "%.*s", length, settings.callerLogFile);
  }
  // Opened on the raw level: a guarded open would report its failure through WriteCallerLog, which
  // leads back here.
  int handle = DosOpen(name, kModeReadWriteDenyNone);
  // Create only a log that does not exist: truncating one that merely could
  // not be opened would throw its records away.
  if (handle < 0 && FileAttribute(name) == kNoFileAttribute)
    handle = DosCreate(name, kModeReadWriteDenyNone, 0);
  if (handle < 0) {
    char message[sizeof(name) + 32];
    snprintf(message, sizeof(message), "Can't create caller log: [%s]", name);
    FatalExit(message);
  }
  int32_t size = DosSeek(handle, 0, 2);
  if (size < 0) size = 0;
  // Rounds down to a whole record: a log of 200 bytes is continued at 200 / 64 x 64 = 192, so the
  // next record overwrites the 8 bytes of an incomplete one.
  DosSeek(handle, size / kLogRecordSize * kLogRecordSize, 0);
  return handle;
}

// Records a failed transfer, or a short one under shortCode. Returns done.
long CheckTransfer(long done, unsigned count, int shortCode) {
  if (done < 0) {
    RecordDosError();
    return -1;
  }
  if (done < static_cast<long>(count)) SetError(shortCode, 0, platform::kDosActionAskUser, 0);
  return done;
}

}  // namespace

// ---------------------------------------------------------------- raw level

void RecordDosError() {
  const platform::DosError& error = platform::LastDosError();
  if (error.code >= kFirstCriticalError && error.code <= kLastCriticalError) {
    // A failing medium: the critical-error handler has the code, DOS fails
    // the call with "Fail on INT 24h".
    bool retryAllowed = error.action == platform::kDosActionRetry ||
                        error.action == platform::kDosActionRetryAfterDelay;
    // Must run before SetError, which copies the criticalErrorAction set here. Host error 21
    // becomes critical code 2, and RetryFileOperation turns it back into 21 for the report.
    CriticalErrorHandler(static_cast<uint8_t>(error.code - kFirstCriticalError), retryAllowed);
    SetError(kErrorFailOnInt24, static_cast<uint8_t>(error.errClass),
             PcbState().criticalErrorAction, static_cast<uint8_t>(error.locus));
    return;
  }
  SetError(error.code, static_cast<uint8_t>(error.errClass), static_cast<uint8_t>(error.action),
           static_cast<uint8_t>(error.locus));
}

void CriticalErrorHandler(uint8_t errorCode, bool retryAllowed) {
  PcbLibraryState& state = PcbState();
  state.criticalErrorCode = errorCode;
  // DOS action codes: 2 retries after a delay, 4 aborts. IsTransientFailure later divides errors
  // along this line.
  state.criticalErrorAction = retryAllowed ? 2 : 4;
}

uint8_t FileAttribute(const char* path) {
  if (path == nullptr || path[0] == '\0' || !platform::PathExists(path)) return kNoFileAttribute;
  return platform::IsDirectory(path) ? kAttributeDirectory : kAttributeArchive;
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
  // Only the sharing bits (70h) of mode matter for the creation, because this handle is closed
  // straight away. DosOpen then opens the file with the full mode and enters it in the handle
  // table.
  int handle = platform::FileCreateThroughLink(path, mode & 0x70);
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
  char* name = handle < 0 || handle >= kHandleCount ? nullptr : PcbState().handleNames[handle];
  // An empty name marks a handle the library does not own or has closed already; the call then
  // returns 0 without going to the host.
  if (name == nullptr || name[0] == '\0') return 0;
  name[0] = '\0';
  if (platform::FileClose(handle) != 0) {
    RecordDosError();
    return -1;
  }
  return 0;
}

long DosRead(int handle, void* buffer, unsigned count) {
  // Cleared first, since CheckTransfer writes a code only for a failed or short transfer and a
  // full one must leave 0.
  PcbState().dosErrorCode = 0;
  return CheckTransfer(platform::FileRead(handle, buffer, count), count, kErrorShortRead);
}

long DosWrite(int handle, const void* buffer, unsigned count) {
  PcbState().dosErrorCode = 0;
  return CheckTransfer(platform::FileWrite(handle, buffer, count), count, kErrorShortWrite);
}

int32_t DosSeek(int handle, int32_t offset, int whence) {
  int64_t position = platform::FileSeek(handle, offset, whence);
  // Positions beyond 2 GB do not fit the result and count as failure. No error is recorded, so the
  // caller has only the -1 to go by.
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
  // A short write never comes back as a count, since GuardedTransfer accepts short reads only, so
  // 0 means that the host took every byte.
  return done < 0 ? -1 : 0;
}

bool IsTransientFailure() {
  return PcbState().dosErrorAction <= platform::kDosActionRetryAfterDelay;
}

// Decides from the error state the failed call left whether to try again. Below kQuickAttempts it
// only waits briefly; on reaching it, it starts the busy timer and reports once; after that it
// waits kBusyRetryTicks between tries until the timer runs out. Returns the next attempt number,
// or -1 to give up. An error that is not transient is reported and ends the retries at once.
int RetryFileOperation(int attempt, const char* path, const char* operation) {
  PcbLibraryState& state = PcbState();
  if (state.dosErrorCode == kErrorFailOnInt24) {
    state.dosErrorCode = static_cast<int16_t>(state.criticalErrorCode + kFirstCriticalError);
    state.dosErrorAction = state.criticalErrorAction;
  }
  if (!IsTransientFailure()) {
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
    // BIOS ticks run at about 18.2 a second: 10 seconds give 10 x 182 / 10 = 182. The timer has to
    // start before the report, whose pause may set it to 0 to cut the retries short.
    SetTimer(kTimerBusyFile, state.fileSettings.busyFileSeconds * 182 / 10);
    ReportFileError(path, operation, true);
    return next;
  }
  WaitTicks(kBusyRetryTicks);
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
        // An expired busy timer makes RetryFileOperation give up on the next failure.
        SetTimer(kTimerBusyFile, 0);
        break;
      }
    }
    if (DoorModeActive()) DoorEndLine();
  }
  PcbLibraryState& state = PcbState();
  // Writing to the caller log can fail and lead back here; the flag stops that inner report, which
  // would otherwise try to log its own failure again and again.
  if (state.reportingError) return;
  state.reportingError = true;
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
      snprintf(text, sizeof(text), "MaxHandle = %d", state.maxHandle);
      WriteCallerLog(text, true);
      DoorExit();
    }
  }
  RestoreError(saved);
  state.reportingError = false;
}

// The position of a text in kTexts is its code, so the order matters: 2 gives "File not found", 32
// "Sharing violation". Codes past the table go through the ranges below, and one without a text
// gives an empty string.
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
    case 80: return "File Exists";
    case 82: return "Cannot make directory entry";
    case 83: return "Fail on INT 24h";
    default: return "";  // 42-49, 73-79, 81
  }
}

const char* DosErrorText() { return DosErrorTextOf(PcbState().dosErrorCode); }

// ------------------------------------------------------------------- timers

void SetTimer(int n, int32_t ticks) {
  // A timer number out of range is ignored, and TimeLeft gives 0 for it, so a loop waiting on it
  // ends at once.
  if (n < 0 || n >= kTimerCount) return;
  TickTimer& timer = PcbState().timers[n];
  timer.start = platform::BiosTicks();
  timer.end = timer.start + static_cast<uint32_t>(ticks);
}

// The tick count starts again at 0 at midnight, while end may lie past the day's last tick. With
// start 1573000, end 1573100 and now 10, end - now is 1573090; less the 1573040 ticks of a day, 50
// are left. A timer already past its end gives a negative number.
int32_t TicksLeft(uint32_t start, uint32_t end, uint32_t now) {
  int32_t left = static_cast<int32_t>(end - now);
  if (now < start && start - now > kMidnightWindow) left -= kTicksPerDay;
  return left;
}

int32_t TimeLeft(int n) {
  if (n < 0 || n >= kTimerCount) return 0;
  const TickTimer& timer = PcbState().timers[n];
  return TicksLeft(timer.start, timer.end, platform::BiosTicks());
}

// Uses the same timer as the pause in ReportFileError, so neither wait may run inside the other.
void WaitTicks(int32_t ticks) {
  SetTimer(kTimerShortWait, ticks);
  while (TimeLeft(kTimerShortWait) > 0) {
    DoorCommIdle();
    ReleaseTimeSlice();
  }
}

// --------------------------------------------------------------- caller log

void WriteCallerLog(const char* text, bool indent) {
  PcbLibraryState& state = PcbState();
  bool wasOpen = state.callerLogHandle >= 0;
  if (!wasOpen) {
    state.callerLogHandle = OpenCallerLog();
    if (state.callerLogHandle < 0) return;
  }
  char record[kLogRecordSize];
  memset(record, ' ', kLogTextWidth);
  int start = indent ? kLogIndent : 0;
  std::size_t length = strlen(text);
  // 62 characters fit, or 56 when indented. Longer text is cut and shorter text keeps the blanks
  // from memset, so the record size stays fixed.
  std::size_t room = static_cast<std::size_t>(kLogTextWidth - start);
  memcpy(record + start, text, length < room ? length : room);
  record[kLogTextWidth] = '\r';
  record[kLogTextWidth + 1] = '\n';

  if (state.fileSettings.callerLogFlush) {
    // Through a duplicate, whose close brings the directory entry up to date.
    int copy = DosDup(state.callerLogHandle);
    if (copy >= 0) {
      GuardedWrite(copy, record, kLogRecordSize);
      DosClose(copy);
    }
  } else {
    GuardedWrite(state.callerLogHandle, record, kLogRecordSize);
  }
  if (!wasOpen) CloseCallerLog();
}

void CloseCallerLog() {
  PcbLibraryState& state = PcbState();
  if (state.callerLogHandle < 0) return;
  DosClose(state.callerLogHandle);
  state.callerLogHandle = -1;
}

// ------------------------------------------------------------- door seams

bool DoorModeActive() { return false; }

// DoorModeActive returns false, so the calls to this, DoorShowPrompt and DoorEndLine in the error
// path are skipped.
void DoorShowText(const char* text) { (void)text; }

void DoorShowPrompt(int number) { (void)number; }

void DoorEndLine() {}

// Called without asking DoorModeActive first, as is DoorCommIdle, so both must do no harm outside
// door mode; false lets the report's pause run its full time.
bool DoorInputAborted() { return false; }

void DoorCommIdle() {}

// Ends with the same status as FatalExit but without clearing the screen or pausing.
void DoorExit() {
  CloseCallerLog();
  FreeFileBuffers();
  PcbState().breakChecking = 0;
  platform::ExitProgram(99);
}
