// Guarded DOS file I/O of the PCBoard access library.
//
// Three levels: raw calls that record the DOS extended error of every failure
// (PcbState().dosErrorCode and its class, action and locus) and remember the
// path behind each handle; guarded calls that retry what DOS calls transient
// and report every failure they give up on into PCBoard's caller log; the
// buffered files of buffered_file.h on top of them. Of PCBOARD.DAT this level
// uses only PcbState().fileSettings; it ends the program through FatalExit
// (pcb_console.h), the level below.
//
// A report is one line: "(code:class:locus:action) Error <operation> File
// <path> (<text>)", or "(<path>) is missing!" for a missing file.
#pragma once

#include <cstdint>

#include "pcboard/pcb_state.h"

// Library error codes.
constexpr int kErrorShortWrite = 39;      // "Possible disk full condition"
constexpr int kErrorShortRead = 40;       // "Possible read past eof"
constexpr int kErrorNoBufferMemory = 41;  // "Insufficient memory for file operation"
constexpr int kErrorFailOnInt24 = 83;     // a critical error failed the call
constexpr int kActionNoRetry = 8;         // suggested action: report, never retry

// DOS open modes in use.
constexpr int kModeReadDenyNone = 0x40;
constexpr int kModeReadWriteDenyAll = 0x12;
constexpr int kModeReadWriteDenyNone = 0x42;

// Opens an existing file with a DOS open mode (never inherited). Returns the
// handle, or -1 with the error recorded.
int DosOpen(const char* path, int mode);
// Creates or truncates the file, then opens it with mode. Returns the handle
// or -1.
int DosCreate(const char* path, int mode, int attributes);
// Duplicates a handle, with a copy of its path. Returns the new handle or -1.
int DosDup(int handle);
// Closes a handle the library owns (others are left alone). Returns 0, or -1
// when the close failed (recorded).
int DosClose(int handle);
// Reads up to count bytes. Returns the count read (short: dosErrorCode 40),
// or -1 on failure.
long DosRead(int handle, void* buffer, unsigned count);
// Writes count bytes. Returns the count written (short: dosErrorCode 39), or
// -1 on failure.
long DosWrite(int handle, const void* buffer, unsigned count);
// Moves the file position (whence 0 start, 1 current, 2 end). Returns the new
// position or -1; nothing is recorded.
int32_t DosSeek(int handle, int32_t offset, int whence);
// Brings the file's data and directory entry up to date. Returns 0 or -1.
int DosCommit(int handle);
// Copies the extended error of the last failed host call into the error state.
void RecordDosError();
// Records a critical error (code 0-12) and whether a retry is allowed; the
// failed file call then reports DOS error 83 and the retry policy turns it
// into 19 + code.
void CriticalErrorHandler(uint8_t errorCode, bool retryAllowed);
// Returns the DOS attribute byte of the file or directory at path, or
// kNoFileAttribute when nothing is there (the existence test).
uint8_t FileAttribute(const char* path);
constexpr uint8_t kNoFileAttribute = 0xFF;

// Opens with retries. Returns the handle, or -1 after the failure was reported.
int GuardedOpen(const char* path, int mode);
// Creates with retries. Returns the handle, or -1 after the failure was reported.
int GuardedCreate(const char* path, int mode, int attributes);
// Reads with retries. Returns the count read (short only at end of file), or -1.
long GuardedRead(int handle, void* buffer, unsigned count);
// Writes all count bytes with retries. Returns 0, or -1 after a report.
int GuardedWrite(int handle, const void* buffer, unsigned count);

// The retry policy. A failure is transient, and tried again, when DOS
// suggests a retry (action 1 or 2): kQuickAttempts attempts kQuickRetryTicks
// apart, then one report and further attempts a second apart for the
// busy-file period. Anything else is reported at once.
constexpr int kQuickAttempts = 8;
constexpr int32_t kQuickRetryTicks = 4;  // about 0.22 s
constexpr int32_t kBusyRetryTicks = 18;  // about 1 s
// Returns true when the recorded failure is transient (worth another attempt).
bool IsTransientFailure();
// Decides about another attempt after a failure. Returns the next attempt
// number, or -1 to give up (the failure has then been reported).
int RetryFileOperation(int attempt, const char* path, const char* operation);
// Reports the recorded failure into the caller log (pause: wait about a
// second first). The error state is unchanged afterwards.
void ReportFileError(const char* path, const char* operation, bool pause);
// Returns the text of PcbState().dosErrorCode ("unknown error" above 88).
const char* DosErrorText();
// Returns the text of a DOS error code.
const char* DosErrorTextOf(int code);

// Tick timers 0-10 (kTimerCount, 18.2 ticks a second): 3 short waits, 4
// busy-file period.
constexpr int kTimerShortWait = 3;
constexpr int kTimerBusyFile = 4;
// Starts timer n to run out after ticks ticks.
void SetTimer(int n, int32_t ticks);
// Returns the ticks left on timer n (0 or negative once it ran out).
int32_t TimeLeft(int n);
// Returns end - now for a timer started at start, counting a midnight passed
// when now lies more than 65,536 ticks below start.
int32_t TicksLeft(uint32_t start, uint32_t end, uint32_t now);
// Waits ticks ticks, giving the processor away meanwhile.
void WaitTicks(int32_t ticks);

// Appends one 64-byte record (text padded to 62 with spaces, CR LF; indent:
// six spaces first) to the caller log named in the file settings; nothing
// when no caller log is configured. Ends the program through FatalExit when the log
// can be neither opened nor created.
void WriteCallerLog(const char* text, bool indent);
// Closes the caller log when it is open.
void CloseCallerLog();

// Seams of the door runtime, which never runs in this system: door mode is
// off, so they show nothing and read nothing.
// Returns true while a caller is being served.
bool DoorModeActive();
// Shows a text to the caller.
void DoorShowText(const char* text);
// Shows a prompt of the prompt file to the caller.
void DoorShowPrompt(int number);
// Ends the caller's current output line.
void DoorEndLine();
// Polls the caller's input; returns true when the caller asked to abort.
bool DoorInputAborted();
// Serves the serial port while waiting.
void DoorCommIdle();
// Ends the program after a failure the library cannot go on from: closes the
// caller log, releases the file buffers, turns break checking off and exits
// with code 99.
[[noreturn]] void DoorExit();
