// The file-area converter's three screen boxes, drawn with CP437 characters,
// and the safe copy of outside text for the screen.
#pragma once

#include <cstddef>

// Clears the screen and shows the title box.
void ShowBanner();

// Clears the screen, shows the usage box and ends the program (exit code 1).
[[noreturn]] void ShowUsage();

// Clears the screen, shows the closing box and makes the cursor visible;
// the caller then ends the program with its own exit code.
void ShowClosingBox();

// Copies text into out (size bytes, NUL-terminated, cut to fit) for the
// screen: control characters become '?', so that a name, description or
// path from outside files cannot steer the terminal.
void ScreenText(const char* text, char* out, std::size_t size);
