// The undo journal through the real userxfer on the sample board: a run
// answered Y then --undo gives back USERS, USERS.INF and the report byte for
// byte (or removes them when they were new), two runs are undone last
// first, an edited file stops the undo, a journal that cannot be written
// stops the run, and anything but Y keeps every file, the old report too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/program_fixture.h"

namespace userxfer {

namespace {

namespace fs = std::filesystem;

using platform::testing::BoardTree;
using platform::testing::FolderTree;
using platform::testing::HostPathExists;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;
using vbbsfixture::kUserxfer;

class SampleUserUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(SYSMIG_SOURCE_DIR "/examples/board/C", drive, fs::copy_options::recursive);
  }

  ProcessResult Run(const std::vector<std::string>& args, const std::string& input = "") const {
    ProcessOptions options;
    options.workingDirectory = drive + "/PCB";
    options.env = {"SYSMIG_DRIVE_C=" + drive, "LC_ALL=C"};
    options.input = input;
    return RunProcess(kUserxfer, args, options);
  }

  // The files of the last run, as a sysop keeps them.
  void WriteOldOutputs() const {
    WriteHostFile(Users(), std::string(400, 'U'));
    WriteHostFile(drive + "/PCB/MAIN/USERS.INF", "the old user information");
    WriteHostFile(Report(), std::string(171 * 1024, 'r'));
  }

  std::string Users() const { return drive + "/PCB/MAIN/USERS"; }
  std::string Report() const { return drive + "/PCB/USERXFER.RPT"; }

  TempDir dir;
  const std::string drive = dir / "C";
};

TEST_F(SampleUserUndo, ARunAnsweredYesIsUndoneByteForByte) {
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over the last run's files" : "new files");
    if (existed) WriteOldOutputs();
    const auto before = BoardTree(drive);
    const ProcessResult run = Run({}, "Y\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_NE(BoardTree(drive), before);
    EXPECT_EQ(ReadHostFile(Users()).size() % 400, 0u);

    const ProcessResult undo = Run({"--undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(BoardTree(drive), before);
    EXPECT_NE(undo.out.find((existed ? "restored: " : "removed: ") + Users() + "\n"),
              std::string::npos)
        << undo.out;
    EXPECT_NE(undo.out.find(Report()), std::string::npos) << undo.out;
    EXPECT_EQ(Run({"--undo"}).status, 21);
  }
}

TEST_F(SampleUserUndo, TwoRunsThenTwoUndos) {
  WriteOldOutputs();
  const auto before = BoardTree(drive);
  ASSERT_EQ(Run({}, "Y\n").status, 0);
  const auto afterFirst = BoardTree(drive);
  ASSERT_EQ(Run({"/NOEXP"}, "Y\n").status, 0);
  ASSERT_NE(BoardTree(drive), afterFirst);
  ASSERT_EQ(Run({"--undo"}).status, 0);
  EXPECT_EQ(BoardTree(drive), afterFirst);
  ASSERT_EQ(Run({"--undo"}).status, 0);
  EXPECT_EQ(BoardTree(drive), before);
}

TEST_F(SampleUserUndo, AnEditedUsersFileStopsTheUndo) {
  WriteOldOutputs();
  ASSERT_EQ(Run({}, "Y\n").status, 0);
  WriteHostFile(Users(), ReadHostFile(Users()) + std::string(400, 'n'));
  const auto edited = FolderTree(drive);
  const ProcessResult refused = Run({"--undo"});
  EXPECT_EQ(refused.status, 22);
  EXPECT_NE(refused.err.find("changed since the run: " + Users() + "\n"), std::string::npos)
      << refused.err;
  EXPECT_EQ(FolderTree(drive), edited);
  EXPECT_EQ(Run({"--undo", "--force"}).status, 0);
  EXPECT_EQ(ReadHostFile(Users()), std::string(400, 'U'));
}

// Anything but Y, and the end of input, touch nothing: USERS, USERS.INF,
// the last run's report, and no journal is left behind.
TEST_F(SampleUserUndo, AnythingButYesKeepsEveryFileTheOldReportToo) {
  WriteOldOutputs();
  const auto before = FolderTree(drive);
  for (const char* input : {"N\n", "\n", "", "x\n"}) {
    SCOPED_TRACE(std::string("input '") + input + "'");
    const ProcessResult run = Run({}, input);
    EXPECT_EQ(run.status, 6);
    EXPECT_NE(run.out.find("Conversion Aborted by User"), std::string::npos);
    EXPECT_EQ(FolderTree(drive), before);
  }
  EXPECT_EQ(Run({"--undo"}).status, 21);
}

TEST_F(SampleUserUndo, AJournalThatCannotBeWrittenStopsTheRun) {
  WriteOldOutputs();
  WriteHostFile(drive + "/PCB/SYSMIG.UNDO", "in the way");
  const auto before = FolderTree(drive);
  const ProcessResult run = Run({}, "Y\n");
  EXPECT_EQ(run.status, 20);
  EXPECT_NE(run.err.find("the undo journal " + drive + "/PCB/SYSMIG.UNDO cannot be written"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("--no-undo"), std::string::npos);
  EXPECT_EQ(run.out.find("WARNING"), std::string::npos);  // not even the question
  EXPECT_EQ(FolderTree(drive), before);

  const ProcessResult without = Run({"--no-undo"}, "Y\n");
  EXPECT_EQ(without.status, 0) << without.err;
  EXPECT_FALSE(HostPathExists(Report() + ".NEW"));
}

TEST_F(SampleUserUndo, UndoDryRunTellsAndChangesNothing) {
  WriteOldOutputs();
  ASSERT_EQ(Run({}, "Y\n").status, 0);
  const auto after = FolderTree(drive);
  const ProcessResult dry = Run({"--undo", "--dry-run"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_NE(dry.out.find("would restore: " + Users() + "\n"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("would restore: " + Report() + "\n"), std::string::npos) << dry.out;
  EXPECT_EQ(FolderTree(drive), after);
}

}  // namespace

}  // namespace userxfer
