// Tests of the console through a pipe and through a pseudo-terminal.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/test_support.h"

namespace platform {
namespace {

using testing::ProcessOptions;
using testing::RunInTerminal;
using testing::RunProcess;

const std::string kProbe = CONSOLE_PROBE_PATH;

ProcessOptions WithEnv(std::vector<std::string> env, std::string input = "") {
  ProcessOptions options;
  options.env = std::move(env);
  options.input = std::move(input);
  return options;
}

TEST(ConsoleTest, TextTranslationFollowsLocaleAndOverride) {
  // 0xC9 0xCD 0xBB: the top of a double box; 0x41 stays ASCII.
  const std::string box = "write:A\\xc9\\xcd\\xbb";
  struct Case {
    std::vector<std::string> env;
    std::string out;
  } cases[] = {
      {{"LC_ALL=C", "LANG=C"}, "A\xc9\xcd\xbb"},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=en_US.UTF-8"}, "A\u2554\u2550\u2557"},
      {{"LC_ALL=C.utf8"}, "A\u2554\u2550\u2557"},
      {{"LC_ALL=C", "SYSMIG_CONSOLE=utf8"}, "A\u2554\u2550\u2557"},
      {{"LC_ALL=C.UTF-8", "SYSMIG_CONSOLE=cp437"}, "A\xc9\xcd\xbb"},
      {{"LC_ALL=C.UTF-8", "SYSMIG_CONSOLE=ascii"}, "A+-+"},
  };
  for (const Case& c : cases) {
    auto result = RunProcess(kProbe, {box}, WithEnv(c.env));
    EXPECT_EQ(result.out, c.out) << c.env[0];
  }
}

TEST(ConsoleTest, AsciiStandsInForEveryBoxDrawingByte) {
  // Single and double lines, their corners and crossings, shades, blocks,
  // and a letter with no ASCII form.
  auto result = RunProcess(kProbe,
                           {"write:\xb3\xba\xc4\xcd\xda\xbf\xc0\xd9\xc9\xbb\xc8\xbc\xc5\xce\xb4\xcc"
                            "\xb0\xb1\xb2\xdb\xdc\xdf\x82 ~"},
                           WithEnv({"SYSMIG_CONSOLE=ascii"}));
  EXPECT_EQ(result.out, "||--++++++++++++######? ~");
}

// On a terminal the default follows the locale: UTF-8 where it is UTF-8,
// else ASCII, since such a terminal cannot show CP437; asked for, raw bytes.
TEST(ConsoleTest, TerminalWithoutUtf8DrawsAscii) {
  struct Case {
    std::vector<std::string> env;
    std::string out;
  } cases[] = {
      {{"LC_ALL=C", "LANG=C"}, "A+-+|"},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=en_US.ISO-8859-1"}, "A+-+|"},
      {{"LC_ALL=C.UTF-8"}, "A\u2554\u2550\u2557\u2551"},
      {{"LC_ALL=C", "SYSMIG_CONSOLE=cp437"}, "A\xc9\xcd\xbb\xba"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.back());
    auto result = RunInTerminal(kProbe, {"write:A\\xc9\\xcd\\xbb\\xba"}, WithEnv(c.env), "");
    EXPECT_EQ(result.out, c.out + "\r\n");
  }
}

// The last output ends with a line break on a terminal (the shell's prompt
// starts on its own line), only when it did not already; never in a pipe.
TEST(ConsoleTest, LastOutputOnATerminalEndsTheLine) {
  struct Case {
    std::vector<std::string> args;
    std::string terminal;
  } cases[] = {
      {{"write:abc"}, "abc\r\n"},
      {{"write:abc\\n"}, "abc\r\n"},
      {{"write:abc", "exit:3"}, "abc\r\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    auto result = RunInTerminal(kProbe, c.args, WithEnv({"LC_ALL=C"}), "");
    EXPECT_EQ(result.out, c.terminal);
  }
  EXPECT_EQ(RunProcess(kProbe, {"write:abc"}, WithEnv({"LC_ALL=C"})).out, "abc");
}

// When the error output is the very file of the standard output (2>&1, or
// one terminal) and the standard output's line is open, the error text
// starts on a line of its own; the standard output's bytes stay as written.
TEST(ConsoleTest, ErrorTextStartsItsOwnLineWhereBothOutputsMeet) {
  struct Case {
    const char* name;
    const char* redirection;  // of the probe's outputs, in a shell
    std::vector<std::string> args;
    std::string file;  // run.txt afterwards
  } const cases[] = {
      {"one file, open line",
       ">run.txt 2>&1",
       {"write:\\xbc", "error:E\\n", "write:x"},
       "\xbc\nE\nx"},
      {"one file, line ended", ">run.txt 2>&1", {"write:a\\n", "error:E\\n"}, "a\nE\n"},
      {"one file, an error line ends the open line once",
       ">run.txt 2>&1",
       {"write:a", "error:E\\n", "error:F\\n"},
       "a\nE\nF\n"},
      {"one file, nothing written before", ">run.txt 2>&1", {"error:E\\n"}, "E\n"},
      {"two files", ">run.txt 2>err.txt", {"write:a", "error:E\\n"}, "a"},
      {"appended to one file twice", ">run.txt 2>>run.txt", {"write:a", "error:E\\n"}, "a\nE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    std::string command = "exec \"$0\"";
    for (std::size_t i = 0; i < c.args.size(); ++i)
      command += " \"$" + std::to_string(i + 1) + "\"";
    command += std::string(" ") + c.redirection;
    std::vector<std::string> args = {"-c", command, kProbe};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessOptions options = WithEnv({"LC_ALL=C"});
    options.workingDirectory = dir.path();
    ASSERT_EQ(RunProcess("/bin/sh", args, options).status, 0);
    EXPECT_EQ(testing::ReadHostFile(dir / "run.txt"), c.file);
  }
  // Into a pipe of its own the standard output is as written.
  auto piped = RunProcess(kProbe, {"write:a", "error:E\\n"}, WithEnv({"LC_ALL=C"}));
  EXPECT_EQ(piped.out, "a");
  EXPECT_EQ(piped.err, "E\n");
  // On one terminal the cursor tells: after an open line, a line break.
  auto terminal =
      RunInTerminal(kProbe, {"write:a", "error:E\\n", "write:b\\n"}, WithEnv({"LC_ALL=C"}), "");
  EXPECT_EQ(terminal.out, "a\r\nE\r\nb\r\n");
}

// The cursor is placed and tracked within the window's real size.
TEST(ConsoleTest, CursorStaysWithinTheRealWindow) {
  struct Case {
    int rows, columns;
    const char* placed;   // where move:60,200 puts the cursor
    const char* tracked;  // the position after 40 line breaks from the top
  } cases[] = {
      {50, 132, "\x1b[50;132H", "[40,0]"},
      {25, 80, "\x1b[25;80H", "[24,0]"},
  };
  std::string breaks = "write:";
  for (int i = 0; i < 40; ++i) breaks += "\\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    testing::TerminalOptions size{c.rows, c.columns, false};
    auto result = RunInTerminal(kProbe, {"move:60,200", "move:0,0", breaks, "pos"},
                                WithEnv({"LC_ALL=C"}), size, "");
    EXPECT_NE(result.out.find(c.placed), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(c.tracked), std::string::npos) << result.out;
  }
}

// A terminal that answers the position query is believed, in any size.
TEST(ConsoleTest, AnsweredPositionIsUsed) {
  testing::TerminalOptions size{50, 132, true};
  testing::TerminalScreen screen(1, 1);
  auto result = RunInTerminal(kProbe, {"move:44,100", "write:x", "pos"}, WithEnv({"LC_ALL=C"}),
                              size, "", &screen);
  EXPECT_EQ(screen.Row(44), std::string(100, ' ') + "x[44,101]");
}

TEST(ConsoleTest, NoControlSequencesWithoutATerminal) {
  auto result = RunProcess(kProbe, {"clear", "hide", "write:x", "move:3,4", "show", "pos"},
                           WithEnv({"LC_ALL=C"}));
  EXPECT_EQ(result.out, "x[3,4]");
  EXPECT_EQ(result.status, 0);
}

TEST(ConsoleTest, PositionIsTrackedFromTheText) {
  auto result = RunProcess(kProbe, {"write:ab\\ncd", "pos", "move:24,0", "write:\\n\\n", "pos"},
                           WithEnv({"LC_ALL=C"}));
  // "[2,4]" itself moves the cursor; the screen scrolls at the bottom row.
  EXPECT_EQ(result.out, "ab\ncd[1,2]\n\n[24,0]");
}

TEST(ConsoleTest, KeysFromAPipeAndEndOfInput) {
  // The first key waits for the input to arrive (it comes in one write);
  // then the next byte is waiting, and after the last no key is.
  auto result =
      RunProcess(kProbe, {"key", "poll", "key", "poll", "key"}, WithEnv({"LC_ALL=C"}, "\x1bq"));
  EXPECT_EQ(result.out, "[key 27][poll 1][key 113][poll 0][key -1]");
  result = RunProcess(kProbe, {"line", "line", "line"}, WithEnv({"LC_ALL=C"}, "yes\r\nno"));
  EXPECT_EQ(result.out, "[line 1 'yes'][line 1 'no'][line 0 '']");
}

TEST(ConsoleTest, TerminalGetsControlSequencesAndIsRestored) {
  ProcessOptions options = WithEnv({"LC_ALL=C.UTF-8"});
  // The key is typed once the box character is on the screen.
  auto result = testing::RunInTerminalOnCue(
      kProbe, {"clear", "hide", "move:2,5", "write:\\xba", "key", "exit:7"}, options, "\u2551",
      "k");
  EXPECT_EQ(result.status, 7);
  EXPECT_NE(result.out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(result.out.find("\x1b[?25l"), std::string::npos);
  EXPECT_NE(result.out.find("\x1b[3;6H"), std::string::npos);
  EXPECT_NE(result.out.find("\u2551"), std::string::npos);
  EXPECT_NE(result.out.find("[key 107]"), std::string::npos);  // no echo of 'k'
  EXPECT_EQ(result.out.find("k["), std::string::npos);
  // The hidden cursor comes back on the way out.
  EXPECT_GT(result.out.rfind("\x1b[?25h"), result.out.find("\x1b[?25l"));
}

// A signal that ends the program still shows the cursor again and ends the
// open line: the fatal-signal handler reaches the console through its seam.
TEST(ConsoleTest, AFatalSignalRestoresTheTerminal) {
  auto result = RunInTerminal(kProbe, {"hide", "write:ab", "signal:15", "write:never"},
                              WithEnv({"LC_ALL=C"}), "");
  EXPECT_EQ(result.status, 128 + 15);
  const std::size_t hidden = result.out.find("\x1b[?25l");
  const std::size_t text = result.out.find("ab");
  ASSERT_NE(hidden, std::string::npos) << result.out;
  ASSERT_NE(text, std::string::npos) << result.out;
  const std::size_t shown = result.out.find("\x1b[?25h", text);
  ASSERT_NE(shown, std::string::npos) << result.out;
  EXPECT_NE(result.out.find('\n', shown), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("never"), std::string::npos);
}

TEST(ConsoleTest, EscapeIsSeenWhilePollingOnATerminal) {
  auto result = testing::RunInTerminalOnCue(kProbe, {"write:>", "key", "poll"},
                                            WithEnv({"LC_ALL=C"}), ">", "\x1b");
  EXPECT_NE(result.out.find("[key 27]"), std::string::npos);
  EXPECT_NE(result.out.find("[poll 0]"), std::string::npos);
}

// A DOS path on a drive without a folder names the variable to set and the
// folder it stands for, once per drive and run, on the error output.
TEST(ConsoleTest, UnmappedDriveIsReportedOncePerDrive) {
  auto result = RunProcess(kProbe,
                           {"map:C:\\VBBS\\SYSPATHS.CFG", "map:c:\\OTHER", "map:D:", "map:E:\\",
                            "map:Q:\\X", "map:Q:\\X"},
                           WithEnv({"LC_ALL=C", "SYSMIG_DRIVE_Q=/tmp"}));
  EXPECT_EQ(result.out, "[map 15][map 15][map 15][map 15][map 0][map 0]");
  EXPECT_EQ(result.err,
            "console_probe: C:\\VBBS\\SYSPATHS.CFG is on drive C:, which has no folder: set "
            "SYSMIG_DRIVE_C to the host folder that stands for C:\\, the folder in which "
            "VBBS/SYSPATHS.CFG is found\n"
            "console_probe: D: is on drive D:, which has no folder: set SYSMIG_DRIVE_D to the host "
            "folder that stands for D:\\\n"
            "console_probe: E:\\ is on drive E:, which has no folder: set SYSMIG_DRIVE_E to the "
            "host folder that stands for E:\\\n");
}

}  // namespace
}  // namespace platform
