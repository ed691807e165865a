#include "areaxfer/dir_line.h"

// Fixture records are written with designated initializers naming only the
// fields a test cares about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::ReadHostFile;
using vbbsfixture::UploadDate;

TEST(DateParts, ReadMonthDayAndYearAtTheirOffsets) {
  struct Case {
    std::string date;
    int month, day, year;
  } const cases[] = {
      {"    JAN 05    95", 1, 5, 95},
      {"    dec 31    99", 12, 31, 99},
      {"    Jun  7     3", 6, 7, 3},
      {"    XYZ 12    94", 0, 12, 94},
      {"    JA", 0, 0, 0},
      {"    MAR -4    +9", 3, -4, 9},
      {"    APR xx    ", 4, 0, 0},
      {"    SEP 99999999999999", 9, 32767, 32767},
      {"    JUL \t 7   12", 7, 7, 12},
      {"    OCT 10    -99999999", 10, 10, -32768},
  };
  for (const auto& c : cases) {
    char field[44] = {};
    std::memcpy(field, c.date.data(), c.date.size());
    EXPECT_EQ(MonthFromDate(field), c.month) << c.date;
    EXPECT_EQ(DayFromDate(field), c.day) << c.date;
    EXPECT_EQ(YearFromDate(field), c.year) << c.date;
  }
}

// --- line formats -----------------------------------------------------------

TEST(DirLines, HeadingIsTheCp437BoxWithTheDescriptionRightAligned) {
  char field[34];
  vbbsfixture::SetText(field, "Uploads", ' ');  // blank-padded like VBBS does
  char out[400];
  const std::string expected =
      "\r\n"  // empty line
      "\xC9" +
      std::string(64, '\xCD') +
      "\xBB\r\n"                                 // top border
      "\xBA "                                    // left side, blank
      "                         Uploads"         // 32 columns
      "                               \xBA\r\n"  // 31 blanks, side
      "\xC8" +
      std::string(64, '\xCD') +
      "\xBC\r\n"  // bottom border
      "\r\n";     // empty line
  EXPECT_EQ(std::string(out, FormatDirHeading(out, field)), expected);

  // A description of the full 34 bytes (no NUL) shows its first 32.
  vbbsfixture::SetText(field, std::string(30, 'D') + "ABCD");
  const std::string heading(out, FormatDirHeading(out, field));
  EXPECT_EQ(heading.substr(70, 68),
            "\xBA " + std::string(30, 'D') + "AB" + std::string(31, ' ') + "\xBA\r\n");
}

TEST(DirLines, FileLineColumns) {
  VBBSFileRecord record = vbbsfixture::MakeFileRecord(
      {.fileName = "GAME.ZIP", .fileSize = 1234, .uploadDate = UploadDate("FEB", 3, 94)});
  char out[kDirLineMax];
  EXPECT_EQ(std::string(out, FormatFileLine(out, record, "A game")),
            "GAME.ZIP    "  // 1-12 name
            " "             // 13
            "    1234"      // 14-21 size
            "  "            // 22-23
            "02-03-94"      // 24-31 date
            "  "            // 32-33
            "A game" +
                std::string(38, ' ') +  // 34-77 description
                "\r\n");

  // A name longer than 12 is cut, a size of 9 digits widens the line, a
  // description longer than 44 is cut.
  record = vbbsfixture::MakeFileRecord({.fileName = "LONGFILENAME.ZIP",
                                        .fileSize = 123456789,
                                        .uploadDate = UploadDate("XXX", 9, 1)});
  EXPECT_EQ(std::string(out, FormatFileLine(out, record, std::string(45, 'z').c_str())),
            "LONGFILENAME 123456789  00-09-01  " + std::string(44, 'z') + "\r\n");

  record.fileSize = -5;
  EXPECT_EQ(std::string(out, FormatFileLine(out, record, "")).substr(12, 10), "       -5 ");
}

// The date in the file line for day and year fields as they may stand: one
// or two digits are taken as they are, anything else is read as a decimal
// number (blanks skipped, a sign, digits up to another character) and
// written with at least two digits.
TEST(DirLines, FileLineDateFromItsFields) {
  struct DateCase {
    const char* day;   // from offset 8 on
    const char* year;  // from offset 14 on
    std::string date;  // columns 24 on
  };
  const DateCase cases[] = {
      {"07", "94", "03-07-94"},     {"7 ", "5", "03-07-05"},   {" 7", "94", "03-07-94"},
      {"123", "94", "03-123-94"},   {"-3", "94", "03--03-94"}, {"ab", "94", "03-00-94"},
      {"9x", "1994", "03-09-1994"}, {"00", "00", "03-00-00"},  {"+8", "9 ", "03-08-09"},
  };
  for (const DateCase& c : cases) {
    VBBSFileRecord record = vbbsfixture::MakeFileRecord({.fileName = "A.ZIP", .fileSize = 1});
    std::string field = "    mar " + std::string(c.day);
    field.resize(14, ' ');
    field += c.year;
    std::memcpy(record.uploadDate, field.data(), field.size());
    char out[kDirLineMax];
    const std::string line(out, FormatFileLine(out, record, "x"));
    EXPECT_EQ(line.substr(23, c.date.size() + 2), c.date + "  ") << c.day << "/" << c.year;
  }
}

TEST(DirLines, ContinuationLineColumns) {
  char out[kDirLineMax];
  EXPECT_EQ(std::string(out, FormatContinuationLine(out, "more text")),
            "                               "               // 1-31 blanks
            "|"                                             // 32
            " "                                             // 33
            "more text                                   "  // 34-77
            "\r\n");
}

// The line layout of a real PCBoard listing: each of its entry lines,
// without the trailing blanks PCBoard does not need, is what the formatters
// give for the same fields.
TEST(DirLines, MatchTheLayoutOfARealListing) {
  const std::string real = ReadHostFile(SYSMIG_SOURCE_DIR "/testdata/realdata/dirfiles/DIR10");
  ASSERT_FALSE(real.empty());
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < real.size();) {
    const std::size_t end = real.find("\r\n", at);
    lines.push_back(real.substr(at, end - at));
    at = end == std::string::npos ? real.size() : end + 2;
  }
  ASSERT_GE(lines.size(), 18u);
  auto trimmed = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  char out[kDirLineMax];
  const VBBSFileRecord record = vbbsfixture::MakeFileRecord(
      {.fileName = "MYZ80111.ZIP", .fileSize = 105339, .uploadDate = UploadDate("May", 22, 93)});
  const std::string fileLine(out, FormatFileLine(out, record, lines[6].substr(33).c_str()));
  EXPECT_EQ(trimmed(fileLine.substr(0, fileLine.size() - 2)), lines[6]);
  for (int i = 7; i <= 15; ++i) {
    const std::string line(out, FormatContinuationLine(out, lines[i].substr(33).c_str()));
    EXPECT_EQ(trimmed(line.substr(0, line.size() - 2)), lines[i]) << "line " << i + 1;
  }
}

}  // namespace

}  // namespace areaxfer
