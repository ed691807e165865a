// Tests of AREAXFER's screen in terminal windows of other sizes: where the
// progress figure is drawn and how the last line ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "vbbsdata/program_fixture.h"
#include "vbbsdata/vbbs_fixture.h"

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
  }

  // Runs a whole conversion in a terminal; returns the screen it leaves.
  TerminalScreen Run(const TerminalOptions& terminal, const std::string& console) {
    platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs, work.path());
    options.env.push_back("LC_ALL=C");
    options.env.push_back("SYSMIG_CONSOLE=" + console);
    TerminalScreen screen(1, 1);
    const auto result = platform::testing::RunInTerminal(
        vbbsfixture::kAreaxfer, {"/UP=N", "/UD=N", "/VM=V:\\VBBS", "/DL=V:\\PCB\\GEN"}, options,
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
    for (const std::string& row : screen.Rows()) {
      if (row.rfind("Converting DB", 0) != 0) {
        EXPECT_EQ(row.find('%'), std::string::npos) << row;
        continue;
      }
      ++converting;
      EXPECT_EQ(row.size() > 55 ? row.substr(55) : "", "100%") << row;
    }
    // The screen ends with the closing box's last rows; the Converting lines
    // fill what is left above them.
    EXPECT_GE(converting, terminal.rows - 12);
    // The shell's prompt starts on its own line.
    EXPECT_EQ(screen.cursorColumn(), 0);
  }
}

// Without a UTF-8 locale the terminal gets the boxes in ASCII; asked for,
// the raw CP437 bytes.
TEST_F(ScreenTest, BoxesInAsciiWithoutUtf8) {
  const std::string border = "+" + std::string(64, '-') + "+";
  const std::string title = "|           VBBS To PCBoard file database conversion             |";
  const TerminalScreen ascii = Run(TerminalOptions{50, 132, false}, "");
  EXPECT_EQ(ascii.Row(ascii.cursorRow() - 3), border);
  EXPECT_EQ(ascii.Row(ascii.cursorRow() - 2), title);
  EXPECT_EQ(ascii.Row(ascii.cursorRow() - 1), border);
}

}  // namespace
