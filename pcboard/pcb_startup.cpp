// Start-up of the PCBoard access library.
#include "pcboard/pcb_startup.h"

#include <cstring>
#include <string>

#include "pcboard/pcb_config.h"
#include "pcboard/pcb_console.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"

char ComspecPath[66] = "";
const char* PcboardDatPath = nullptr;
char NodeDirectory[66] = "";
bool NoMultitaskerProbe = false;
int16_t MultitaskerKind = 0;
char DateSeparator = '\0';

int16_t VideoAdapter = 0;
bool ColorDisplay = false;
bool ColorCard = false;
bool EgaVgaCard = false;
bool SnowCheck = false;
uint8_t ScreenRows = 0;
uint16_t DelayUnits = 0;

namespace {
uint16_t screenCells[kScreenColumns * kScreenRowCount];
}  // namespace
// The console routines work on the shadow screen even before start-up.
uint16_t* VideoBuffer = screenCells;

uint8_t CriticalErrorCode = 0;
uint8_t CriticalErrorAction = 0;

CountryInfo PcbCountry = {};

namespace {

constexpr uint8_t kNotFound = 0xFF;
constexpr uint8_t kAttributeDirectory = 0x10;
constexpr uint8_t kAttributeArchive = 0x20;

// Adapter kinds.
constexpr int16_t kAdapterNone = 0;
constexpr int16_t kAdapterMono = 1;
constexpr int16_t kAdapterCga = 2;
constexpr int16_t kAdapterEga = 3;
constexpr int16_t kAdapterVga = 4;

// On this host the operating system schedules the program like the DOS idle
// call of a DOS 5 or later multitasker.
constexpr int16_t kMultitaskerIdleCall = 8;

uint8_t breakChecking = 1;
bool breakHandlersInstalled = false;
std::string pcboardDatPath;

// Returns the decimal number at text (leading blanks, optional sign, digits),
// 0 when there are no digits; saturates at the largest 32-bit value.
long DecimalAt(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return negative ? -value : value;
}

// Returns the value of the hexadecimal digits directly at text, up to the
// first character that is not one, in 16 bits.
uint16_t HexAt(const char* text) {
  std::string digits(text, strspn(text, "0123456789ABCDEFabcdef"));
  return HexToInt(digits.c_str());
}

// Returns the first "/COM" of text followed by one character and ':', or
// nullptr.
const char* FindComSwitch(const char* text) {
  for (const char* found = strstr(text, "/COM"); found != nullptr; found = strstr(found + 1, "/COM")) {
    if (found[4] != '\0' && found[5] == ':') return found;
  }
  return nullptr;
}

// Sets NodeDirectory from PCBDRIVE and PCBDIR.
void SetNodeDirectory() {
  NodeDirectory[0] = '\0';
  const char* drive = platform::GetEnv("PCBDRIVE");
  if (drive == nullptr) return;
  CopyBounded(NodeDirectory, drive, sizeof(NodeDirectory));
  const char* dir = platform::GetEnv("PCBDIR");
  if (dir == nullptr) return;
  // Drive and directory together keep room for the trailing backslash.
  std::size_t used = strlen(NodeDirectory);
  constexpr std::size_t kRoom = sizeof(NodeDirectory) - 1;
  if (used < kRoom) CopyBounded(NodeDirectory + used, dir, kRoom - used);
  EnsureTrailingBackslash(NodeDirectory, sizeof(NodeDirectory));
}

}  // namespace

void InitPcbEnvironment() {
  InitVideo();
  SetBreakState(0);
  InstallBreakHandlers();
  // No country information on this host: the library's defaults.
  PcbCountry = {1, "$", ',', '.', '/', ':', 2, ','};
  DateSeparator = '-';
  const char* pcb = platform::GetEnv("PCB");
  if (pcb != nullptr) ParseNmtSwitch(pcb);
  const char* comspec = platform::GetEnv("COMSPEC");
  CopyBounded(ComspecPath, comspec != nullptr ? comspec : "COMMAND.COM", sizeof(ComspecPath));
  LocatePcboardDat();
  DetectMultitasker();
  LoadPcboardDat();
  if (pcb != nullptr) ParsePcbSwitches(pcb);
}

void LocatePcboardDat() {
  if (FileAttribute("PCBOARD.DAT") != kNotFound) {
    pcboardDatPath = "PCBOARD.DAT";
    PcboardDatPath = pcboardDatPath.c_str();
    NodeDirectory[0] = '\0';
    return;
  }
  const char* dat = platform::GetEnv("PCBDAT");
  if (dat == nullptr || FileAttribute(dat) == kNotFound) {
    ClearVideoScreen();
    WriteTextAt(0, 0, "Can't find pcboard.dat", 0x0F);
    platform::ExitProgram(99);
  }
  pcboardDatPath = dat;
  PcboardDatPath = pcboardDatPath.c_str();
  SetNodeDirectory();
}

void InitVideo() {
  DetectVideoAdapter();
  VideoBuffer = screenCells;
  ColorCard = VideoAdapter != kAdapterMono;
  EgaVgaCard = VideoAdapter == kAdapterEga || VideoAdapter == kAdapterVga;
  SnowCheck = VideoAdapter == kAdapterCga;
  ScreenRows = kScreenRowCount;
  CalibrateDelay();
}

void DetectVideoAdapter() {
  // A terminal shows colour like a VGA; other output has no screen at all.
  if (platform::StdoutIsTerminal()) {
    VideoAdapter = kAdapterVga;
    ColorDisplay = true;
  } else {
    VideoAdapter = kAdapterNone;
    ColorDisplay = false;
  }
}

void CalibrateDelay() {
  // Delay sleeps on the host clock, so one block is the whole 10 ms.
  DelayUnits = 1;
}

void Delay(uint16_t units) {
  if (units == 0 || DelayUnits == 0) return;
  platform::SleepMilliseconds(static_cast<int>(units) * 10);
}

void SetBreakState(uint8_t on) { breakChecking = on != 0 ? 1 : 0; }

uint8_t GetBreakState() { return breakChecking; }

void InstallBreakHandlers() {
  platform::IgnoreBreakSignals();
  breakHandlersInstalled = true;
  platform::AddExitHook(RestoreBreakHandlers);
}

void ReinstallBreakHandlers() {
  if (breakHandlersInstalled) platform::IgnoreBreakSignals();
}

void RestoreBreakHandlers() {
  if (!breakHandlersInstalled) return;
  platform::RestoreBreakSignals();
  platform::RestoreTerminal();
  breakHandlersInstalled = false;
}

void CriticalErrorHandler(uint8_t errorCode, bool retryAllowed) {
  CriticalErrorCode = errorCode;
  CriticalErrorAction = retryAllowed ? 2 : 4;
}

void DetectMultitasker() { MultitaskerKind = kMultitaskerIdleCall; }

void ReleaseTimeSlice() { platform::ReleaseTimeSlice(); }

void ParseNmtSwitch(const char* text) {
  if (strstr(text, "/NMT") != nullptr) NoMultitaskerProbe = true;
}

void ParsePcbSwitches(const char* text) {
  PcbConfig& config = CurrentPcbConfig;
  if (const char* com = FindComSwitch(text)) {
    char port = com[4];
    char name[] = {'C', 'O', 'M', port, ':', '\0'};
    CopyBounded(config.ComPortName, name, sizeof(config.ComPortName));
    if (port == '1') {
      config.ComIrq = 4;
      config.ComBaseAddress = 0x3F8;
    } else if (port == '2') {
      config.ComIrq = 3;
      config.ComBaseAddress = 0x2F8;
    } else {
      if (const char* irq = strstr(text, "/IRQ:")) config.ComIrq = static_cast<uint8_t>(DecimalAt(irq + 5));
      if (const char* base = strstr(text, "/BASE:")) config.ComBaseAddress = HexAt(base + 6);
    }
  } else if (const char* portSwitch = strstr(text, "/PORT")) {
    std::string name = "PORT" + std::to_string(DecimalAt(portSwitch + 5));
    CopyBounded(config.ComPortName, name.c_str(), sizeof(config.ComPortName));
    config.ComIrq = 0;
    config.ComBaseAddress = 0;
  }
  if (const char* baud = strstr(text, "/BAUD:")) {
    config.ComBaudRate = static_cast<int32_t>(DecimalAt(baud + 6));
  }
}

uint8_t FileAttribute(const char* path) {
  if (path == nullptr || path[0] == '\0' || !platform::PathExists(path)) return kNotFound;
  return platform::IsDirectory(path) ? kAttributeDirectory : kAttributeArchive;
}

void EnsureTrailingBackslash(char* path, std::size_t size) {
  std::size_t length = strlen(path);
  // Room is needed for the backslash and the terminator.
  if (length == 0 || length + 2 > size || path[length - 1] == '\\') return;
  path[length] = '\\';
  path[length + 1] = '\0';
}

void CopyBounded(char* dest, const char* src, std::size_t size) {
  if (size == 0) return;
  std::size_t length = 0;
  while (length + 1 < size && src[length] != '\0') {
    dest[length] = src[length];
    ++length;
  }
  dest[length] = '\0';
}
