// The user converter's settings: "SYSMIG.INI" keys and command-line switches.
#pragma once

#include <string>

// The values of one run. Paths hold at most 63 characters.
struct UserConversionSettings {
  char MainVBBSDir[64] = "\\VBBS";     // VBBS main directory
  char ExpiresExtraVar[3] = "0";       // Extra field number of the date, as text
  char DateFormat[13] = "~";           // layout of the date; '~' = not set
  char PCBuser[64] = "USERS";          // USERS file to write
  char Report[64] = "USERXFER.RPT";    // report file, or NONE...
  int ExpiredSecurityLevel = 20;       // written into every user's record
  long HighestConference = 0;          // highest PCBoard conference in use
};

// Returns the settings read from "SYSMIG.INI": MainVBBSDir, ExpiresExtraVar
// and DateFormat from section "ACCTKEEP", PCBuser and Report from
// "USERXFER", each falling back to "COMMON" and then to its default.
UserConversionSettings ReadUserSettings();

// Applies the switches among args (those beginning with '-' or '/') to
// settings from left to right; other arguments are ignored.
void ApplyUserSwitches(UserConversionSettings* settings, int argc, char** argv);

// Replaces a DateFormat beginning with "VBBS" (any case) by "YYMMDD".
void NormaliseDateFormat(UserConversionSettings* settings);

// Returns the path of USERS.INF: PCBuser, '.', "INF".
std::string InfFilePath(const UserConversionSettings& settings);

// Returns ExpiresExtraVar read as a decimal number (0 for none).
int ExtraNumberOf(const UserConversionSettings& settings);
