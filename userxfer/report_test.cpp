/*
 * Checks the report's strings against literals and its file handling against a file in a temporary
 * folder. The file tests write through the fixture's Report, then flush or close it before reading
 * the file back, because text may wait in the block until then. CaptureScreen collects what is
 * printed meanwhile, so screen and file are checked apart.
 */
#include "userxfer/report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/fault.h"
#include "platform/test_support.h"
#include "testing/vbbs_fixture.h"
#include "userxfer/user_record.h"
#include "userxfer/userxfer_fixture.h"

namespace userxfer {

namespace {

using userxferfixture::CaptureScreen;

using platform::testing::ReadHostFile;

TEST(ReportDateTest, TwentyFourCharactersWithEnglishNames) {
  struct Case {
    platform::LocalDateTime when;
    const char* text;
  };
  // The fields run year, month, day, hour, minute, second, weekday, with Sunday as 0. 9 July 1999
  // was a Friday, yet weekday 6 must give Sat: the name comes from the field and is not worked out
  // from the date.
  const Case cases[] = {
      {{1995, 12, 31, 23, 59, 58, 0}, "Sun Dec 31 23:59:58 1995"},
      {{2026, 1, 2, 3, 4, 5, 5}, "Fri Jan 02 03:04:05 2026"},
      {{2000, 2, 29, 0, 0, 0, 2}, "Tue Feb 29 00:00:00 2000"},
      {{1999, 7, 9, 12, 30, 0, 6}, "Sat Jul 09 12:30:00 1999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatReportDate(c.when), c.text);
    EXPECT_EQ(FormatReportDate(c.when).size(), 24u);
  }
}

const platform::LocalDateTime kRunTime{1996, 3, 5, 14, 7, 9, 2};

TEST(ReportBannerTest, HeadingWithExpirationField) {
  EXPECT_EQ(FormatReportBanner("C:\\PCB\\MAIN\\USERS", "C:\\PCB\\MAIN\\USERS.INF", 3, "MM/DD/YY",
                               "C:\\VBBS", 20, kRunTime),
            "\nUSERXFER  Conversion                    Tue Mar 05 14:07:09 1996\n\n"
            "PCBoard User file output: C:\\PCB\\MAIN\\USERS\n"
            "PCBoard User Info file output: C:\\PCB\\MAIN\\USERS.INF\n"
            "VBBS expiration date is in Extra3,  Format is MM/DD/YY \n"
            "VBBS main directory specification: C:\\VBBS\n"
            "Default Expired security level is: 20\n\n\n");
}

// With extra number 0 the format "~" must not show up in the heading.
TEST(ReportBannerTest, HeadingWithoutExpiration) {
  EXPECT_EQ(FormatReportBanner("USERS", "USERS.INF", 0, "~", "\\VBBS", 100, kRunTime),
            "\nUSERXFER  Conversion                    Tue Mar 05 14:07:09 1996\n\n"
            "PCBoard User file output: USERS\n"
            "PCBoard User Info file output: USERS.INF\n"
            "No Expiration information will be converted\n"
            "VBBS main directory specification: \\VBBS\n"
            "Default Expired security level is: 100\n\n\n");
}

// Zeroing first gives the fields not set here a known value.
PcbUserRecord RecordWith(const std::string& name, const std::string& city) {
  PcbUserRecord pcb;
  std::memset(&pcb, 0, sizeof pcb);
  vbbsfixture::SetText(pcb.name, name, ' ');
  vbbsfixture::SetText(pcb.city, city, ' ');
  return pcb;
}

TEST(ReportUserLineTest, NumberNameRightAlignedAndCity) {
  struct Case {
    int number;
    std::string name;
    std::string line;
  };
  const std::string city = "SPRINGFIELD, IL         ";
  // JOHN SMITH has 10 characters, so 15 blanks bring it to 25 columns. Number 123456 is wider than
  // its 5 columns and moves the rest one place right; an empty name still takes 25 blanks.
  const Case cases[] = {
      {1, "JOHN SMITH", "1     " + std::string(15, ' ') + "JOHN SMITH " + city + "\n"},
      {12345, "ABCDEFGHIJKLMNOPQRSTUVWXY", "12345 ABCDEFGHIJKLMNOPQRSTUVWXY " + city + "\n"},
      {123456, "A", "123456 " + std::string(24, ' ') + "A " + city + "\n"},
      {7, "", "7     " + std::string(25, ' ') + " " + city + "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatReportUserLine(c.number, RecordWith(c.name, city)), c.line) << c.name;
  }
}

class SecurityTableTest : public ::testing::Test {
 protected:
  // The braces zero all 256 counts; without them the values would be indeterminate and rows for
  // unused levels could appear.
  SecurityCounts securityCounts{};
  Report report_;
};

const char kTableHead[] =
    "\n\nThe following security levels are in use and should be defined\n"
    "to the PCBoard PWRD file.\n"
    "\nSEC   No. of Users\n\n";

// Levels are set out of order and include 0 and 255, the ends of the array, so a loop that misses
// either end fails here.
TEST_F(SecurityTableTest, RowsForLevelsInUseInAscendingOrder) {
  securityCounts[20] = 1;
  securityCounts[10] = 2;
  securityCounts[0] = 3;
  securityCounts[255] = 40000;
  EXPECT_EQ(FormatSecurityTable(securityCounts), std::string(kTableHead) +
                                                     "0         3\n"
                                                     "10        2\n"
                                                     "20        1\n"
                                                     "255       40000\n");
}

TEST_F(SecurityTableTest, NoUsersNoRows) {
  EXPECT_EQ(FormatSecurityTable(securityCounts), kTableHead);
}

TEST_F(SecurityTableTest, ScreenAndReportGetTheSameLines) {
  platform::testing::TempDir dir;
  const std::string report = dir / "USERXFER.RPT";
  ASSERT_TRUE(OpenReport(report_, report.c_str()));
  securityCounts[10] = 1;
  PcbUserRecord pcb = RecordWith("JOHN SMITH", "ROME,  X");
  std::string screen = CaptureScreen([&] {
    WriteReportUserLine(report_, 1, pcb);
    WriteSecurityTable(report_, securityCounts);
  });
  // Until this call the lines may still wait in the block, and the file would read short.
  CloseReport(report_);
  std::string expected = FormatReportUserLine(1, pcb) + FormatSecurityTable(securityCounts);
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(ReadHostFile(report), expected);
  EXPECT_EQ(expected.find('\r'), std::string::npos);
}

TEST_F(SecurityTableTest, NoReportStillShowsTheScreen) {
  // Only the beginning counts, so NoNe.TXT asks for no report as well. OpenReport answers true
  // with nothing open, the text meant for the report alone must not reach the screen, and the
  // empty table shows just its heading.
  for (const char* none : {"NONE", "none", "NoNe.TXT"}) {
    EXPECT_TRUE(IsNoReportPath(none));
    EXPECT_TRUE(OpenReport(report_, none));
    std::string screen = CaptureScreen([&] {
      WriteReport(report_, "only the report\n");
      WriteSecurityTable(report_, securityCounts);
    });
    EXPECT_EQ(screen, kTableHead) << none;
  }
  EXPECT_FALSE(IsNoReportPath("NON"));
  EXPECT_FALSE(IsNoReportPath("REPORT"));
}

class ReportFileTest : public ::testing::Test {
 protected:
  Report report_;
};

TEST_F(ReportFileTest, CreatedAnewAndAppendedTo) {
  platform::testing::TempDir dir;
  const std::string report = dir / "USERXFER.RPT";
  // This is 31 characters against the 8 written below: without truncation the old tail would
  // remain after them.
  platform::testing::WriteHostFile(report, "an older report that is longer\n");
  ASSERT_TRUE(OpenReport(report_, report.c_str()));
  WriteReport(report_, "one\n");
  WriteReport(report_, "two\n");
  CloseReport(report_);
  WriteReport(report_, "after closing\n");
  EXPECT_EQ(ReadHostFile(report), "one\ntwo\n");
  EXPECT_FALSE(OpenReport(report_, (dir / "MISSING/USERXFER.RPT").c_str()));
}

TEST_F(ReportFileTest, TextsAcrossBlocksComeOutWholeAndInOrder) {
  // Short lines that fill several blocks, and one text longer than a block.
  platform::testing::TempDir dir;
  const std::string report = dir / "USERXFER.RPT";
  ASSERT_TRUE(OpenReport(report_, report.c_str()));
  std::string expected;
  for (int n = 0; n < 3000; ++n) {
    const std::string line = std::to_string(n) + " a line of a user in the report\n";
    WriteReport(report_, line.c_str());
    expected += line;
    // Lines may still wait in the block when the 100000 characters arrive; they must reach the
    // file first or the order breaks.
    if (n == 1500) {
      const std::string big(100000, 'b');
      WriteReport(report_, big.c_str());
      expected += big;
    }
  }
  // The report stays open after this, and the next line must land behind what the file already
  // holds.
  FlushReport(report_);
  EXPECT_EQ(ReadHostFile(report), expected);
  WriteReport(report_, "last\n");
  CloseReport(report_);
  EXPECT_EQ(ReadHostFile(report), expected + "last\n");
}

TEST_F(ReportFileTest, AFailedReportWriteIsShownOnceAndTheRunGoesOn) {
  platform::testing::TempDir dir;
  const std::string report = dir / "USERXFER.RPT";
  ASSERT_TRUE(OpenReport(report_, report.c_str()));
  // This only fills the block, so the fault set next hits the write that FlushReport makes.
  WriteReport(report_, "lost\n");
  platform::InjectFault(platform::FaultKind::kWrite, 1, 29);
  std::string screen = CaptureScreen([&] { FlushReport(report_); });
  platform::ClearFaults();
  EXPECT_EQ(screen, "\n\n***  ERROR writing " + report + " ***\n");
  // The failed flush has emptied the block, so new text is accepted and written, while the lost
  // text is not tried again.
  EXPECT_TRUE(WriteReport(report_, "kept\n"));
  screen = CaptureScreen([&] { CloseReport(report_); });
  EXPECT_EQ(screen, "");
  EXPECT_EQ(ReadHostFile(report), "kept\n");
}

TEST_F(ReportFileTest, BannerGoesIntoTheReportOnly) {
  platform::testing::TempDir dir;
  const std::string report = dir / "USERXFER.RPT";
  ASSERT_TRUE(OpenReport(report_, report.c_str()));
  // The heading carries the current time, so the parts around the date are checked instead of the
  // whole text.
  std::string screen = CaptureScreen(
      [&] { WriteReportBanner(report_, "USERS", "USERS.INF", 0, "~", "\\VBBS", 20); });
  CloseReport(report_);
  EXPECT_EQ(screen, "");
  std::string text = ReadHostFile(report);
  // The date starts after 41 characters (a line end, 20 of title, 20 blanks) and ends at 41 + 24 =
  // 65. A shorter text stops the test here, before substr could throw.
  ASSERT_GT(text.size(), 66u);
  EXPECT_EQ(text.substr(0, 41), "\nUSERXFER  Conversion                    ");
  EXPECT_EQ(text.substr(65, 2), "\n\n");  // 24 characters of date and time
  EXPECT_NE(text.find("No Expiration information will be converted\n"), std::string::npos);
}

}  // namespace

}  // namespace userxfer
