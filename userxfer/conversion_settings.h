// The user converter's settings for one run.
#pragma once

namespace userxfer {

// The values of one run. Paths hold at most 63 characters. The defaults
// are those of the table of options (a test checks that they agree).
struct UserConversionSettings {
  char MainVBBSDir[64] = "\\VBBS";   // VBBS main directory
  char ExpiresExtraVar[3] = "0";     // Extra field number of the date, as text
  char DateFormat[13] = "~";         // layout of the date; '~' = not set
  char PCBuser[64] = "USERS";        // USERS file to write
  char Report[64] = "USERXFER.RPT";  // report file, or NONE...
  int ExpiredSecurityLevel = 20;     // written into every user's record
  long HighestConference = 0;        // highest PCBoard conference in use
};

}  // namespace userxfer
