// The file-area converter's three screen boxes, drawn with CP437 characters,
// and the safe copy of outside text for the screen.
#pragma once

#include <cstddef>

namespace areaxfer {

// Clears the screen and shows the title box.
void ShowBanner();

// Clears the screen and shows the usage box; the run then ends with exit
// code 1.
void ShowUsage();

// Clears the screen, shows the closing box and makes the cursor visible;
// the caller then ends the program with its own exit code.
void ShowClosingBox();

// Copies text into out (size bytes, NUL-terminated, cut to fit) for the
// screen: control characters become '?', so that a name, description or
// path from outside files cannot steer the terminal.
void ScreenText(const char* text, char* out, std::size_t size);

// The report of a file that opened but could not be written whole; one
// argument, its path.
inline constexpr char kUnableToWriteText[] = "\n\n*** Error, Unable to write %s ***\n\n";

// How a run ends before its last step: the step that stops it returns this,
// and the run function cleans up, shows it and ends the program.
struct RunEnd {
  int exitCode = 0;         // 0 while the run goes on
  bool closingBox = false;  // the closing box comes before text
  char text[200] = {};      // shown last, "" for none
};

// Returns an early end with exitCode, the closing box when closingBox, and
// text (copied, cut to fit; nullptr for none).
RunEnd EarlyEnd(int exitCode, bool closingBox = false, const char* text = nullptr);

// Returns the exit code of an end caused by the pending interrupt signal:
// keyCode (the code of the key SIGINT stands for) for SIGINT, 128 plus the
// signal's number for SIGTERM (143) and SIGHUP (129), as a shell reports a
// program that a signal ended.
int InterruptExitCode(int keyCode);

// Shows an early end: the closing box when it asks for one, then its text;
// makes the cursor visible.
void ShowRunEnd(const RunEnd& end);

}  // namespace areaxfer
