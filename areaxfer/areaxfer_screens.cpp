// The title, usage and closing boxes. Each row is 0xBA, 64 characters, 0xBA;
// the borders are 0xC9/0xC8, 64 times 0xCD, 0xBB/0xBC.
#include "areaxfer/areaxfer_screens.h"

#include <csignal>
#include <cstddef>
#include <cstdio>

#include "areaxfer/screen_calls.h"
#include "platform/console.h"
#include "platform/system.h"

namespace areaxfer {

namespace {

// Adjacent literals join into one: three lines of 20 and one of 4 give 64. It is a macro because
// only literals can be joined this way in the constexpr arrays below.
#define SIXTY_FOUR_DOUBLE_LINES                                                      \
  "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD" \
  "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD" \
  "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD" \
  "\xCD\xCD\xCD\xCD"

constexpr char kTopBorder[] = "\xC9" SIXTY_FOUR_DOUBLE_LINES "\xBB";
constexpr char kBottomBorder[] = "\xC8" SIXTY_FOUR_DOUBLE_LINES "\xBC";

#undef SIXTY_FOUR_DOUBLE_LINES

// Box rows: the 64 characters between the two 0xBA.
constexpr const char* kTitleRows[] = {
    "           VBBS To PCBoard file database conversion    V1.0     ",
    "                                                                ",
};

// Each row must be exactly 64 characters, padded with spaces: PrintBox neither pads nor measures,
// so a shorter one would pull the right edge in.
constexpr const char* kUsageRows[] = {
    "           VBBS To PCBoard file database conversion             ",
    "                                                                ",
    "  Syntax:                                                       ",
    "                                                                ",
    "  AREAXFER    [options]                                         ",
    "                                                                ",
    "     Options:                                                   ",
    "      /UD=   Use FILE_ID.DIZ descriptions  {Y|n}                ",
    "      /SC=   Skip CDROM file directories {Y|n}                  ",
    "      /VM=   VBBS Main Directory                                ",
    "                                                                ",
    "      /UP=   Update PCBoard configuration files {Y|n}           ",
    "      /PD=   PCBOARD.DAT file path and name                     ",
    "      /DL=   Directory to generate desc files in                ",
    "      /FC=   Conference Number to add file areas to  (0)        ",
    "      /DS=   Default directory sort field for PCBoard (1)       ",
    "      /AB=   Ask before overwriting PCBoard files {Y|n}         ",
    "                                                                ",
    "      /TEMP= Temporary work directory                           ",
    "      /DIR= The VBBS file database name to convert (ALL)        ",
};

constexpr const char* kClosingRows[] = {
    "           VBBS To PCBoard file database conversion             ",
};

// Prints a line break, the top border, the rows (each with a line break) and
// the bottom border.
template <std::size_t N>
void PrintBox(const char* const (&rows)[N]) {
  // N is deduced from the array, so boxes may differ in their number of rows. No line break
  // follows the bottom border; what comes next is up to the caller, and ShowBanner adds two.
  platform::ConsoleWrite("\n");
  platform::ConsoleWrite(kTopBorder);
  platform::ConsoleWrite("\n");
  for (const char* row : rows) {
    platform::ConsoleWrite("\xBA");
    platform::ConsoleWrite(row);
    platform::ConsoleWrite("\xBA\n");
  }
  platform::ConsoleWrite(kBottomBorder);
}

}  // namespace

void ShowBanner() {
  ClearScreen();
  PrintBox(kTitleRows);
  platform::ConsoleWrite("\n\n");
}

void ShowUsage() {
  ClearScreen();
  PrintBox(kUsageRows);
}

void ShowClosingBox() {
  ClearScreen();
  PrintBox(kClosingRows);
  CursorOn();
}

RunEnd EarlyEnd(int exitCode, bool closingBox, const char* text) {
  RunEnd end;
  end.exitCode = exitCode;
  end.closingBox = closingBox;
  // The text is copied, so the caller's buffer may go away, and it is cut after 199 characters.
  // The "%s" keeps a percent sign in a path from being read as a format. With nullptr, end.text
  // stays empty as initialised.
  if (text != nullptr) std::snprintf(end.text, sizeof end.text, "%s", text);
  return end;
}

int InterruptExitCode(int keyCode) {
  // A signal must already be pending, since the result is built from its number. It is fetched
  // once, so the test and the sum see the same signal.
  const int caught = platform::PendingInterrupt();
  return caught == SIGINT ? keyCode : 128 + caught;
}

void ShowRunEnd(const RunEnd& end) {
  // The box has to come first: showing it clears the screen, which would wipe the text.
  if (end.closingBox) ShowClosingBox();
  platform::ConsoleWrite(end.text);
  CursorOn();
}

void ScreenText(const char* text, char* out, std::size_t size) {
  std::size_t n = 0;
  // The test on n + 1 keeps one byte for the NUL, so size must be at least 1. With size 4,
  // "A\tBCD" becomes "A?B".
  for (; text[n] != '\0' && n + 1 < size; ++n) {
    // Without the cast, CP437 bytes from 0x80 up would be negative where char is signed, fall
    // below 0x20 and turn into '?'.
    const unsigned char c = static_cast<unsigned char>(text[n]);
    out[n] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  out[n] = '\0';
}

}  // namespace areaxfer
