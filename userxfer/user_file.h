// Looks at the VBBS user file by itself, beside the VBBS library's reads:
// what lies after the records the user loop converts.
#pragma once

#include <string>

// User numbers of the VBBS user file are 16-bit.
constexpr int kHighestUserNumber = 32767;

// Returns the DOS path of USERFILE.DAT under the loaded system paths, or ""
// when it cannot be made.
std::string UserFilePath();

// Returns the number of whole records after record emptyRecord, up to
// kHighestUserNumber, whose alias is not empty: the users a loop that ended
// at the empty alias of emptyRecord left behind. Returns 0 when emptyRecord
// is not (or no longer) a whole record with an empty alias: the loop then
// met the end of the file.
int UsersAfter(int emptyRecord);

// Returns true when the user file holds a user after the last one that a
// 16-bit user number can reach.
bool MoreUsersThanNumbers();
