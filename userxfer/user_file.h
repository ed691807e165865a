// Looks at the VBBS user file by itself, beside the VBBS library's reads:
// what lies after the records the user loop converts.
#pragma once

#include <string>

struct VBBSUserRecord;

namespace userxfer {

// User numbers of the VBBS user file are 16-bit.
constexpr int kHighestUserNumber = 32767;

// Returns the DOS path of USERFILE.DAT under the loaded system paths, or ""
// when it cannot be made.
std::string UserFilePath();

// Returns user n (1, 2, ...) of the VBBS user file when the user loop
// converts it, or nullptr when the loop ends before it: past
// kHighestUserNumber, or at a record with an empty alias (the end of the
// file reads as one). *usersLeft is then the users the loop leaves
// unconverted: 0 for none, their number after an empty alias, or -1 for
// users past kHighestUserNumber (not counted). The record is the VBBS
// library's and good until its next read.
const VBBSUserRecord* UserToConvert(int n, int* usersLeft);

}  // namespace userxfer
