// The run's report file (LF line ends) and the table of security levels.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"

struct PcbUserRecord;

// Users converted per security level 0 to 255, all 0 at start.
extern uint32_t securityCounts[256];

// Creates (or truncates) the report file at path. Returns true when the
// report is open; a path beginning with "NONE" (any case) opens nothing and
// returns true as well, since no report was asked for.
bool OpenReport(const char* path);

// Writes what the report holds so far into its file (it is written a block
// at a time, and at the end of the program); a failed write is shown on the
// screen once.
void FlushReport();

// Writes what the report holds and closes it, if open; WriteReport then does
// nothing.
void CloseReport();

// Returns true when path asks for no report (begins with NONE, any case).
bool IsNoReportPath(const char* path);

// Appends text to the report when it is open. Returns true when the text
// went into the report; false with no report, or when the write it caused
// failed (the first failed write is shown on the screen; the run goes on).
bool WriteReport(const char* text);

// Returns the date and time as the 24 characters Www Mmm dd hh:mm:ss yyyy.
std::string FormatReportDate(const platform::LocalDateTime& when);

// Returns the heading lines of the report for a run at the given time.
std::string FormatReportBanner(const char* usersPath, const char* infPath, int extraNumber,
                               const char* dateFormat, const char* mainDir,
                               int expiredSecurityLevel, const platform::LocalDateTime& when);

// Writes the heading lines, dated now, into the report (nothing on screen).
void WriteReportBanner(const char* usersPath, const char* infPath, int extraNumber,
                       const char* dateFormat, const char* mainDir, int expiredSecurityLevel);

// Returns the report line of user n: number, name right-aligned, city.
std::string FormatReportUserLine(int userNumber, const PcbUserRecord& pcbRecord);

// Prints the line of user n on screen and writes it into the report.
void WriteReportUserLine(int userNumber, const PcbUserRecord& pcbRecord);

// Returns the table of the security levels counted in securityCounts.
std::string FormatSecurityTable();

// Prints the security level table on screen and writes it into the report.
void WriteSecurityTable();

// Prints text on screen and writes it into the report.
void ShowAndReport(const char* text);
