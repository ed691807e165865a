// Small shared helpers: DOS path joining, ASCII upper case, file name
// comparison, a whole-second wait and the four console calls of the
// file-area converter (80x25 text screen, rows and columns counted from 0).
#pragma once

#include <cstdint>

#include "settings/text_tools.h"

// Joins dir and name into out: dir up to its first NUL or blank, one
// backslash unless that part already ends in one, then name up to its first
// NUL or blank. out must be large enough (see MakeFilePathLength).
// Returns 0 when done, -1 when name is empty or begins with a space (out
// untouched), -2 when out is null.
int16_t MakeFilePath(const char* dir, const char* name, char* out);

// Returns the number of characters (terminator not counted) that MakeFilePath
// would write for dir and name, or -1 when it would refuse the name.
int MakeFilePathLength(const char* dir, const char* name);

// UpperAscii (settings/text_tools.h): DOS names, switches and signatures
// compare case-blind in ASCII only.
using texttools::UpperAscii;

// Cuts a and b in place at their first space within the first 260
// characters, then compares them without regard to case. Returns 0 when
// equal, 1 when different.
int16_t CompareFilePaths(char* a, char* b);

// Waits until the clock shows at least seconds more whole seconds than at
// the start (between seconds - 1 and seconds), giving the processor away
// meanwhile.
void WaitSeconds(int16_t seconds);

// Clears the 80x25 screen to blanks; the cursor stays where it was.
void ClearScreen();

// Makes the cursor visible again with its shape kept.
void CursorOn();

// Hides the cursor; its shape is kept for CursorOn.
void CursorOff();

// Returns the cursor position: row in the high byte, column in the low byte.
int16_t GetCursorPos();
