// The file-area converter's three screen boxes, drawn with CP437 characters.
#pragma once

// Clears the screen and shows the title box.
void ShowBanner();

// Clears the screen, shows the usage box and ends the program (exit code 1).
[[noreturn]] void ShowUsage();

// Clears the screen, shows the closing box and makes the cursor visible;
// the caller then ends the program with its own exit code.
void ShowClosingBox();
