// DOS path joining, shared by the settings reader, the VBBS readers and both
// programs.
#pragma once

#include <cstdint>

// Joins dir and name into out: dir up to its first NUL or blank, one
// backslash unless that part already ends in one, then name up to its first
// NUL or blank. out must be large enough (see MakeFilePathLength).
// Returns 0 when done, -1 when name is empty or begins with a space (out
// untouched), -2 when out is null.
int16_t MakeFilePath(const char* dir, const char* name, char* out);

// Returns the number of characters (terminator not counted) that MakeFilePath
// would write for dir and name, or -1 when it would refuse the name.
int MakeFilePathLength(const char* dir, const char* name);
