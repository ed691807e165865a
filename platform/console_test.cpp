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
  };
  for (const Case& c : cases) {
    auto result = RunProcess(kProbe, {box}, WithEnv(c.env));
    EXPECT_EQ(result.out, c.out) << c.env[0];
  }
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
  auto result = RunProcess(kProbe, {"key", "poll", "key", "poll", "key"},
                           WithEnv({"LC_ALL=C"}, "\x1bq"));
  EXPECT_EQ(result.out, "[key 27][poll 1][key 113][poll 0][key -1]");
  result = RunProcess(kProbe, {"line", "line", "line"}, WithEnv({"LC_ALL=C"}, "yes\r\nno"));
  EXPECT_EQ(result.out, "[line 1 'yes'][line 1 'no'][line 0 '']");
}

TEST(ConsoleTest, TerminalGetsControlSequencesAndIsRestored) {
  ProcessOptions options = WithEnv({"LC_ALL=C.UTF-8"});
  auto result = RunInTerminal(kProbe, {"clear", "hide", "move:2,5", "write:\\xba", "key", "exit:7"},
                              options, "k");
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

TEST(ConsoleTest, EscapeIsSeenWhilePollingOnATerminal) {
  auto result = RunInTerminal(kProbe, {"key", "poll"}, WithEnv({"LC_ALL=C"}), "\x1b");
  EXPECT_NE(result.out.find("[key 27]"), std::string::npos);
  EXPECT_NE(result.out.find("[poll 0]"), std::string::npos);
}

}  // namespace
}  // namespace platform
