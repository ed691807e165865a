// The console over a POSIX terminal or plain standard streams.
#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"

namespace platform {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kPositionQueryMilliseconds = 200;

// Unicode code points of CP437 bytes 0x80-0xFF.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

std::string pending;  // console output not yet written
bool cursorVisible = true;
bool attributeSet = false;
int trackedRow = 0;
int trackedColumn = 0;

// Keyboard state.
int waitingKey = -1;  // a key read by KeyWaiting, not yet taken
bool inputEnded = false;
bool rawMode = false;
struct termios savedTermios;

// How bytes 0x80-0xFF reach standard output.
enum class HighBytes {
  kRaw,    // as they are (CP437)
  kUtf8,   // as the UTF-8 of their CP437 characters
  kAscii,  // box drawing as '+', '-' and '|', blocks as '#', others as '?'
};

// Returns true when the locale's character set, as LC_ALL, LC_CTYPE and
// LANG name it, is UTF-8.
bool LocaleIsUtf8() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  std::string lowered = locale != nullptr ? locale : "";
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered.find("utf-8") != std::string::npos || lowered.find("utf8") != std::string::npos;
}

// Returns the translation of this run: SYSMIG_CONSOLE (cp437, utf8, ascii)
// when set, else UTF-8 on a UTF-8 locale, else ASCII on a terminal (its
// character set cannot show CP437) and raw bytes into files and pipes.
HighBytes Translation() {
  static int decided = -1;
  if (decided < 0) {
    const char* choice = getenv("SYSMIG_CONSOLE");
    HighBytes mode;
    if (choice != nullptr && strcmp(choice, "cp437") == 0) {
      mode = HighBytes::kRaw;
    } else if (choice != nullptr && strcmp(choice, "utf8") == 0) {
      mode = HighBytes::kUtf8;
    } else if (choice != nullptr && strcmp(choice, "ascii") == 0) {
      mode = HighBytes::kAscii;
    } else if (LocaleIsUtf8()) {
      mode = HighBytes::kUtf8;
    } else {
      mode = StdoutIsTerminal() ? HighBytes::kAscii : HighBytes::kRaw;
    }
    decided = static_cast<int>(mode);
  }
  return static_cast<HighBytes>(decided);
}

// Returns the ASCII stand-in of CP437 byte c (0x80-0xFF), from the Unicode
// character it stands for.
char AsciiStandIn(unsigned char c) {
  const uint16_t code = kCp437High[c - 0x80];
  if (code == 0x2502 || code == 0x2551) return '|';  // vertical lines
  if (code == 0x2500 || code == 0x2550) return '-';  // horizontal lines
  if (code >= 0x2500 && code <= 0x257F) return '+';  // corners and crossings
  if (code >= 0x2580 && code <= 0x259F) return '#';  // blocks and shades
  return '?';
}

// Returns the rows and columns of the window on a terminal, else 25 and 80.
void WindowSize(int* rows, int* columns) {
  *rows = kRows;
  *columns = kColumns;
  struct winsize size = {};
  if (StdoutIsTerminal() && ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
    *rows = size.ws_row;
    *columns = size.ws_col;
  }
}

// Whether the last byte written to standard output was a line end (true
// before the first one), and whether the error output is the same open file
// (-1 until asked): where both meet, an error line starts on a line of its own.
bool stdoutLineEnded = true;
int errorSharesStdout = -1;

// Returns true when file descriptors 1 and 2 are the same open file or the
// same terminal (the same device and inode).
bool ErrorSharesStdout() {
  if (errorSharesStdout < 0) {
    struct stat out = {}, err = {};
    errorSharesStdout = fstat(1, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
                        out.st_ino == err.st_ino;
  }
  return errorSharesStdout == 1;
}

void WriteAll(int fd, const char* data, std::size_t n) {
  if (n > 0 && (fd == 1 || (fd == 2 && errorSharesStdout == 1))) {
    stdoutLineEnded = data[n - 1] == '\n';
  }
  while (n > 0) {
    ssize_t written = write(fd, data, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    n -= static_cast<std::size_t>(written);
  }
}

void AppendUtf8(std::string* out, uint32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Follows the cursor through the text as the screen moves it.
void Track(const char* text, std::size_t n) {
  int rows, columns;
  WindowSize(&rows, &columns);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++trackedRow;
      trackedColumn = 0;  // the C library writes CR LF for a line break
    } else if (c == '\r') {
      trackedColumn = 0;
    } else if (c == '\b') {
      if (trackedColumn > 0) --trackedColumn;
    } else if (c == '\a') {
    } else if (++trackedColumn >= columns) {
      trackedColumn = 0;
      ++trackedRow;
    }
    if (trackedRow >= rows) trackedRow = rows - 1;
  }
}

// Writes a control sequence, on a terminal only.
void Control(const char* sequence) {
  if (!StdoutIsTerminal()) return;
  pending += sequence;
  ConsoleFlush();
}

// The last output on a terminal ends with a line break, so the shell's
// prompt starts on a line of its own.
void EndOpenLine() {
  if (StdoutIsTerminal() && trackedColumn != 0) {
    WriteAll(1, "\n", 1);
    trackedColumn = 0;
  }
}

// Error lines kept while the screen is in use (see DeferErrorLinesOnTerminal).
bool deferringErrorLines = false;
std::string deferredErrorLines;

// Where the texts of the error lines also go (see SetErrorLineSink).
void (*errorLineSink)(void* context, const char* text) = nullptr;
void* errorLineSinkContext = nullptr;

void FinishAtExit() {
  ConsoleFlush();
  ShowDeferredErrorLines();
  EndOpenLine();
}

// Makes sure FinishAtExit runs at the program's end.
void FinishAtExitOnce() {
  static bool registered = false;
  if (!registered) {
    registered = true;
    atexit(FinishAtExit);
  }
}

bool StdinIsTerminal() {
  static int answer = -1;
  if (answer < 0) answer = isatty(0) ? 1 : 0;
  return answer == 1;
}

void RestoreAtExit() { RestoreTerminal(); }

// Puts the terminal into non-canonical, no-echo mode (until RestoreTerminal).
void EnterRawMode() {
  if (rawMode || !StdinIsTerminal()) return;
  if (tcgetattr(0, &savedTermios) != 0) return;
  AddExitHook(RestoreAtExit);
  struct termios raw = savedTermios;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &raw) == 0) rawMode = true;
}

void LeaveRawMode() {
  if (!rawMode) return;
  tcsetattr(0, TCSANOW, &savedTermios);
  rawMode = false;
}

// Returns true when standard input can be read within timeoutMs.
bool InputReady(int timeoutMs) {
  struct pollfd poller = {0, POLLIN, 0};
  return poll(&poller, 1, timeoutMs) > 0 && (poller.revents & (POLLIN | POLLHUP)) != 0;
}

// Reads one byte of standard input; -1 at end of input, kKeyInterrupted when
// an interrupt signal is pending.
int ReadByte() {
  unsigned char c;
  for (;;) {
    if (PendingInterrupt() != 0) return kKeyInterrupted;
    ssize_t n = read(0, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    inputEnded = true;
    return -1;
  }
}

// Asks the terminal where the cursor is. Returns false when it does not answer.
bool QueryCursor(int* row, int* column) {
  static bool terminalAnswers = true;  // after one silence, track instead
  if (!terminalAnswers || !StdoutIsTerminal() || !StdinIsTerminal()) return false;
  bool wasRaw = rawMode;
  EnterRawMode();
  if (!rawMode) return false;
  ConsoleFlush();
  WriteAll(1, "\x1b[6n", 4);
  std::string answer;
  bool ok = false;
  while (InputReady(kPositionQueryMilliseconds)) {
    int c = ReadByte();
    if (c < 0) break;
    if (c == 0x1b && !answer.empty()) {
      answer.clear();
    }
    if (answer.empty() && c != 0x1b) {
      if (waitingKey < 0) waitingKey = c;  // a key typed ahead of the answer
      continue;
    }
    answer.push_back(static_cast<char>(c));
    if (c == 'R') {
      int r = 0, col = 0;
      ok = sscanf(answer.c_str(), "\x1b[%d;%dR", &r, &col) == 2;
      if (ok) {
        *row = r - 1;
        *column = col - 1;
      }
      break;
    }
  }
  if (!wasRaw) LeaveRawMode();
  if (!ok) terminalAnswers = false;
  return ok;
}

}  // namespace

bool StdoutIsTerminal() {
  static int answer = -1;
  if (answer < 0) answer = isatty(1) ? 1 : 0;
  return answer == 1;
}

void ConsoleWrite(const char* text, std::size_t n) {
  FinishAtExitOnce();
  Track(text, n);
  const HighBytes mode = Translation();
  if (mode == HighBytes::kRaw) {
    pending.append(text, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        pending.push_back(static_cast<char>(c));
      } else if (mode == HighBytes::kUtf8) {
        AppendUtf8(&pending, kCp437High[c - 0x80]);
      } else {
        pending.push_back(AsciiStandIn(c));
      }
    }
  }
  if (StdoutIsTerminal() || pending.size() >= 4096) ConsoleFlush();
}

void ConsoleWrite(const char* text) { ConsoleWrite(text, strlen(text)); }

void ConsolePrintf(const char* format, ...) {
  char stackBuffer[512];
  va_list args;
  va_start(args, format);
  int needed = vsnprintf(stackBuffer, sizeof(stackBuffer), format, args);
  va_end(args);
  if (needed < 0) return;
  if (static_cast<std::size_t>(needed) < sizeof(stackBuffer)) {
    ConsoleWrite(stackBuffer, static_cast<std::size_t>(needed));
    return;
  }
  std::vector<char> heapBuffer(static_cast<std::size_t>(needed) + 1);
  va_start(args, format);
  vsnprintf(heapBuffer.data(), heapBuffer.size(), format, args);
  va_end(args);
  ConsoleWrite(heapBuffer.data(), static_cast<std::size_t>(needed));
}

void ErrorWrite(const char* text) {
  ConsoleFlush();
  const std::size_t n = strlen(text);
  if (n > 0 && ErrorSharesStdout()) {
    // On a terminal the cursor tells (control sequences end lines too);
    // into a shared file or pipe, the last byte of the standard output.
    const bool lineOpen = StdoutIsTerminal() ? trackedColumn != 0 : !stdoutLineEnded;
    if (lineOpen) WriteAll(2, "\n", 1);
    if (StdoutIsTerminal() && text[n - 1] == '\n') trackedColumn = 0;
  }
  WriteAll(2, text, n);
}

void ErrorLine(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (errorLineSink != nullptr) errorLineSink(errorLineSinkContext, text);
  std::string line = ProgramName();
  line += ": ";
  line += text;
  line += "\n";
  if (deferringErrorLines) {
    deferredErrorLines += line;
    return;
  }
  ConsoleFlush();
  EndOpenLine();  // on a terminal the line starts on a line of its own
  ErrorWrite(line.c_str());
}

void SetErrorLineSink(void (*sink)(void* context, const char* text), void* context) {
  errorLineSink = sink;
  errorLineSinkContext = context;
}

void DeferErrorLinesOnTerminal() {
  if (!StdoutIsTerminal() || !isatty(2)) return;
  FinishAtExitOnce();
  deferringErrorLines = true;
}

void ShowDeferredErrorLines() {
  deferringErrorLines = false;
  if (deferredErrorLines.empty()) return;
  ConsoleFlush();
  EndOpenLine();
  ErrorWrite(deferredErrorLines.c_str());
  deferredErrorLines.clear();
}

const char* ProgramName() {
#if defined(__APPLE__)
  return getprogname();
#else
  return program_invocation_short_name;
#endif
}

void ConsoleFlush() {
  if (pending.empty()) return;
  WriteAll(1, pending.data(), pending.size());
  pending.clear();
}

void ConsoleClear() { Control("\x1b[0m\x1b[2J"); }

void ConsoleShowCursor(bool visible) {
  if (!visible) AddExitHook(RestoreAtExit);
  cursorVisible = visible;
  Control(visible ? "\x1b[?25h" : "\x1b[?25l");
}

bool ConsoleCursorVisible() { return cursorVisible; }

void ConsoleMoveCursor(int row, int column) {
  int rows, columns;
  WindowSize(&rows, &columns);
  trackedRow = row < 0 ? 0 : row >= rows ? rows - 1 : row;
  trackedColumn = column < 0 ? 0 : column >= columns ? columns - 1 : column;
  char sequence[32];
  snprintf(sequence, sizeof(sequence), "\x1b[%d;%dH", trackedRow + 1, trackedColumn + 1);
  Control(sequence);
}

void ConsoleCursorPosition(int* row, int* column) {
  int r, c;
  if (QueryCursor(&r, &c)) {
    trackedRow = r;
    trackedColumn = c;
  }
  *row = trackedRow;
  *column = trackedColumn;
}

void ConsoleSetAttribute(int attribute) {
  static const int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  char sequence[48];
  snprintf(sequence, sizeof(sequence), "\x1b[0;%d;%d%s%sm", 30 + kAnsiColour[attribute & 7],
           40 + kAnsiColour[(attribute >> 4) & 7], (attribute & 0x08) ? ";1" : "",
           (attribute & 0x80) ? ";5" : "");
  attributeSet = true;
  AddExitHook(RestoreAtExit);
  Control(sequence);
}

void ConsoleBeep(int milliseconds) {
  (void)milliseconds;  // a terminal bell has its own length
  Control("\a");
}

bool KeyWaiting() {
  if (waitingKey >= 0) return true;
  if (inputEnded) return false;
  // No echo from before the text asking for the key is shown on.
  EnterRawMode();
  ConsoleFlush();
  if (!InputReady(0)) return false;
  int key = ReadByte();
  if (key >= 0) waitingKey = key;
  return key >= 0;
}

int ReadKey() {
  if (waitingKey >= 0) {
    int key = waitingKey;
    waitingKey = -1;
    return key;
  }
  if (inputEnded) return -1;
  EnterRawMode();
  ConsoleFlush();
  return ReadByte();
}

bool ReadInputLine(char* line, std::size_t size) {
  ConsoleFlush();
  LeaveRawMode();
  std::size_t kept = 0;
  bool any = false;
  int c = waitingKey;
  waitingKey = -1;
  if (c < 0 && !inputEnded) c = ReadByte();
  if (c == kKeyInterrupted) c = -1;
  while (c >= 0 && c != '\n') {
    any = true;
    if (c != '\r' && kept + 1 < size) line[kept++] = static_cast<char>(c);
    c = inputEnded ? -1 : ReadByte();
    if (c == kKeyInterrupted) c = -1;
  }
  if (c == '\n') any = true;
  if (size > 0) line[kept] = '\0';
  return any;
}

namespace {

// Writes what puts the attributes and the cursor back when the program
// changed them (async-signal-safe).
void WriteTerminalResets() {
  if (attributeSet) WriteAll(1, "\x1b[0m", 4);
  if (!cursorVisible) WriteAll(1, "\x1b[?25h", 6);
}

}  // namespace

void RestoreTerminal() {
  LeaveRawMode();
  if (StdoutIsTerminal() && (attributeSet || !cursorVisible)) {
    ConsoleFlush();
    WriteTerminalResets();
  }
  attributeSet = false;
  cursorVisible = true;
}

void RestoreTerminalFromSignal() {
  LeaveRawMode();
  if (StdoutIsTerminal()) {
    WriteTerminalResets();
    if (trackedColumn != 0) WriteAll(1, "\n", 1);
  }
}

namespace {

// Hands the console's share of program end to platform/system.cpp before main.
struct ConsoleSeamSetter {
  ConsoleSeamSetter() {
    SetConsoleSeam({ConsoleFlush, RestoreTerminal, RestoreTerminalFromSignal});
  }
} consoleSeamSetter;

}  // namespace

}  // namespace platform
