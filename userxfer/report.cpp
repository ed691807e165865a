/*
 * Collects report text in one block and writes it to the file when the next text no longer fits,
 * on FlushReport or on CloseReport. Handle 0 marks the state without a report, in which writing
 * and flushing do nothing. The Format functions only build strings; the Write functions hand them
 * to WriteReport or, for lines the operator also sees, to ShowAndReport.
 */
#include "userxfer/report.h"

#include <cstring>

#include "platform/block_writer.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "settings/text_tools.h"
#include "userxfer/field_text.h"
#include "userxfer/user_record.h"

namespace userxfer {

namespace {

// The run goes on without lost text, but not as if the report were whole:
// the operator is told once.
void ShowWriteFailure(Report& report) {
  if (report.writeFailureShown) return;
  report.writeFailureShown = true;
  platform::ConsoleWrite(WritingError(report.path).c_str());
}

// Writes the waiting text. Returns false when the write failed.
bool WriteReportBlock(Report& report) {
  // Taken before the flush, which empties the block: a smaller count coming back means lost text.
  const std::size_t waiting = report.block.used;
  if (platform::FlushBlock(report.block) == waiting) return true;
  ShowWriteFailure(report);
  return false;
}

// WriteReport's result is dropped here, so the operator sees the text even with no report or a
// failing one.
void ShowAndReport(Report& report, const std::string& text) {
  platform::ConsoleWrite(text.data(), text.size());
  WriteReport(report, text.c_str());
}

}  // namespace

bool IsNoReportPath(const char* path) { return texttools::StartsWithNoCase(path, "NONE"); }

bool OpenReport(Report& report, const char* path) {
  // Runs for NONE too: text waiting for an earlier report still goes to that file and its handle
  // is not lost. If the create then fails, the report stays closed.
  CloseReport(report);
  if (IsNoReportPath(path)) return true;
  // Held exclusively while written: a second run cannot replace it.
  int handle = platform::FileCreate(path, platform::kShareDenyAll);
  if (handle < 0) return false;
  report.block.handle = handle;
  report.block.used = 0;
  report.path = path;
  report.writeFailureShown = false;
  return true;
}

void FlushReport(Report& report) {
  if (report.block.handle != 0) WriteReportBlock(report);
}

void CloseReport(Report& report) {
  FlushReport(report);
  if (report.block.handle != 0) platform::FileClose(report.block.handle);
  // Makes a second CloseReport, or a later WriteReport, do nothing instead of using a closed
  // handle.
  report.block.handle = 0;
}

bool WriteReport(Report& report, const char* text) {
  platform::BlockWriter& block = report.block;
  if (block.handle == 0) return false;
  const std::size_t length = std::strlen(text);
  // A text that does not fit first sends out the waiting block, which keeps the file in order. If
  // that write fails the result is false, although this text is still taken below: what was lost
  // is the earlier text.
  bool written = platform::BlockFits(block, length) || WriteReportBlock(report);
  if (platform::BlockFits(block, length)) {
    platform::AppendToBlock(block, text, length);
  } else if (platform::FileWrite(block.handle, text, length) != static_cast<long>(length)) {
    // Longer than a block: written at once.
    ShowWriteFailure(report);
    written = false;
  }
  return written;
}

void ShowAndReport(Report& report, const char* text) {
  platform::ConsoleWrite(text);
  WriteReport(report, text);
}

std::string FormatReportDate(const platform::LocalDateTime& when) {
  static const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // A weekday out of range becomes Sun and a month out of range Jan, so neither lookup gets a bad
  // index.
  int weekday = when.weekday >= 0 && when.weekday < 7 ? when.weekday : 0;
  int month = when.month >= 1 && when.month <= 12 ? when.month : 1;
  // The remainders hold the fields to their widths: the year 12026 prints as 2026, and the date
  // stays at 24 characters.
  return FormatText("%s %s %02d %02d:%02d:%02d %04d", kDays[weekday],
                    texttools::MonthAbbreviation(month), when.day % 100, when.hour % 100,
                    when.minute % 100, when.second % 100, when.year % 10000);
}

std::string FormatReportBanner(const char* usersPath, const char* infPath, int extraNumber,
                               const char* dateFormat, const char* mainDir,
                               int expiredSecurityLevel, const platform::LocalDateTime& when) {
  std::string banner = FormatText("\nUSERXFER  Conversion                    %s\n\n",
                                  FormatReportDate(when).c_str());
  banner += FormatText("PCBoard User file output: %s\n", usersPath);
  banner += FormatText("PCBoard User Info file output: %s\n", infPath);
  if (extraNumber != 0) {
    banner +=
        FormatText("VBBS expiration date is in Extra%i,  Format is %s \n", extraNumber, dateFormat);
  } else {
    banner += "No Expiration information will be converted\n";
  }
  banner += FormatText("VBBS main directory specification: %s\n", mainDir);
  banner += FormatText("Default Expired security level is: %i\n\n\n", expiredSecurityLevel);
  return banner;
}

void WriteReportBanner(Report& report, const char* usersPath, const char* infPath, int extraNumber,
                       const char* dateFormat, const char* mainDir, int expiredSecurityLevel) {
  WriteReport(report, FormatReportBanner(usersPath, infPath, extraNumber, dateFormat, mainDir,
                                         expiredSecurityLevel, platform::LocalNow())
                          .c_str());
}

std::string FormatReportUserLine(int userNumber, const PcbUserRecord& pcbRecord) {
  // Trailing blanks would count towards the 25 columns, and a padded name would then not move to
  // the right.
  std::string_view name =
      texttools::TrimTrailingBlanks(texttools::FieldText(pcbRecord.name, sizeof pcbRecord.name));
  std::string_view city = texttools::FieldText(pcbRecord.city, sizeof pcbRecord.city);
  // The views need not end in a zero byte, so %.*s gets their lengths. A number above 99999 is not
  // cut but shifts the line.
  return FormatText("%-5i %25.*s %24.*s\n", userNumber, static_cast<int>(name.size()), name.data(),
                    static_cast<int>(city.size()), city.data());
}

void WriteReportUserLine(Report& report, int userNumber, const PcbUserRecord& pcbRecord) {
  ShowAndReport(report, FormatReportUserLine(userNumber, pcbRecord));
}

std::string FormatSecurityTable(const SecurityCounts& counts) {
  std::string table =
      "\n\nThe following security levels are in use and should be defined\n"
      "to the PCBoard PWRD file.\n";
  table += "\nSEC   No. of Users\n\n";
  // The int counter can reach 256 and end the loop, where a byte would wrap from 255 to 0. Levels
  // without users get no row.
  for (int level = 0; level < 256; ++level) {
    if (counts[level] > 0) table += FormatText("%-3i       %u\n", level, counts[level]);
  }
  return table;
}

void WriteSecurityTable(Report& report, const SecurityCounts& counts) {
  ShowAndReport(report, FormatSecurityTable(counts));
}

std::string WritingError(const std::string& path) {
  return "\n\n***  ERROR writing " + path + " ***\n";
}

}  // namespace userxfer
