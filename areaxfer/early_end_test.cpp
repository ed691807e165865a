// Runs of the real areaxfer that end early: Ctrl-C typed on a terminal while
// an outside archiver runs, SIGINT, SIGTERM and SIGHUP, a fatal error of the
// VBBS data library in the middle of a database, and two runs writing the
// same DIR folder at once. Each keeps every file converted before the end in
// the DIR file being written and removes the scratch directory it made.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::HostPathExists;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

const char kClosingRow[] =
    "\xBA           VBBS To PCBoard file database conversion             \xBA";
const char kAborted[] = "\n\n*** Conversion aborted by user ***\n\n";

// A VBBS installation on V: with the file databases FILES (A.TXT, the
// archive B.ZIP, C.TXT, all in V:\FILES\) and MORE (D.TXT), DIR files in
// V:\GEN and the scratch directory V:\TEMP, which does not exist before the
// run. The PKUNZIP the run finds first on PATH is a script of the test.
class EarlyEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    vbbsfixture::WriteDbGroupCfg(vbbs_, {vbbsfixture::MakeDbGroup('F', 'A')});
    vbbsfixture::WriteDatabaseCfg(
        vbbs_, {vbbsfixture::MakeDbConfig(
                    {.name = "FILES", .filePath = "V:\\FILES\\", .description = "Uploads"}),
                vbbsfixture::MakeDbConfig(
                    {.name = "MORE", .filePath = "V:\\FILES\\", .description = "More"})});
    const std::string date = vbbsfixture::UploadDate("JAN", 5, 95);
    vbbsfixture::WriteDatabase(vbbs_, "FILES",
                               {{.fileName = "A.TXT", .description = "first", .uploadDate = date},
                                {.fileName = "B.ZIP", .description = "second", .uploadDate = date},
                                {.fileName = "C.TXT", .description = "third", .uploadDate = date}});
    vbbsfixture::WriteDatabase(
        vbbs_, "MORE", {{.fileName = "D.TXT", .description = "fourth", .uploadDate = date}});
    WriteHostFile(vbbs_.Host("V:\\FILES\\B.ZIP"), "PK not really an archive");
    WriteHostFile(vbbs_.Host("V:\\GEN\\.keep"), "");
  }

  // Makes the test's PKUNZIP: a shell script of body.
  void Archiver(const std::string& body) {
    WriteHostFile(bin_ / "PKUNZIP", "#!/bin/sh\n" + body);
    ASSERT_EQ(RunProcess("/bin/chmod", {"+x", bin_ / "PKUNZIP"}).status, 0);
  }

  ProcessOptions Options(const std::vector<std::string>& env = {}) const {
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    const char* path = platform::GetEnv("PATH");
    options.env.insert(options.env.end(), {"SYSMIG_CONSOLE=cp437",
                                           "PATH=" + bin_.path() + ":" + (path ? path : "/bin")});
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.timeoutSeconds = 30;
    return options;
  }

  static std::vector<std::string> Switches() {
    return {"/UP=N", "/UD=Y", "/VM=V:\\VBBS", "/DL=V:\\GEN", "/TEMP=V:\\TEMP"};
  }

  std::string Dir(const std::string& name) const {
    return ReadHostFile(vbbs_.Host("V:\\GEN\\" + name));
  }

  // The DIR file FILES of an undisturbed run, cut before the file line of
  // name: what an end while that file was converted must leave.
  std::string FilesUpTo(const std::string& name) {
    Archiver("exit 0\n");
    const ProcessResult clean = RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
    EXPECT_EQ(clean.status, 0) << clean.out;
    const std::string whole = Dir("FILES");
    const std::size_t at = whole.find("\r\n" + name);
    EXPECT_NE(at, std::string::npos) << whole;
    std::remove(vbbs_.Host("V:\\GEN\\FILES").c_str());
    std::remove(vbbs_.Host("V:\\GEN\\MORE").c_str());
    return whole.substr(0, at + 2);
  }

  // Checks what an early end while B.ZIP was converted left on disk.
  void ExpectEndedAtTheArchive(const std::string& expectedFiles) const {
    EXPECT_EQ(Dir("FILES"), expectedFiles);
    EXPECT_FALSE(HostPathExists(vbbs_.Host("V:\\GEN\\MORE")));
    EXPECT_FALSE(HostPathExists(vbbs_.Host("V:\\TEMP"))) << "the scratch directory is left";
  }

  vbbsfixture::VBBSInstall vbbs_;
  TempDir work_;
  TempDir bin_;
};

// The cursor was hidden during the conversion and is visible again at the end.
void ExpectTerminalRestored(const std::string& out) {
  const std::size_t hidden = out.rfind("\x1b[?25l");
  ASSERT_NE(hidden, std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[?25h", hidden), std::string::npos) << "cursor left hidden";
}

TEST_F(EarlyEnd, CtrlCWhileAnArchiverRunsEndsItAndTheRunAsEscapeDoes) {
  const std::string expected = FilesUpTo("B.ZIP");
  // The archiver says it runs, then waits for a line that never comes.
  Archiver("printf 'ARCHIVER RUNNING' > /dev/tty\nread line < /dev/tty\n");
  const ProcessResult result = platform::testing::RunInTerminalOnCue(
      vbbsfixture::kAreaxfer, Switches(), Options(), "ARCHIVER RUNNING", "\x03");
  EXPECT_EQ(result.status, 3) << result.out;
  EXPECT_NE(result.out.find(kClosingRow), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("*** Conversion aborted by user ***"), std::string::npos);
  ExpectTerminalRestored(result.out);
  ExpectEndedAtTheArchive(expected);
}

// The archiver sends the signal to the run itself, so that it comes while
// the run waits for it; the description it was to give is not listed.
TEST_F(EarlyEnd, InterruptSignalsEndTheRunCleanlyWithTheirCodes) {
  const std::string expected = FilesUpTo("B.ZIP");
  struct Case {
    const char* signal;
    int status;
  } const cases[] = {{"INT", 3}, {"TERM", 143}, {"HUP", 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    Archiver(std::string("kill -") + c.signal + " $PPID\nread line < /dev/tty\n");
    const ProcessResult result =
        platform::testing::RunInTerminal(vbbsfixture::kAreaxfer, Switches(), Options(), "");
    EXPECT_EQ(result.status, c.status) << result.out;
    EXPECT_NE(result.out.find("*** Conversion aborted by user ***"), std::string::npos)
        << result.out;
    ExpectTerminalRestored(result.out);
    ExpectEndedAtTheArchive(expected);
  }
}

TEST_F(EarlyEnd, WithoutATerminalTheEndIsThePlainText) {
  const std::string expected = FilesUpTo("B.ZIP");
  Archiver("kill -TERM $PPID\n");
  const ProcessResult result = RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
  EXPECT_EQ(result.status, 143);
  const std::string out = result.out;
  EXPECT_EQ(out.substr(out.size() - (sizeof kAborted - 1)), kAborted) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  ExpectEndedAtTheArchive(expected);
}

// A record the VBBS library cannot read ends the program from inside the
// library: the files before it are still in the DIR file, the scratch
// directory is gone.
TEST_F(EarlyEnd, FatalLibraryErrorKeepsTheFilesConvertedBeforeIt) {
  const std::string expected = FilesUpTo("B.ZIP");
  struct Case {
    const char* name;
    vbbsfixture::FileEntry broken;  // stands in for B.ZIP
    int status;
    const char* message;
  } const cases[] = {
      {"negative offset",
       {.fileName = "B.ZIP", .description = "x", .binOffset = -100, .binLength = 20},
       159,
       "\n *** Error -97, Seeking record in: "},
      {"past the end of the .BIN",
       {.fileName = "B.ZIP", .description = "x", .longDescription = "long", .binLength = 900},
       157,
       "\n *** Error -99, Reading File: "},
  };
  Archiver("exit 0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string date = vbbsfixture::UploadDate("JAN", 5, 95);
    vbbsfixture::FileEntry broken = c.broken;
    broken.uploadDate = date;
    vbbsfixture::WriteDatabase(vbbs_, "FILES",
                               {{.fileName = "A.TXT", .description = "first", .uploadDate = date},
                                broken,
                                {.fileName = "C.TXT", .description = "third", .uploadDate = date}});
    const ProcessResult result = RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    ExpectEndedAtTheArchive(expected);
  }
}

// The first run's archiver starts a second run over the same databases while
// the first holds FILES open: the second reports FILES and skips it, writes
// MORE, and ends with 5; the first goes on and writes FILES whole.
TEST_F(EarlyEnd, ASecondRunLeavesADirFileThatIsBeingWrittenAlone) {
  Archiver("exit 0\n");
  RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
  const std::string wholeFiles = Dir("FILES");
  const std::string wholeMore = Dir("MORE");
  ASSERT_NE(wholeFiles.find("C.TXT"), std::string::npos);

  Archiver(
      "\"$SECOND_RUN\" /UP=N /UD=N /VM=V:\\\\VBBS /DL=V:\\\\GEN > \"$SECOND_OUT\" 2>&1\n"
      "echo $? > \"$SECOND_STATUS\"\n");
  const ProcessResult first =
      RunProcess(vbbsfixture::kAreaxfer, Switches(),
                 Options({"SECOND_RUN=" + vbbsfixture::kAreaxfer, "SECOND_OUT=" + (work_ / "out"),
                          "SECOND_STATUS=" + (work_ / "status")}));
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(ReadHostFile(work_ / "status"), "5\n");
  const std::string second = ReadHostFile(work_ / "out");
  EXPECT_NE(
      second.find("\n\n*** Error, V:\\GEN\\FILES is being written by another program ***\n\n"),
      std::string::npos)
      << second;
  EXPECT_EQ(Dir("FILES"), wholeFiles);
  EXPECT_EQ(Dir("MORE"), wholeMore);
}

}  // namespace

}  // namespace areaxfer
