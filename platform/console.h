// The local console: standard output and the keyboard.
//
// Screen texts are CP437 bytes. On a UTF-8 locale (or SYSMIG_CONSOLE=utf8)
// bytes 0x80-0xFF are translated to UTF-8. With SYSMIG_CONSOLE=ascii, and
// by default on a terminal whose locale is not UTF-8, box drawing becomes
// '+', '-' and '|'. Otherwise (or SYSMIG_CONSOLE=cp437) they are written
// raw. Control sequences (clear, cursor) are written only when standard
// output is a terminal, so a log holds only the texts. On a terminal the
// cursor is kept within the window's real size, and the last output of the
// program ends with a line break.
#pragma once

#include <cstddef>

namespace platform {

// Returns true when standard output is a terminal.
bool StdoutIsTerminal();

// Writes n CP437 bytes to standard output (translated as described above).
void ConsoleWrite(const char* text, std::size_t n);

// Writes a NUL-terminated CP437 text to standard output.
void ConsoleWrite(const char* text);

// printf into the console; the result is written with ConsoleWrite.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a text to the error output, untranslated.
void ErrorWrite(const char* text);

// printf into one line of the error output: the program's name, ": ", the
// text and a line break.
void ErrorLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// From now on hands the text of each ErrorLine (without the program's name
// and line end) to sink, with context, when it is made (also while lines are
// deferred); nullptr stops it.
void SetErrorLineSink(void (*sink)(void* context, const char* text), void* context);

// From now on, when standard output and the error output are both
// terminals, keeps the lines of ErrorLine instead of writing them, for a
// program whose screen clearing would wipe them; they are written by
// ShowDeferredErrorLines, at the latest at the program's end.
void DeferErrorLinesOnTerminal();

// Writes the lines kept since DeferErrorLinesOnTerminal, on a line of their
// own, and writes later ones at once again.
void ShowDeferredErrorLines();

// Returns the name the program was started under, without its folder.
const char* ProgramName();

// Flushes pending console output.
void ConsoleFlush();

// Clears the screen to blanks; the cursor stays where it was.
void ConsoleClear();

// Hides or shows the cursor; its shape is kept.
void ConsoleShowCursor(bool visible);

// Returns true while the cursor is visible (the state last set).
bool ConsoleCursorVisible();

// Places the cursor at row, column (counted from 0). Terminal only.
void ConsoleMoveCursor(int row, int column);

// Reads the cursor position (counted from 0): from the terminal when it
// answers, else as tracked from what was written.
void ConsoleCursorPosition(int* row, int* column);

// Sets the PC text attribute (foreground bits 0-3, background 4-6, blink 7)
// for following output, as SGR colours. Terminal only.
void ConsoleSetAttribute(int attribute);

// Sounds the terminal bell (an audible signal of about the given length).
void ConsoleBeep(int milliseconds);

// Returns true when a key is waiting (never blocks). On a non-terminal input
// each byte is a key; at end of input no key is waiting.
bool KeyWaiting();

// ReadKey's result when an interrupt signal was caught while it waited.
constexpr int kKeyInterrupted = -2;

// Reads one key without echo, waiting for it. Returns the byte, -1 at end
// of input, or kKeyInterrupted when an interrupt signal is pending.
int ReadKey();

// Reads one line of standard input (without its line end) into line, at most
// size - 1 characters kept. Returns false at end of input with nothing read.
bool ReadInputLine(char* line, std::size_t size);

// Puts the terminal back into the mode found at start (used on every exit).
void RestoreTerminal();

// What RestoreTerminal does, with only async-signal-safe calls and without
// flushing pending output: for a handler of a signal that ends the program.
void RestoreTerminalFromSignal();

}  // namespace platform
