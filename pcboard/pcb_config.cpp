// PCBOARD.DAT reader.
#include "pcboard/pcb_config.h"

#include <cstddef>
#include <cstring>

#include "pcboard/buffered_file.h"
#include "pcboard/pcb_console.h"
#include "pcboard/pcb_file.h"
#include "pcboard/pcb_state.h"
#include "pcboard/pcb_text.h"

namespace {

constexpr int kLineBufferSize = 2048;
// Numbers are taken from the first 9 characters of their line.
constexpr int kNumberFieldSize = 10;
constexpr int kFirstExtendedLine = 199;  // first line read for 15.0 only
constexpr int kLastLine = 266;

enum class LineKind { Text, Int, Int8, Long, Flag, Hex, Letter, IntArray, Int8Array, Ignored };

struct LineEntry {
  int line;  // first line of the entry
  LineKind kind;
  int size;            // text size, or the number of lines of an array
  std::size_t offset;  // field offset in PcbConfig
};

#define PCB_CONFIG_OFFSET_Text(name) offsetof(PcbConfig, name)
#define PCB_CONFIG_OFFSET_Int(name) offsetof(PcbConfig, name)
#define PCB_CONFIG_OFFSET_Int8(name) offsetof(PcbConfig, name)
#define PCB_CONFIG_OFFSET_Long(name) offsetof(PcbConfig, name)
#define PCB_CONFIG_OFFSET_Flag(name) offsetof(PcbConfig, name)
#define PCB_CONFIG_OFFSET_Hex(name) offsetof(PcbConfig, name)
#define PCB_CONFIG_OFFSET_Letter(name) offsetof(PcbConfig, name)
#define PCB_CONFIG_OFFSET_IntArray(name) offsetof(PcbConfig, name)
#define PCB_CONFIG_OFFSET_Int8Array(name) offsetof(PcbConfig, name)
#define PCB_CONFIG_OFFSET_Ignored(name) 0
#define PCB_CONFIG_ENTRY(line, kind, size, name) \
  {line, LineKind::kind, size, PCB_CONFIG_OFFSET_##kind(name)},

constexpr LineEntry kLines[] = {PCB_CONFIG_LINES(PCB_CONFIG_ENTRY)};

// Returns the number of file lines an entry takes.
constexpr int LineSpan(const LineEntry& entry) {
  return entry.kind == LineKind::IntArray || entry.kind == LineKind::Int8Array ? entry.size : 1;
}

// Returns true when the table covers lines 1 to kLastLine without gap or overlap.
constexpr bool TableIsContiguous() {
  int next = 1;
  for (const LineEntry& entry : kLines) {
    if (entry.line != next) return false;
    next += LineSpan(entry);
  }
  return next == kLastLine + 1;
}
static_assert(TableIsContiguous(), "PCBOARD.DAT line table has a gap or an overlap");

// Reads one field of the entry (all its lines) into config.
void ReadEntry(const LineEntry& entry, PcbConfig& config) {
  char* field = reinterpret_cast<char*>(&config) + entry.offset;
  switch (entry.kind) {
    case LineKind::Text: ReadLineField(field, entry.size); break;
    case LineKind::Int: *reinterpret_cast<int16_t*>(field) = ReadIntField(); break;
    case LineKind::Int8:
      *reinterpret_cast<uint8_t*>(field) = static_cast<uint8_t>(ReadIntField());
      break;
    case LineKind::Long: *reinterpret_cast<int32_t*>(field) = ReadLongField(); break;
    case LineKind::Flag: *reinterpret_cast<bool*>(field) = ReadFlagField(); break;
    case LineKind::Hex: *reinterpret_cast<uint16_t*>(field) = ReadHexField(); break;
    case LineKind::Letter: {
      int16_t value = ReadIntField();
      *field = value == -1 ? 'Y' : value == 1 ? 'A' : 'N';
      break;
    }
    case LineKind::IntArray:
      for (int i = 0; i < entry.size; ++i) reinterpret_cast<int16_t*>(field)[i] = ReadIntField();
      break;
    case LineKind::Int8Array:
      for (int i = 0; i < entry.size; ++i)
        reinterpret_cast<uint8_t*>(field)[i] = static_cast<uint8_t>(ReadIntField());
      break;
    case LineKind::Ignored: {
      char ignored[kLineBufferSize];
      ReadLineField(ignored, sizeof ignored);
      break;
    }
  }
}

// Reads a text line whose leading dots are dropped before it is cut to size:
// ".ZIP" and "..ZIP" both give "ZIP".
void ReadDotlessText(char* dest, std::size_t size) {
  char text[kLineBufferSize];
  ReadLineField(text, sizeof text);
  StripLeading(text, '.');
  CopyBounded(dest, text, size);
}

// The port named on line 52 fixes its own interrupt line and base address.
void ApplyStandardPort(PcbConfig& config) {
  if (std::strncmp(config.ComPortName, "COM1", 4) == 0) {
    config.ComIrq = 4;
    config.ComBaseAddress = 0x3F8;
  } else if (std::strncmp(config.ComPortName, "COM2", 4) == 0) {
    config.ComIrq = 3;
    config.ComBaseAddress = 0x2F8;
  } else if (std::strncmp(config.ComPortName, "PORT", 4) == 0) {
    config.ComIrq = 0;
    config.ComBaseAddress = 0;
  }
}

}  // namespace

int ReadLineField(char* dest, int size) {
  char line[kLineBufferSize];
  if (ReadBufferedLine(line, sizeof line, PcbState().datFile) == -1) {
    if (size > 0) dest[0] = '\0';
    return -1;
  }
  TrimTrailing(line, ' ');
  CopyBounded(dest, line, static_cast<std::size_t>(size));
  return 0;
}

int16_t ReadIntField() {
  char text[kNumberFieldSize];
  ReadLineField(text, sizeof text);
  return static_cast<int16_t>(DecimalValue(text));
}

int32_t ReadLongField() {
  char text[kNumberFieldSize];
  ReadLineField(text, sizeof text);
  return DecimalValue(text);
}

bool ReadFlagField() { return ReadIntField() == -1; }

uint16_t ReadHexField() {
  char text[kNumberFieldSize];
  ReadLineField(text, sizeof text);
  return HexToInt(text);
}

void LoadPcboardDat() {
  PcbLibraryState& state = PcbState();
  if (state.pcboardDatPath.empty() ||
      OpenBufferedFile(state.pcboardDatPath.c_str(), kModeReadDenyNone, state.datFile) != 0) {
    FatalExit("Unable to open PCBOARD.DAT");
  }
  PcbConfig& config = state.config;
  std::memset(&config, 0, sizeof config);
  state.fileSettings = FileSettingsOf(config);

  ReadEntry(kLines[0], config);  // line 1, the version
  bool version15 = std::strstr(config.Version, "15.0") != nullptr;
  if (!version15 && std::strstr(config.Version, "14.5") == nullptr) {
    CloseBufferedFile(state.datFile);
    FatalExit("Wrong version of PCBOARD.DAT file");
  }

  for (std::size_t i = 1; i < sizeof kLines / sizeof kLines[0]; ++i) {
    const LineEntry& entry = kLines[i];
    if (entry.line >= kFirstExtendedLine && !version15) break;
    if (entry.line == 96) {
      ReadDotlessText(config.Line96, sizeof config.Line96);
      continue;
    }
    ReadEntry(entry, config);
    if (entry.line == 159) ApplyStandardPort(config);
    // A failure on a later line is logged as the file layer is set up now.
    state.fileSettings = FileSettingsOf(config);
  }
  CloseBufferedFile(state.datFile);
}
