// Start-up of the PCBoard access library: console and delay set-up, break
// and critical-error handling, time-slice release, the search for
// PCBOARD.DAT, and the "PCB" environment switches.
//
// On this host the PC services are emulated: the screen is the terminal (a
// shadow of its 80x25 text cells is kept in VideoBuffer), Ctrl-C and
// Ctrl-Break are the signals SIGINT and SIGQUIT, and a critical error is a
// failing or write-protected medium reported by the file layer.
#pragma once

#include <cstddef>
#include <cstdint>

// Command interpreter for shelling out: "COMSPEC", or "COMMAND.COM".
extern char ComspecPath[66];
// Path by which PCBOARD.DAT is opened ("PCBOARD.DAT" or the value of PCBDAT);
// nullptr before InitPcbEnvironment has found it.
extern const char* PcboardDatPath;
// Directory of the node's door files: "", or PCBDRIVE + PCBDIR + '\'.
extern char NodeDirectory[66];
// Set by "/NMT" in "PCB": skips the DoubleDOS probe.
extern bool NoMultitaskerProbe;
// Multitasker found at start-up (0 none; 2, 4, 6, 8, 10 as probed).
extern int16_t MultitaskerKind;
// Separator of the library's date texts.
extern char DateSeparator;

// Video state filled by InitVideo.
extern int16_t VideoAdapter;  // 0 none, 1 mono, 2 CGA, 3 EGA, 4 VGA, 5 MCGA
extern bool ColorDisplay;     // the display shows colour
extern bool ColorCard;        // 0 for a monochrome adapter
extern bool EgaVgaCard;       // EGA or VGA
extern bool SnowCheck;        // CGA: wait for retrace before direct writes
extern uint8_t ScreenRows;    // rows on screen (at least 25)
extern uint16_t DelayUnits;   // delay blocks per 10 ms; 0 makes Delay return at once

// Text screen cells, 80 per row for 25 rows: character in the low byte,
// attribute in the high byte.
constexpr int kScreenColumns = 80;
constexpr int kScreenRowCount = 25;
extern uint16_t* VideoBuffer;

// Last critical error seen by CriticalErrorHandler.
extern uint8_t CriticalErrorCode;    // 0 write protect, 2 drive not ready, ... 12 general failure
extern uint8_t CriticalErrorAction;  // 2 when a retry was allowed, else 4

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
extern CountryInfo PcbCountry;

// Prepares the library and loads PCBOARD.DAT into PcbConfig. Returns only on
// success; ends the program with exit code 99 when PCBOARD.DAT is missing,
// unreadable or of the wrong version.
void InitPcbEnvironment();

// Sets up the video fields and calibrates Delay.
void InitVideo();
// Sets VideoAdapter and ColorDisplay for the console in use.
void DetectVideoAdapter();
// Sets DelayUnits.
void CalibrateDelay();
// Waits about units x 10 ms; returns at once for 0 or when DelayUnits is 0.
void Delay(uint16_t units);

// Sets the Ctrl-Break checking flag (1 on, 0 off).
void SetBreakState(uint8_t on);
// Returns the Ctrl-Break checking flag.
uint8_t GetBreakState();

// Makes Ctrl-C and Ctrl-Break harmless and registers RestoreBreakHandlers to
// run at program end.
void InstallBreakHandlers();
// Makes Ctrl-C and Ctrl-Break harmless again (after a child program ran).
void ReinstallBreakHandlers();
// Puts back the break handling and the terminal found at start-up; runs at
// every program end once InstallBreakHandlers has run.
void RestoreBreakHandlers();

// Records a critical error (code 0-12) and whether a retry is allowed; the
// failed file call then reports DOS error 83 and the file layer turns it into
// 19 + code.
void CriticalErrorHandler(uint8_t errorCode, bool retryAllowed);

// Sets MultitaskerKind and chooses how ReleaseTimeSlice gives time away.
void DetectMultitasker();
// Gives the rest of the time slice away (called inside waiting loops).
void ReleaseTimeSlice();

// Applies the serial-port switches /COMn:, /IRQ:, /BASE:, /PORTn and /BAUD:
// found in text to PcbConfig.
void ParsePcbSwitches(const char* text);
// Sets NoMultitaskerProbe when text contains "/NMT".
void ParseNmtSwitch(const char* text);

// Finds PCBOARD.DAT (current directory, else PCBDAT) and sets PcboardDatPath
// and NodeDirectory; ends the program with "Can't find pcboard.dat" and exit
// code 99 when there is none.
void LocatePcboardDat();

// Returns the DOS attribute byte of the file or directory at path, or 0xFF
// when nothing is there (the existence test).
uint8_t FileAttribute(const char* path);
// Appends '\' when path has 1 to size - 2 characters and does not end in one.
void EnsureTrailingBackslash(char* path, std::size_t size);
// Copies at most size - 1 characters of src into dest and terminates it.
void CopyBounded(char* dest, const char* src, std::size_t size);
