// The run's report file (LF line ends) and the table of security levels.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/block_writer.h"
#include "platform/system.h"
#include "platform/undo_journal.h"

namespace userxfer {

struct PcbUserRecord;

// Users converted per security level 0 to 255.
using SecurityCounts = std::array<uint32_t, 256>;

// The report of a run: open with its file, or none (handle 0).
struct Report {
  platform::BlockWriter block;  // the text not yet written; block.handle 0: no report
  std::string path;             // the open report's path, for the message of a failed write
  std::string newPath;          // OpenReportBeside: the new file until KeepReport, else ""
  bool writeFailureShown = false;
};

// Creates (or truncates) the report file at path. Returns true when the
// report is open; a path beginning with "NONE" (any case) opens nothing and
// returns true as well, since no report was asked for.
bool OpenReport(Report& report, const char* path);

// Opens the report as OpenReport does, but into a new file beside path (its
// name with ".NEW" added) until KeepReport moves it over the report, so that
// a run that stops before leaves the old report as it was (DropReport). A
// link, a folder or a device at path counts as a report that cannot be
// created. journal (when not null) notes the new file first. Returns as
// OpenReport.
bool OpenReportBeside(Report& report, const char* path, platform::UndoJournal* journal);

// Moves the new file of OpenReportBeside over the report, after journal
// (when not null) noted the old one. Returns true when moved or when there
// was nothing to move; false when it could not be moved (the new file is
// dropped and the report closed).
bool KeepReport(Report& report, platform::UndoJournal* journal);

// Closes and deletes the new file of OpenReportBeside: the old report stays
// as it was. Does nothing once KeepReport moved it.
void DropReport(Report& report);

// Writes what the report holds so far into its file (it is written a block
// at a time); a failed write is shown on the screen once.
void FlushReport(Report& report);

// Writes what the report holds and closes it, if open; WriteReport then does
// nothing.
void CloseReport(Report& report);

// Returns true when path asks for no report (begins with NONE, any case).
bool IsNoReportPath(const char* path);

// Appends text to the report when it is open. Returns true when the text
// went into the report; false with no report, or when the write it caused
// failed (the first failed write is shown on the screen; the run goes on).
bool WriteReport(Report& report, const char* text);

// Returns the date and time as the 24 characters Www Mmm dd hh:mm:ss yyyy.
std::string FormatReportDate(const platform::LocalDateTime& when);

// Returns the heading lines of the report for a run at the given time.
std::string FormatReportBanner(const char* usersPath, const char* infPath, int extraNumber,
                               const char* dateFormat, const char* mainDir,
                               int expiredSecurityLevel, const platform::LocalDateTime& when);

// Writes the heading lines, dated now, into the report (nothing on screen).
void WriteReportBanner(Report& report, const char* usersPath, const char* infPath, int extraNumber,
                       const char* dateFormat, const char* mainDir, int expiredSecurityLevel);

// Returns the report line of user n: number, name right-aligned, city.
std::string FormatReportUserLine(int userNumber, const PcbUserRecord& pcbRecord);

// Prints the line of user n on screen and writes it into the report.
void WriteReportUserLine(Report& report, int userNumber, const PcbUserRecord& pcbRecord);

// Returns the table of the security levels counted in counts.
std::string FormatSecurityTable(const SecurityCounts& counts);

// Prints the security level table on screen and writes it into the report.
void WriteSecurityTable(Report& report, const SecurityCounts& counts);

// Prints text on screen and writes it into the report.
void ShowAndReport(Report& report, const char* text);

// Returns the message of a failed write to the file at path, for the screen
// (and the report, where it is not the report that failed).
std::string WritingError(const std::string& path);

}  // namespace userxfer
