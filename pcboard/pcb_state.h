// The process-wide state of the PCBoard access library, in one record behind
// one accessor, with the plain records it is made of. Every level of the
// library keeps its state here and nowhere else; callers and tests read it
// (and tests set it up) through PcbState().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pcboard/pcb_config_record.h"

// Handles the library can track. The host hands out handles above DOS's 26,
// so the table covers every handle a process of this system may hold; an
// open that returns a handle beyond it fails with "Too many open files".
constexpr int kHandleCount = 256;
constexpr int kPathSize = 66;

// Text screen cells, 80 per row for 25 rows: character in the low byte,
// attribute in the high byte.
constexpr int kScreenColumns = 80;
constexpr int kScreenRowCount = 25;

// Tick timers 0-10 (18.2 ticks a second): 3 short waits, 4 busy-file period.
constexpr int kTimerCount = 11;

constexpr uint16_t kFileBufferSize = 2048;   // buffer size when memory allows
constexpr uint16_t kFileBufferMinimum = 64;  // smallest buffer before an open fails
constexpr uint8_t kBufferAccessMask = 0x03;  // flags: access bits of the open mode
constexpr uint8_t kBufferDirty = 0x40;       // flags: bytes not yet written
constexpr uint8_t kBufferEndOfFile = 0x80;   // flags: end of file reached

// A caller-owned buffered file (buffered_file.h); all fields zero means closed.
struct BufferedFile {
  int16_t handle;      // DOS handle, or -1 after a failed open
  uint8_t* buffer;     // the file buffer, also entered in fileBuffers
  uint16_t capacity;   // buffer size: 2048, or a smaller power of two down to 64
  uint16_t position;   // next byte to deliver (reading) or to fill (writing)
  uint16_t fill;       // valid bytes in the buffer when reading
  uint8_t flags;       // bits 0-1 access mode, kBufferDirty, kBufferEndOfFile
  int32_t blockStart;  // file offset of buffer[0]; the DOS position is
                       // blockStart + fill when reading, blockStart when writing
};

// What the file layer takes from PCBOARD.DAT: the caller log and the
// busy-file period. The reader keeps it in step with the lines read so far.
struct PcbFileSettings {
  char callerLogFile[sizeof(PcbConfig::CallerLogFile)];  // "" = no caller log
  bool networkNode;                                      // the caller log's name gets nodeNumber
  int16_t nodeNumber;                                    // this node's number
  uint8_t busyFileSeconds;                               // how long a busy file is retried
  bool callerLogFlush;  // log records go through a duplicate handle
};

// Returns the file layer's settings from a configuration.
PcbFileSettings FileSettingsOf(const PcbConfig& config);

// Country information for date and number texts.
struct CountryInfo {
  int countryCode;
  char currency[5];
  char thousandsSeparator;
  char decimalSeparator;
  char dateSeparator;
  char timeSeparator;
  int currencyDigits;
  char listSeparator;
};

// A tick timer: started at start, runs out at end (BIOS ticks).
struct TickTimer {
  uint32_t start;
  uint32_t end;
};

// The one process-wide state of the library, grouped by the level that
// keeps it (bottom to top).
struct PcbLibraryState {
  // --- Console (pcb_console.h): the shadow screen, cursor and speaker.
  uint16_t screen[kScreenColumns * kScreenRowCount] = {};  // kept even before start-up
  uint16_t cursorShape = 0;                                // shape last set by SetCursorShape
  uint8_t speakerGate = 0;                                 // gate bits 0-1 of port 61h
  uint16_t speakerDivisor = 0;                             // timer divisor last set
  int16_t videoAdapter = 0;   // 0 none, 1 mono, 2 CGA, 3 EGA, 4 VGA, 5 MCGA
  bool colorDisplay = false;  // the display shows colour
  bool colorCard = false;     // 0 for a monochrome adapter
  bool egaVgaCard = false;    // EGA or VGA
  bool snowCheck = false;     // CGA: wait for retrace before direct writes
  uint8_t screenRows = 0;     // rows on screen (at least 25)
  uint16_t delayUnits = 0;    // delay blocks per 10 ms; 0 makes Delay return at once

  // --- Guarded file I/O (pcb_file.h).
  int16_t dosErrorCode = 0;    // DOS extended error, or 39/40/41 (library's own); 0 after a success
  uint8_t dosErrorClass = 0;   // DOS error class
  uint8_t dosErrorAction = 0;  // suggested action: 1/2 retry, 3.. do not; 8 = never retry
  uint8_t dosErrorLocus = 0;   // DOS error locus
  uint8_t criticalErrorCode =
      0;  // last critical error: 0 write protect, 2 drive not ready, ... 12 general failure
  uint8_t criticalErrorAction = 0;  // 2 when a retry was allowed, else 4
  char handleNames[kHandleCount][kPathSize] =
      {};                 // path behind each handle; "" = not the library's
  int16_t maxHandle = 0;  // handle returned by the most recent successful open or duplicate
  bool reportingError =
      false;  // set while a report is written, so a failure inside it is not reported
  TickTimer timers[kTimerCount] = {};
  int callerLogHandle = -1;  // the caller log while it is open
  PcbFileSettings fileSettings = {};

  // --- Buffered files (buffered_file.h).
  uint8_t* fileBuffers[kHandleCount] = {};  // the buffer of each handle's BufferedFile, or nullptr
  uint16_t bufferSizes[kHandleCount] = {};  // their sizes
  std::size_t fileBufferMemory = 0;         // bytes all buffers together may take (0 = no limit)
  std::size_t bufferBytesInUse = 0;

  // --- PCBOARD.DAT (pcb_config.h).
  PcbConfig config =
      {};  // the installation's configuration; port fields also set by the PCB switches
  BufferedFile datFile = {};  // PCBOARD.DAT while it is read

  // --- Conference records (conference.h).
  BufferedFile mainFile = {};       // the conference data file
  BufferedFile addFile = {};        // the additional conference file
  bool addFileOpen = false;         // true while the additional file is open
  uint32_t mainRecordLength = 548;  // distance between records of the conference data file
                                    // (kConferenceMainSize until a header is read)

  // --- Start-up (pcb_startup.h).
  std::string pcboardDatPath;       // path PCBOARD.DAT is opened by; "" before it was found
  char comspecPath[66] = "";        // command interpreter for shelling out
  char nodeDirectory[66] = "";      // the node's door files: "", or PCBDRIVE + PCBDIR + '\'
  bool noMultitaskerProbe = false;  // set by "/NMT" in "PCB"
  int16_t multitaskerKind = 0;      // multitasker found at start-up (0 none; 2, 4, 6, 8, 10)
  char dateSeparator = '\0';        // separator of the library's date texts
  CountryInfo country = {};         // for date and number texts
  uint8_t breakChecking = 1;        // the Ctrl-Break checking flag
  bool breakHandlersInstalled = false;
};

// Returns the library state.
PcbLibraryState& PcbState();

// Releases the buffer entered for handle (buffered files), if any.
void ReleaseFileBuffer(int handle);
// Releases every buffer still entered in fileBuffers.
void FreeFileBuffers();
