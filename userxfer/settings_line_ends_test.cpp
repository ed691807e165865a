// userxfer on copies of the sample board whose SYSMIG.INI differs only in
// its line ends: CR LF and bare LF give the same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/program_fixture.h"

namespace userxfer {

namespace {

namespace fs = std::filesystem;

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

// The sample board with its settings file written with the given line end;
// userxfer run in C:\PCB.
ProcessResult RunOnSample(const TempDir& dir, const std::string& lineEnd,
                          const std::vector<std::string>& args = {}) {
  const std::string drive = dir / "C";
  fs::copy(SYSMIG_SOURCE_DIR "/examples/board/C", drive, fs::copy_options::recursive);
  std::string settings = ReadHostFile(drive + "/PCB/SYSMIG.INI");
  std::string text;
  for (char c : settings) {
    if (c == '\r') continue;
    if (c == '\n') {
      text += lineEnd;
    } else {
      text += c;
    }
  }
  WriteHostFile(drive + "/PCB/SYSMIG.INI", text);
  ProcessOptions options;
  options.workingDirectory = drive + "/PCB";
  // The same clock for every run, so that the reports' dates are equal.
  options.env = {"SYSMIG_DRIVE_C=" + drive, "LC_ALL=C", "SYSMIG_TEST_CLOCK=simulated@820454400"};
  options.input = "Y\n";
  return platform::testing::RunProcess(vbbsfixture::kUserxfer, args, options);
}

TEST(UserxferSettingsLineEnds, LfAndCrLfGiveTheSameRun) {
  TempDir crlf, lf;
  const ProcessResult crlfRun = RunOnSample(crlf, "\r\n");
  const ProcessResult lfRun = RunOnSample(lf, "\n");
  EXPECT_EQ(crlfRun.status, 0) << crlfRun.out;
  EXPECT_EQ(lfRun.status, crlfRun.status);
  EXPECT_EQ(lfRun.out, crlfRun.out);
  auto crlfFiles = platform::testing::FolderTree(crlf / "C");
  auto lfFiles = platform::testing::FolderTree(lf / "C");
  crlfFiles.erase("PCB/SYSMIG.INI");
  lfFiles.erase("PCB/SYSMIG.INI");
  EXPECT_EQ(lfFiles, crlfFiles);

  // The keys of [USERXFER] took effect: USERS where PCBuser names it, the
  // report where Report names it, nothing in the working folder.
  EXPECT_EQ(lfFiles.count("PCB/MAIN/USERS"), 1u);
  EXPECT_EQ(lfFiles.count("PCB/MAIN/USERS.INF"), 1u);
  EXPECT_EQ(lfFiles.count("PCB/USERXFER.RPT"), 1u);
  EXPECT_EQ(lfFiles.count("PCB/USERS"), 0u);
  // [ACCTKEEP]'s ExpiresExtraVar and DateFormat: the dates were converted.
  TempDir noDates;
  ASSERT_EQ(RunOnSample(noDates, "\n", {"/NOEXP"}).status, 0);
  EXPECT_NE(ReadHostFile(noDates / "C/PCB/MAIN/USERS"), lfFiles["PCB/MAIN/USERS"].substr(5));
}

}  // namespace

}  // namespace userxfer
