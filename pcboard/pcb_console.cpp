// Console routines and the fatal exit of the PCBoard access library.
#include "pcboard/pcb_console.h"

#include <cstring>

#include "pcboard/pcb_state.h"
#include "platform/console.h"
#include "platform/system.h"

namespace {

constexpr int kScreenCells = kScreenColumns * kScreenRowCount;
constexpr uint8_t kNormalAttribute = 0x07;
constexpr uint8_t kBrightWhite = 0x0F;
constexpr int kSilentFrequency = 18;
constexpr long kTimerClock = 1193181;
constexpr uint8_t kGateBits = 0x03;

// Scan lines per card row (monochrome, colour, EGA/VGA) and cursor kind.
constexpr uint16_t kCursorShapes[3][4] = {
    {0x2000, 0x0B0C, 0x000D, 0x070D},
    {0x2000, 0x0607, 0x0007, 0x0307},
    {0x2000, 0x0607, 0x0007, 0x0307},
};

}  // namespace

void SetCursorPosition(int column, int row) { platform::ConsoleMoveCursor(row, column); }

uint16_t CursorShapeFor(int kind) {
  if (kind < 0 || kind > 3) kind = kCursorNormal;
  const PcbLibraryState& state = PcbState();
  return kCursorShapes[(state.colorCard ? 1 : 0) + (state.egaVgaCard ? 1 : 0)][kind];
}

void SetCursorShape(int kind) {
  uint16_t shape = CursorShapeFor(kind);
  PcbState().cursorShape = shape;
  // A terminal has one cursor shape: only hidden or shown is visible.
  platform::ConsoleShowCursor((shape & 0x2000) == 0);
}

void ClearVideoScreen() {
  for (uint16_t& cell : PcbState().screen)
    cell = static_cast<uint16_t>(kNormalAttribute << 8 | ' ');
  platform::ConsoleClear();
}

void WriteTextAt(int column, int row, const char* text, uint8_t attribute) {
  uint16_t* screen = PcbState().screen;
  int first = row * kScreenColumns + column;
  std::size_t length = strlen(text);
  for (std::size_t i = 0; i < length; ++i) {
    long cell = first + static_cast<long>(i);
    if (cell < 0) continue;
    if (cell >= kScreenCells) break;
    screen[cell] = static_cast<uint16_t>(attribute << 8 | static_cast<unsigned char>(text[i]));
  }
  if (!platform::StdoutIsTerminal()) {
    // No screen to place it on: the text as a line of its own.
    platform::ConsoleWrite(text, length);
    platform::ConsoleWrite("\n", 1);
    return;
  }
  int savedRow, savedColumn;
  platform::ConsoleCursorPosition(&savedRow, &savedColumn);
  platform::ConsoleSetAttribute(attribute);
  // Row by row, so a long text continues at the start of the next row.
  std::size_t done = 0;
  int cell = first < 0 ? 0 : first;
  if (first < 0) done = static_cast<std::size_t>(-first);
  while (done < length && cell < kScreenCells) {
    int rowCells = kScreenColumns - cell % kScreenColumns;
    std::size_t part =
        length - done < static_cast<std::size_t>(rowCells) ? length - done : rowCells;
    platform::ConsoleMoveCursor(cell / kScreenColumns, cell % kScreenColumns);
    platform::ConsoleWrite(text + done, part);
    done += part;
    cell += static_cast<int>(part);
  }
  platform::ConsoleSetAttribute(kNormalAttribute);
  platform::ConsoleMoveCursor(savedRow, savedColumn);
}

void SpeakerOn(int frequency) {
  if (frequency <= kSilentFrequency) return;
  PcbLibraryState& state = PcbState();
  state.speakerDivisor = static_cast<uint16_t>(kTimerClock / frequency);
  state.speakerGate |= kGateBits;
}

void SpeakerOff() { PcbState().speakerGate &= static_cast<uint8_t>(~kGateBits); }

void Beep(int frequency, uint16_t duration) {
  SpeakerOn(frequency);
  // The terminal bell stands in for the tone.
  if (PcbState().speakerGate & kGateBits) platform::ConsoleBeep(duration * 10);
  Delay(duration);
  SpeakerOff();
}

void CalibrateDelay() {
  // Delay sleeps on the host clock, so one block is the whole 10 ms.
  PcbState().delayUnits = 1;
}

void Delay(uint16_t units) {
  if (units == 0 || PcbState().delayUnits == 0) return;
  platform::SleepMilliseconds(static_cast<int>(units) * 10);
}

void ReleaseTimeSlice() { platform::ReleaseTimeSlice(); }

void FatalExit(const char* message) {
  Beep(1000, 30);
  ClearVideoScreen();
  WriteTextAt(0, 0, message, kBrightWhite);
  WriteTextAt(0, 1, "Exiting to DOS!", kBrightWhite);
  SetCursorPosition(0, 3);
  SetCursorShape(kCursorNormal);
  Delay(300);
  platform::ExitProgram(99);
}
