// Whole lines only: a DIR file cut by a full disk ends at its last whole
// line, and an outside archiver ends with the run whatever ends it, SIGKILL
// too.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "areaxfer/board_fixture.h"
#include "testing/fault_sweep_fixture.h"

namespace areaxfer {

namespace {

using boardfixture::ProcessResult;
using boardfixture::ReadHostFile;
using boardfixture::RunProcess;

class WholeLines : public boardfixture::Board {};

// The disk fills at sizes that fall inside lines of the heading, of file
// lines and of continuation lines: the DIR file ends at the line before,
// and the run says so and ends with 5.
TEST_F(WholeLines, ADirFileCutByAFullDiskEndsAtItsLastWholeLine) {
  const std::string date = vbbsfixture::UploadDate("JAN", 5, 95);
  vbbsfixture::WriteDatabase(
      vbbs_, "FILES",
      {{.fileName = "A.TXT", .description = "first", .uploadDate = date},
       {.fileName = "B.TXT",
        .description = "second",
        .uploadDate = date,
        .longDescription = "which goes on and on over more than one line of the listing, so "
                           "that it is cut into continuation lines by the reflow"}});
  const std::vector<std::string> switches = {"/UP=N", "/UD=N", "/VM=V:\\VBBS", "/DL=C:\\PCB\\GEN"};
  const ProcessResult clean = RunProcess(vbbsfixture::kAreaxfer, switches, Options());
  ASSERT_EQ(clean.status, 0) << clean.out;
  const std::string whole = Dir("FILES");
  ASSERT_GT(whole.size(), 500u);
  for (long limit = 7; limit < static_cast<long>(whole.size()); limit += 37) {
    SCOPED_TRACE(limit);
    std::remove(Pcb("GEN/FILES").c_str());
    const ProcessResult result =
        faultsweep::RunWithDiskSize(limit, vbbsfixture::kAreaxfer, switches, Options());
    EXPECT_EQ(result.status, 5) << result.out;
    EXPECT_NE(result.out.find("Unable to write C:\\PCB\\GEN\\FILES"), std::string::npos)
        << result.out;
    const std::string cut = Dir("FILES");
    std::size_t lineEnd = whole.rfind("\r\n", static_cast<std::size_t>(limit) - 2);
    const std::size_t expected = lineEnd == std::string::npos ? 0 : lineEnd + 2;
    EXPECT_EQ(cut, whole.substr(0, expected));
  }
}

// An archiver still running when the run is killed: it ends with the run,
// and no outside program is left behind.
TEST_F(WholeLines, AnArchiverEndsWithTheRunThatSigkillEnded) {
  // The archiver notes its process, kills the run and would go on for a
  // minute.
  Archiver("echo $$ > \"$WORK/archiver\"\nkill -KILL $PPID\nexec sleep 60\n");
  const ProcessResult result =
      RunProcess(vbbsfixture::kAreaxfer, Switches(), Options({"WORK=" + work_.path()}));
  EXPECT_EQ(result.status, 128 + SIGKILL);
  const std::string pid = ReadHostFile(work_ / "archiver");
  ASSERT_FALSE(pid.empty());
  const bool ended = platform::testing::ProcessEnded(std::atol(pid.c_str()));
  if (!ended) kill(static_cast<pid_t>(std::atol(pid.c_str())), SIGKILL);
  EXPECT_TRUE(ended) << "the archiver runs on";
}

}  // namespace

}  // namespace areaxfer
