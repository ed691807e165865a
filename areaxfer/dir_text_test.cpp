// What goes into a DIR file is text: a control character in a file name
// from a VBBS record (an ESC would reach every caller's terminal) is written
// as '_' and warned of; a size beyond the 8-column field, a negative size
// and an upload date that is not a date are warned of and written as they
// always were.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "areaxfer/board_fixture.h"

namespace areaxfer {

namespace {

using boardfixture::ProcessResult;
using boardfixture::RunProcess;

class DirText : public boardfixture::Board {};

TEST_F(DirText, ControlCharactersAndOddFieldsAreWarnedOfByDatabaseFileAndValue) {
  const std::string date = vbbsfixture::UploadDate("MAR", 7, 95);
  vbbsfixture::WriteDatabase(
      vbbs_, "FILES",
      {{.fileName = "A\x1b[2J.ZIP", .description = "clears", .uploadDate = date},
       {.fileName = "B\x7f\x01.ZIP", .description = "rubout", .uploadDate = date},
       {.fileName = "NEG.ZIP", .description = "negative", .fileSize = -5, .uploadDate = date},
       {.fileName = "BIG.ZIP", .description = "big", .fileSize = 123456789, .uploadDate = date},
       {.fileName = "DATE.ZIP", .description = "odd", .uploadDate = "    XYZ 45    95"},
       {.fileName = "NODATE.ZIP", .description = "none"},
       {.fileName = "FINE.ZIP", .description = "fine", .fileSize = 99999999, .uploadDate = date}});
  const ProcessResult result = RunProcess(
      vbbsfixture::kAreaxfer, {"/UP=N", "/UD=N", "/VM=V:\\VBBS", "/DL=C:\\PCB\\GEN"}, Options());
  EXPECT_EQ(result.status, 0) << result.out;
  const std::string dir = Dir("FILES");
  EXPECT_EQ(dir.find('\x1b'), std::string::npos);
  EXPECT_EQ(dir.find('\x7f'), std::string::npos);
  // File name in 12 columns, a blank, the size right-aligned in 8 (a longer
  // one widens the line), two blanks, the date, two blanks, the description.
  auto line = [](const char* name, long size, const char* date, const char* text) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "\r\n%-12s %8ld  %s  %s", name, size, date, text);
    return std::string(buffer);
  };
  for (const std::string& expected :
       {line("A_[2J.ZIP", 0, "03-07-95", "Clears"), line("B__.ZIP", 0, "03-07-95", "Rubout"),
        line("NEG.ZIP", -5, "03-07-95", "Negative"), line("BIG.ZIP", 123456789, "03-07-95", "Big"),
        line("DATE.ZIP", 0, "00-45-95", "Odd"), line("FINE.ZIP", 99999999, "03-07-95", "Fine")}) {
    EXPECT_NE(dir.find(expected), std::string::npos) << expected << dir;
  }
  const std::vector<std::string> warnings = {
      // The warning shows the name as the screen does: a control character as '?'.
      "database FILES, file A?[2J.ZIP: a control character in the file name, written as _\n",
      "database FILES, file B??.ZIP: a control character in the file name, written as _\n",
      "database FILES, file NEG.ZIP: size -5 is negative\n",
      "database FILES, file BIG.ZIP: size 123456789 does not fit the 8-column field\n",
      "database FILES, file DATE.ZIP: upload date \"    XYZ 45    95\" is not a date\n",
  };
  for (const std::string& warning : warnings) {
    EXPECT_NE(result.err.find(warning), std::string::npos) << warning << result.err;
  }
  for (const char* quiet : {"NODATE.ZIP", "FINE.ZIP"}) {
    EXPECT_EQ(result.err.find(std::string("file ") + quiet), std::string::npos) << result.err;
  }
}

}  // namespace

}  // namespace areaxfer
