// The VBBS readers' two small helpers: the file name comparison of the
// database search and the whole-second wait before a retry.
#pragma once

#include <cstdint>

// Cuts a and b in place at their first space within the first 260
// characters, then compares them without regard to case. Returns 0 when
// equal, 1 when different.
int16_t CompareFilePaths(char* a, char* b);

// Waits until the clock shows at least seconds more whole seconds than at
// the start (between seconds - 1 and seconds), giving the processor away
// meanwhile.
void WaitSeconds(int16_t seconds);
