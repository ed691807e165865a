// Start-up of the PCBoard access library.
#include "pcboard/pcb_startup.h"

#include <cstring>
#include <string>

#include "pcboard/pcb_config.h"
#include "pcboard/pcb_console.h"
#include "pcboard/pcb_file.h"
#include "pcboard/pcb_state.h"
#include "pcboard/pcb_text.h"
#include "platform/console.h"
#include "platform/system.h"

namespace {

// Adapter kinds.
constexpr int16_t kAdapterNone = 0;
constexpr int16_t kAdapterMono = 1;
// Of the adapter kinds, this is the one that makes InitVideo turn the snow check on.
constexpr int16_t kAdapterCga = 2;
constexpr int16_t kAdapterEga = 3;
constexpr int16_t kAdapterVga = 4;

// On this host the operating system schedules the program like the DOS idle
// call of a DOS 5 or later multitasker.
constexpr int16_t kMultitaskerIdleCall = 8;

// Returns the value of the hexadecimal digits directly at text, up to the
// first character that is not one, in 16 bits.
uint16_t HexAt(const char* text) {
  // The digits are cut out first so that HexToInt never sees what follows them: "3E8 /BAUD:9600"
  // is passed on as "3E8".
  std::string digits(text, strspn(text, "0123456789ABCDEFabcdef"));
  return HexToInt(digits.c_str());
}

// Returns the first "/COM" of text followed by one character and ':', or
// nullptr.
const char* FindComSwitch(const char* text) {
  for (const char* found = strstr(text, "/COM"); found != nullptr;
       found = strstr(found + 1, "/COM")) {
    // Testing the fifth character for the terminator first keeps the look at the sixth inside the
    // string. "/COMSPEC" fails on the 'P', and the search goes on behind it.
    if (found[4] != '\0' && found[5] == ':') return found;
  }
  return nullptr;
}

// Sets the node directory from PCBDRIVE and PCBDIR.
void SetNodeDirectory() {
  char* node = PcbState().nodeDirectory;
  constexpr std::size_t kSize = sizeof(PcbLibraryState::nodeDirectory);
  // Cleared before the first return, so without PCBDRIVE the directory is empty and not left over
  // from earlier.
  node[0] = '\0';
  const char* drive = platform::GetEnv("PCBDRIVE");
  if (drive == nullptr) return;
  CopyBounded(node, drive, kSize);
  const char* dir = platform::GetEnv("PCBDIR");
  if (dir == nullptr) return;
  // Drive and directory together keep room for the trailing backslash.
  std::size_t used = strlen(node);
  constexpr std::size_t kRoom = kSize - 1;
  // The check keeps the subtraction from reaching zero or wrapping around when the drive text has
  // already filled the buffer. As an example, "C:" and "\PCB" end up as "C:\PCB\".
  if (used < kRoom) CopyBounded(node + used, dir, kRoom - used);
  EnsureTrailingBackslash(node, kSize);
}

}  // namespace

// The order matters: video comes first because a missing PCBOARD.DAT is reported on the screen,
// and the path must be known before the file is loaded.
void InitPcbEnvironment(const char* pcboardDatPath) {
  PcbLibraryState& state = PcbState();
  InitVideo();
  SetBreakState(0);
  InstallBreakHandlers();
  // No country information on this host: the library's defaults.
  state.country = {1, "$", ',', '.', '/', ':', 2, ','};
  state.dateSeparator = '-';
  const char* pcb = platform::GetEnv("PCB");
  // Handled ahead of the other switches, because /NMT concerns the multitasker step, which runs
  // before PCBOARD.DAT is loaded.
  if (pcb != nullptr) ParseNmtSwitch(pcb);
  const char* comspec = platform::GetEnv("COMSPEC");
  CopyBounded(state.comspecPath, comspec != nullptr ? comspec : "COMMAND.COM",
              sizeof(state.comspecPath));
  LocatePcboardDat(pcboardDatPath);
  DetectMultitasker();
  LoadPcboardDat();
  // Comes after the load because it writes into the same configuration, so a switch in the
  // environment has the last word over the file.
  if (pcb != nullptr) ParsePcbSwitches(pcb);
}

std::vector<std::string> PcbFilesRead() {
  const PcbLibraryState& state = PcbState();
  std::vector<std::string> paths;
  // An empty path means that LocatePcboardDat has not found the file yet, so there is nothing to
  // list.
  if (state.pcboardDatPath.empty()) return paths;
  paths.push_back(state.pcboardDatPath);
  // One byte longer than the field, so a name that fills the field completely still has room for
  // its terminator.
  char base[sizeof state.config.ConferenceDataFile + 1];
  CopyBounded(base, state.config.ConferenceDataFile, sizeof base);
  if (base[0] != '\0') {
    for (const char* extension : {".@@@", ".ADD"}) paths.push_back(std::string(base) + extension);
  }
  return paths;
}

void LocatePcboardDat(const char* pcboardDatPath) {
  PcbLibraryState& state = PcbState();
  // A copy in the current directory wins over the path passed in, and the node directory is then
  // empty whatever the environment says.
  if (FileAttribute("PCBOARD.DAT") != kNoFileAttribute) {
    state.pcboardDatPath = "PCBOARD.DAT";
    state.nodeDirectory[0] = '\0';
    return;
  }
  if (pcboardDatPath == nullptr || FileAttribute(pcboardDatPath) == kNoFileAttribute) {
    ClearVideoScreen();
    WriteTextAt(0, 0, "Can't find pcboard.dat", 0x0F);
    // Must not return: the assignment below would otherwise build a string from a path that may be
    // null.
    platform::ExitProgram(99);
  }
  state.pcboardDatPath = pcboardDatPath;
  SetNodeDirectory();
}

void InitVideo() {
  PcbLibraryState& state = PcbState();
  // Has to run first, since the three flags below are derived from the adapter it stores. A
  // terminal, taken as VGA, gives colour, EGA/VGA and no snow check.
  DetectVideoAdapter();
  state.colorCard = state.videoAdapter != kAdapterMono;
  state.egaVgaCard = state.videoAdapter == kAdapterEga || state.videoAdapter == kAdapterVga;
  state.snowCheck = state.videoAdapter == kAdapterCga;
  state.screenRows = kScreenRowCount;
  CalibrateDelay();
}

void DetectVideoAdapter() {
  PcbLibraryState& state = PcbState();
  // A terminal shows colour like a VGA; other output has no screen at all.
  if (platform::StdoutIsTerminal()) {
    state.videoAdapter = kAdapterVga;
    state.colorDisplay = true;
  } else {
    state.videoAdapter = kAdapterNone;
    state.colorDisplay = false;
  }
}

// Reduces any non-zero value to 1, so GetBreakState returns either 0 or 1.
void SetBreakState(uint8_t on) { PcbState().breakChecking = on != 0 ? 1 : 0; }

uint8_t GetBreakState() { return PcbState().breakChecking; }

void InstallBreakHandlers() {
  platform::IgnoreBreakSignals();
  PcbState().breakHandlersInstalled = true;
  // Registered as an exit hook so that the signals and the terminal are restored without the
  // caller having to remember it.
  platform::AddExitHook(RestoreBreakHandlers);
}

void ReinstallBreakHandlers() {
  if (PcbState().breakHandlersInstalled) platform::IgnoreBreakSignals();
}

void RestoreBreakHandlers() {
  PcbLibraryState& state = PcbState();
  // Makes a second call harmless, for instance when the handlers were restored by hand before the
  // exit hook runs.
  if (!state.breakHandlersInstalled) return;
  platform::RestoreBreakSignals();
  platform::RestoreTerminal();
  state.breakHandlersInstalled = false;
}

void DetectMultitasker() { PcbState().multitaskerKind = kMultitaskerIdleCall; }

void ParseNmtSwitch(const char* text) {
  if (strstr(text, "/NMT") != nullptr) PcbState().noMultitaskerProbe = true;
}

void ParsePcbSwitches(const char* text) {
  PcbConfig& config = PcbState().config;
  // /COM takes precedence: /PORT is looked at only when no well-formed /COM switch is found.
  if (const char* com = FindComSwitch(text)) {
    char port = com[4];
    char name[] = {'C', 'O', 'M', port, ':', '\0'};
    CopyBounded(config.ComPortName, name, sizeof(config.ComPortName));
    // COM1 and COM2 use the standard PC interrupt and address, so /IRQ and /BASE have no effect on
    // them. For other ports a missing switch leaves the configured value in place.
    if (port == '1') {
      config.ComIrq = 4;
      config.ComBaseAddress = 0x3F8;
    } else if (port == '2') {
      config.ComIrq = 3;
      config.ComBaseAddress = 0x2F8;
    } else {
      if (const char* irq = strstr(text, "/IRQ:"))
        config.ComIrq = static_cast<uint8_t>(DecimalValue(irq + 5));
      if (const char* base = strstr(text, "/BASE:")) config.ComBaseAddress = HexAt(base + 6);
    }
  } else if (const char* portSwitch = strstr(text, "/PORT")) {
    std::string name = "PORT" + std::to_string(DecimalValue(portSwitch + 5));
    CopyBounded(config.ComPortName, name.c_str(), sizeof(config.ComPortName));
    // Interrupt and address are zeroed so that no values from PCBOARD.DAT stay behind for a port
    // named by number.
    config.ComIrq = 0;
    config.ComBaseAddress = 0;
  }
  // Stands outside the port branches, so the speed can be overridden without naming a port.
  if (const char* baud = strstr(text, "/BAUD:")) config.ComBaudRate = DecimalValue(baud + 6);
}
