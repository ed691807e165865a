// Every signal whose default ends a program ends a run of areaxfer the way
// SIGTERM does: at its next step, with every whole listed file kept, the
// directory list and download path list agreeing with the DIR files, the
// scratch directory removed and the exit code 128 + the signal. SIGPIPE
// comes through a real pipe whose reader went away.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "areaxfer/board_fixture.h"

namespace areaxfer {

namespace {

using boardfixture::ProcessResult;
using boardfixture::RunProcess;
using boardfixture::WriteHostFile;

const char kAborted[] = "\n\n*** Conversion aborted by user ***\n\n";

class SignalEnd : public boardfixture::Board {
 protected:
  // Makes the archiver send signal (by its name without SIG) to the run at
  // the third archive: the signal comes inside the conversion, while an
  // outside program runs, whatever the machine's speed.
  void SignalAtTheThirdArchive(const std::string& name) {
    Archiver(
        "n=$(cat \"$COUNT\" 2>/dev/null || echo 0); n=$((n + 1)); echo $n > \"$COUNT\"\n"
        "[ $n -eq 3 ] && kill -s " +
        name + " $PPID\nexit 0\n");
  }
};

TEST_F(SignalEnd, EachEndingSignalEndsTheRunWholeWith128PlusTheSignal) {
  const auto clean = CleanDirFiles();
  struct Case {
    const char* name;
    int number;
  } const cases[] = {
      {"TERM", SIGTERM}, {"HUP", SIGHUP},       {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
      {"ALRM", SIGALRM}, {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"XCPU", SIGXCPU},
      {"XFSZ", SIGXFSZ}, {"PIPE", SIGPIPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((work_ / "count").c_str());
    SignalAtTheThirdArchive(c.name);
    const ProcessResult result =
        RunProcess(vbbsfixture::kAreaxfer, Switches(), Options({"COUNT=" + (work_ / "count")}));
    EXPECT_EQ(result.status, 128 + c.number) << result.out << result.err;
    EXPECT_NE(result.out.find(kAborted), std::string::npos) << result.out;
    // The first two archives are listed, the one the signal came at is not.
    const std::string files = Dir("FILES");
    EXPECT_NE(files.find("A2.ZIP"), std::string::npos) << files;
    EXPECT_EQ(files.find("A3.ZIP"), std::string::npos) << files;
    ExpectWholeAndAgreeing(clean);
    std::remove(Pcb("GEN/FILES").c_str());
    WriteHostFile(Pcb("DIR.LST"), boardfixture::OldRecord());
    WriteHostFile(Pcb("DLPATH.LST"), boardfixture::kOldLine);
  }
}

// `areaxfer | head` that quits early: the reader of standard output goes
// away in the middle of the conversion. The next write of the screen text
// ends the run cleanly with 141 instead of killing it with a DIR file cut
// off and the lists naming it.
TEST_F(SignalEnd, AClosedStandardOutputEndsTheRunCleanlyWith141) {
  const std::string date = vbbsfixture::UploadDate("JAN", 5, 95);
  vbbsfixture::WriteDatabase(vbbs_, "MORE",
                             {{.fileName = "E.ZIP", .description = "zip", .uploadDate = date},
                              {.fileName = "F.TXT", .description = "text", .uploadDate = date}});
  WriteHostFile(vbbs_.Host("V:\\FILES\\E.ZIP"), "PK not really an archive");
  const auto clean = CleanDirFiles();
  // Off a terminal the screen text goes out before each outside program:
  // FILES's first is the cue, MORE's meets the closed pipe.
  const ProcessResult result = platform::testing::RunIntoPipeClosedOnCue(
      vbbsfixture::kAreaxfer, Switches(), Options(), "Converting FILES");
  EXPECT_EQ(result.status, 141) << result.err;
  EXPECT_EQ(Dir("FILES"), clean.at("FILES"));
  EXPECT_EQ(Dir("MORE").find("E.ZIP"), std::string::npos) << Dir("MORE");
  ExpectWholeAndAgreeing(clean);
}

// A pipe closed before the run writes anything: the run ends at its first
// step and changes nothing.
TEST_F(SignalEnd, AStandardOutputClosedFromTheStartChangesNothing) {
  const ProcessResult result =
      platform::testing::RunIntoPipeClosedOnCue(vbbsfixture::kAreaxfer, Switches(), Options(), "");
  EXPECT_EQ(result.status, 141) << result.err;
  EXPECT_FALSE(boardfixture::HostPathExists(Pcb("GEN/FILES")));
  EXPECT_EQ(boardfixture::ReadHostFile(Pcb("DIR.LST")), boardfixture::OldRecord());
  EXPECT_FALSE(boardfixture::HostPathExists(vbbs_.Host("V:\\TEMP")));
}

}  // namespace

}  // namespace areaxfer
