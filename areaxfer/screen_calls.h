// The four console calls of the file-area converter, on the 80x25 text
// screen (rows and columns counted from 0).
#pragma once

#include <cstdint>

namespace areaxfer {

// Clears the 80x25 screen to blanks; the cursor stays where it was.
void ClearScreen();

// Makes the cursor visible again with its shape kept.
void CursorOn();

// Hides the cursor; its shape is kept for CursorOn.
void CursorOff();

// Returns the cursor position: row in the high byte, column in the low byte.
int16_t GetCursorPos();

}  // namespace areaxfer
