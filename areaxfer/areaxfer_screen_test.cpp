// Tests of AREAXFER's screen in terminal windows of other sizes: where the
// progress figure is drawn and how the last line ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::TerminalOptions;
using platform::testing::TerminalScreen;

// A board of 60 one-file databases: more "Converting" lines than either
// window has rows, so both scroll.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs);
    vbbsfixture::WriteDbGroupCfg(vbbs, {vbbsfixture::MakeDbGroup('F', 'A')});
    platform::testing::WriteHostFile(vbbs.Host("V:\\PCB\\GEN\\.keep"), "");
    std::vector<VBBSDbConfig> configs;
    for (int i = 1; i <= kDatabases; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "DB%02d", i);
      configs.push_back(vbbsfixture::MakeDbConfig({.name = name, .description = "Area"}));
      vbbsfixture::WriteDatabase(vbbs, name, {{.fileName = "A.ZIP", .description = "A"}});
    }
    vbbsfixture::WriteDatabaseCfg(vbbs, configs);
    // A settings file is found: no line about its search.
    platform::testing::WriteHostFile(work / "SYSMIG.INI", "[AREAXFER]\r\nSkipCDs=Y\r\n");
  }

  // Runs a whole conversion in a terminal; returns the screen it leaves.
  TerminalScreen Run(const TerminalOptions& terminal, const std::string& console, bool quiet = true,
                     const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"/UP=N", "/UD=N", "/VM=V:\\VBBS", "/DL=V:\\PCB\\GEN"};
    if (quiet) args.push_back("--quiet");
    args.insert(args.end(), more.begin(), more.end());
    platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs, work.path());
    options.env.push_back("LC_ALL=C");
    options.env.push_back("SYSMIG_CONSOLE=" + console);
    TerminalScreen screen(1, 1);
    const auto result = platform::testing::RunInTerminal(vbbsfixture::kAreaxfer, args, options,
                                                         terminal, "", &screen);
    EXPECT_EQ(result.status, 0) << result.out;
    return screen;
  }

  static constexpr int kDatabases = 60;
  vbbsfixture::VBBSInstall vbbs;
  platform::testing::TempDir work;
};

// In every window the figure stands at column 56 of its own "Converting"
// line, whether the terminal answers position queries or the program
// follows the cursor itself.
TEST_F(ScreenTest, ProgressStandsOnItsConvertingLine) {
  for (const TerminalOptions& terminal :
       {TerminalOptions{50, 132, true}, TerminalOptions{50, 132, false},
        TerminalOptions{25, 80, true}, TerminalOptions{25, 80, false}}) {
    SCOPED_TRACE(std::to_string(terminal.rows) + (terminal.answersPosition ? " answers" : ""));
    const TerminalScreen screen = Run(terminal, "ascii");
    int converting = 0;
    // The screen as the closing box found it.
    for (const std::string& row : screen.RowsBeforeLastClear()) {
      if (row.rfind("Converting DB", 0) != 0) {
        EXPECT_EQ(row.find('%'), std::string::npos) << row;
        continue;
      }
      ++converting;
      EXPECT_EQ(row.size() > 55 ? row.substr(55) : "", "100%") << row;
    }
    // The Converting lines have scrolled everything else away.
    EXPECT_EQ(converting, terminal.rows - 1);
    // The shell's prompt starts on its own line.
    EXPECT_EQ(screen.cursorColumn(), 0);
  }
}

// Without a UTF-8 locale the terminal gets the boxes in ASCII, and the
// summary starts on the line below the closing box.
TEST_F(ScreenTest, BoxesInAsciiWithoutUtf8AndTheSummaryBelow) {
  const std::string border = "+" + std::string(64, '-') + "+";
  const std::string title = "|           VBBS To PCBoard file database conversion             |";
  const TerminalScreen screen = Run(TerminalOptions{50, 132, false}, "", false);
  const std::vector<std::string> rows = screen.Rows();
  int at = 0;
  while (at < screen.rows() && rows[at] != title) ++at;
  ASSERT_LT(at, screen.rows() - 2);
  EXPECT_EQ(rows[at - 1], border);
  EXPECT_EQ(rows[at + 1], border);
  EXPECT_EQ(rows[at + 2], "areaxfer: summary: 60 databases converted, 0 skipped");
  EXPECT_EQ(screen.cursorColumn(), 0);
}

// The screen is cleared twice before the conversion and once for the
// closing box: on a terminal the lines about what was not understood come
// after the closing box, where the sysop sees them.
TEST_F(ScreenTest, LinesAboutArgumentsStandBelowTheClosingBox) {
  const std::string title = "|           VBBS To PCBoard file database conversion             |";
  const TerminalScreen screen =
      Run(TerminalOptions{50, 132, false}, "ascii", false, {"UTILS", "/DIR=NOSUCH"});
  const std::vector<std::string> rows = screen.Rows();
  int at = 0;
  while (at < screen.rows() && rows[at] != title) ++at;
  ASSERT_LT(at, screen.rows() - 5);
  EXPECT_EQ(rows[at + 2],
            "areaxfer: \"UTILS\" was ignored: not a switch (a switch begins with / or -)");
  EXPECT_EQ(rows[at + 3], "areaxfer: /DIR=NOSUCH matched no file database: nothing was converted");
  EXPECT_EQ(rows[at + 4],
            "areaxfer: summary: 0 databases converted, 60 skipped (60 left out by /DIR=)");
}

}  // namespace

}  // namespace areaxfer
