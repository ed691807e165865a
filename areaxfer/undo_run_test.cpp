// The undo journal through the real areaxfer: a run then --undo gives back
// every byte of every file and no file more, a file edited since the run
// stops the undo, a journal that cannot be written stops the run before it
// changes anything, SIGKILL anywhere in a long run is undone, and a re-run
// with A adds nothing twice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/fault_sweep_fixture.h"
#include "testing/pcb_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

namespace fs = std::filesystem;

using platform::testing::BoardTree;
using platform::testing::FolderTree;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;
using vbbsfixture::kAreaxfer;

// Returns how often text holds part.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Returns the entries of a database of records files, every third with a
// long description.
std::vector<vbbsfixture::FileEntry> ManyFiles(int records) {
  std::vector<vbbsfixture::FileEntry> entries;
  for (int i = 0; i < records; ++i) {
    entries.push_back({.fileName = "FILE" + std::to_string(i) + ".ZIP",
                       .description = "file number " + std::to_string(i),
                       .fileSize = 1000 + i,
                       .uploadDate = vbbsfixture::UploadDate("MAR", 1 + i % 28, 94),
                       .longDescription = i % 3 == 0 ? std::string(300, 'w') + " and more" : ""});
  }
  return entries;
}

// The sample board copied to a scratch folder, run in C:\PCB, where its
// journal lies. FILE_ID.DIZ is not read: the runs are about the files the
// conversion writes.
class SampleUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(SYSMIG_SOURCE_DIR "/examples/board/C", drive, fs::copy_options::recursive);
  }

  ProcessResult Run(std::vector<std::string> args, const std::string& input = "") const {
    ProcessOptions options;
    options.workingDirectory = drive + "/PCB";
    options.env = {"SYSMIG_DRIVE_C=" + drive, "LC_ALL=C"};
    options.input = input;
    args.push_back("/UD=N");
    return RunProcess(kAreaxfer, args, options);
  }

  // The board as the sysop sees it: every file but the journal.
  std::map<std::string, std::string> Board() const { return BoardTree(drive); }

  std::string Journal() const { return drive + "/PCB/SYSMIG.UNDO"; }

  TempDir dir;
  const std::string drive = dir / "C";
};

TEST_F(SampleUndo, ARunThenUndoGivesBackEveryByteAndNoFileMore) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* input;
  } const cases[] = {
      {"A, A", {}, "AA"},
      {"O, O", {}, "OO"},
      {"O without a question", {"/AB=N"}, ""},
      {"A, then O for the download paths", {}, "AO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A DIR file the sysop edited by hand, which the run replaces.
    WriteHostFile(drive + "/PCB/GEN/UTILS", "edited by hand\r\n");
    const auto before = Board();
    const ProcessResult run = Run(c.args, c.input);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_NE(Board(), before);

    const ProcessResult undo = Run({"--undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.err, "");
    EXPECT_EQ(Board(), before);
    EXPECT_NE(undo.out.find("restored: " + drive + "/PCB/GEN/UTILS\n"), std::string::npos)
        << undo.out;
    EXPECT_NE(undo.out.find("removed: " + drive + "/PCB/GEN/NEWFILES\n"), std::string::npos)
        << undo.out;

    // Nothing is left to undo; the journal keeps the entry, marked.
    const ProcessResult again = Run({"--undo"});
    EXPECT_EQ(again.status, 21);
    EXPECT_EQ(again.out, "");
    EXPECT_NE(again.err.find("nothing to undo"), std::string::npos) << again.err;
    EXPECT_EQ(Board(), before);
  }
}

TEST_F(SampleUndo, TwoRunsAreUndoneLastFirst) {
  const auto before = Board();
  ASSERT_EQ(Run({}, "AA").status, 0);
  const auto afterFirst = Board();
  ASSERT_EQ(Run({}, "OO").status, 0);
  ASSERT_NE(Board(), afterFirst);

  EXPECT_EQ(Run({"--undo"}).status, 0);
  EXPECT_EQ(Board(), afterFirst);
  EXPECT_EQ(Run({"--undo"}).status, 0);
  EXPECT_EQ(Board(), before);
  EXPECT_EQ(Run({"--undo"}).status, 21);
}

TEST_F(SampleUndo, AFileChangedSinceTheRunStopsTheUndoUntilForced) {
  const auto before = Board();
  ASSERT_EQ(Run({}, "AA").status, 0);
  WriteHostFile(drive + "/PCB/GEN/UTILS", ReadHostFile(drive + "/PCB/GEN/UTILS") + "more\r\n");
  const auto edited = FolderTree(drive);

  const ProcessResult refused = Run({"--undo"});
  EXPECT_EQ(refused.status, 22);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("changed since the run: " + drive + "/PCB/GEN/UTILS\n"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Count(refused.err, "changed since the run: "), 1) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  EXPECT_EQ(FolderTree(drive), edited);

  // The dry run says what --force would do and changes nothing.
  const ProcessResult dry = Run({"--undo", "--force", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("would remove: " + drive + "/PCB/GEN/UTILS\n"), std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("would cut back to 96 bytes: " + drive + "/PCB/MAIN/DIR.LST\n"),
            std::string::npos)
      << dry.out;
  EXPECT_EQ(FolderTree(drive), edited);

  EXPECT_EQ(Run({"--undo", "--force"}).status, 0);
  EXPECT_EQ(Board(), before);
}

TEST_F(SampleUndo, AJournalThatCannotBeWrittenStopsTheRunBeforeAnyChange) {
  struct Case {
    const char* what;
    long diskBytes;  // a full disk: every file limited to this size (-1: none)
    bool fileInWay;  // a file stands where the journal folder goes
  } const cases[] = {{"a file in the way", -1, true}, {"a full disk", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fileInWay) WriteHostFile(Journal(), "not a folder");
    const auto before = FolderTree(drive);
    ProcessOptions options;
    options.workingDirectory = drive + "/PCB";
    options.env = {"SYSMIG_DRIVE_C=" + drive};
    options.input = "AA";
    const ProcessResult run =
        faultsweep::RunWithDiskSize(c.diskBytes, kAreaxfer, {"/UD=N"}, options);
    EXPECT_EQ(run.status, 20) << run.out << run.err;
    EXPECT_NE(run.err.find("the undo journal " + Journal() + " cannot be written"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("--no-undo"), std::string::npos) << run.err;
    EXPECT_EQ(FolderTree(drive), before);  // no DIR file, no list touched, no journal
    fs::remove(Journal());
  }
  // --no-undo is the way out: the run goes on without a journal.
  WriteHostFile(Journal(), "not a folder");
  const ProcessResult run = Run({"--no-undo"}, "AA");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadHostFile(Journal()), "not a folder");
}

TEST_F(SampleUndo, ARunThatChangesNothingLeavesNoJournal) {
  const auto before = FolderTree(drive);
  EXPECT_EQ(Run({}, "X").status, 2);  // ended at the first question
  EXPECT_EQ(FolderTree(drive), before);
  EXPECT_EQ(Run({"--undo"}).status, 21);
}

TEST_F(SampleUndo, TheDryRunSaysWhereTheJournalWouldGo) {
  const ProcessResult plan = Run({"--dry-run"});
  EXPECT_EQ(plan.status, 0);
  EXPECT_EQ(plan.err, "areaxfer: the real run would keep its undo journal in " + Journal() + "\n");
  const ProcessResult none = Run({"--dry-run", "--no-undo"});
  EXPECT_EQ(none.err, "areaxfer: the real run would keep no undo journal (--no-undo)\n");
  EXPECT_EQ(none.out, plan.out);
}

TEST_F(SampleUndo, AReRunWithAppendAddsNothingTwice) {
  ASSERT_EQ(Run({}, "AA").status, 0);
  const std::string dirList = ReadHostFile(drive + "/PCB/MAIN/DIR.LST");
  const std::string dlPaths = ReadHostFile(drive + "/PCB/MAIN/DLPATH.LST");
  ASSERT_EQ(dirList.size(), 3u * 96);
  // The DIR file paths are compared without regard to case: one record as
  // a sysop's editor may have left it.
  std::string lowered = dirList;
  for (std::size_t i = 96; i < 96 + 30; ++i)
    lowered[i] = static_cast<char>(std::tolower(lowered[i]));
  WriteHostFile(drive + "/PCB/MAIN/DIR.LST", lowered);

  // The plan says so beforehand.
  const ProcessResult plan = Run({"--dry-run"});
  EXPECT_EQ(plan.status, 0);
  EXPECT_EQ(Count(plan.out, "no directory list record: C:\\PCB\\MAIN\\DIR.LST names it already\n"),
            2)
      << plan.out;
  EXPECT_EQ(Count(plan.out, "no download path line: C:\\PCB\\MAIN\\DLPATH.LST names it already\n"),
            2);
  EXPECT_NE(plan.out.find("Would add 0 records to C:\\PCB\\MAIN\\DIR.LST and 0 lines to "
                          "C:\\PCB\\MAIN\\DLPATH.LST\n"
                          "Not added again: 2 records and 2 lines the lists name already"),
            std::string::npos)
      << plan.out;

  const ProcessResult again = Run({}, "AA");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadHostFile(drive + "/PCB/MAIN/DIR.LST"), lowered);
  EXPECT_EQ(ReadHostFile(drive + "/PCB/MAIN/DLPATH.LST"), dlPaths);
  for (const char* line : {"C:\\PCB\\GEN\\NEWFILES is in C:\\PCB\\MAIN\\DIR.LST already",
                           "C:\\PCB\\GEN\\UTILS is in C:\\PCB\\MAIN\\DIR.LST already",
                           "C:\\FILES\\NEW\\ is in C:\\PCB\\MAIN\\DLPATH.LST already",
                           "C:\\FILES\\UTILS\\ is in C:\\PCB\\MAIN\\DLPATH.LST already"}) {
    EXPECT_NE(again.err.find(std::string("areaxfer: ") + line + ": not added again\n"),
              std::string::npos)
        << line << "\n"
        << again.err;
  }
  EXPECT_NE(again.err.find("DIR.LST: 0 records written (2 already there, not added again), "
                           "C:\\PCB\\MAIN\\DLPATH.LST: 0 lines appended (2 already there, not "
                           "added again)\n"),
            std::string::npos)
      << again.err;
  // The standard output is the conversion's as before.
  EXPECT_EQ(again.out.find("already"), std::string::npos);

  // O keeps its meaning: the lists are made anew.
  ASSERT_EQ(Run({}, "OO").status, 0);
  EXPECT_EQ(ReadHostFile(drive + "/PCB/MAIN/DIR.LST").size(), 2u * 96);
  EXPECT_EQ(ReadHostFile(drive + "/PCB/MAIN/DLPATH.LST"),
            "C:\\FILES\\NEW\\\r\nC:\\FILES\\UTILS\\\r\n");
}

// A list kept as a symbolic link stays one through O and through the undo.
TEST_F(SampleUndo, ListsKeptAsLinksStayLinks) {
  for (const char* name : {"DIR.LST", "DLPATH.LST"}) {
    const std::string list = drive + "/PCB/MAIN/" + name;
    fs::rename(list, dir / name);
    fs::create_symlink(dir / name, list);
  }
  const auto before = FolderTree(dir.path());
  ASSERT_EQ(Run({}, "OO").status, 0);
  for (const char* name : {"DIR.LST", "DLPATH.LST"}) {
    EXPECT_TRUE(platform::testing::IsHostLink(drive + "/PCB/MAIN/" + name)) << name;
  }
  EXPECT_EQ(ReadHostFile(dir / "DLPATH.LST"), "C:\\FILES\\NEW\\\r\nC:\\FILES\\UTILS\\\r\n");
  ASSERT_EQ(Run({"--undo"}).status, 0);
  auto after = FolderTree(dir.path());
  std::erase_if(after, [](const auto& entry) {
    return entry.first.find("SYSMIG.UNDO") != std::string::npos;
  });
  EXPECT_EQ(after, before);
}

// A long run on two drives: three databases of 20,000 records on V:, two
// of whose DIR files exist (edited by hand), and a conference on C: whose
// lists are appended to.
class LongRunUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    std::vector<VBBSDbConfig> configs;
    for (const char* name : {"AREA0", "AREA1", "AREA2"}) {
      configs.push_back(vbbsfixture::MakeDbConfig(
          {.name = name, .filePath = std::string("V:\\FILES\\") + name, .description = "Area"}));
      vbbsfixture::WriteDatabase(vbbs_, name, ManyFiles(20000));
    }
    vbbsfixture::WriteDatabaseCfg(vbbs_, configs);
    vbbsfixture::WriteDbGroupCfg(vbbs_, {vbbsfixture::MakeDbGroup('F', 'A')});
    pcbfixture::Installation pcb;
    pcb.conferenceData = pcbfixture::ConferenceData(
        {pcbfixture::MainRecord("C:\\PCB\\DIR.LST", "C:\\PCB\\DLPATH.LST", 'm')});
    pcb.Write(pcb_.path());
    WriteHostFile(pcb_ / "PCB/DIR.LST", std::string(95, 'R') + '\1');
    WriteHostFile(pcb_ / "PCB/DLPATH.LST", "C:\\OLD\\\r\n");
    WriteHostFile(pcb_ / "PCB/GEN/AREA0", "listed by hand\r\n");
    WriteHostFile(pcb_ / "PCB/GEN/AREA2", std::string(200000, 'x'));
    fs::create_directories(pcb_ / "WORK");
  }

  ProcessResult Run(std::vector<std::string> args, int killAfterMilliseconds = 0) const {
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, pcb_ / "WORK");
    options.env.push_back("SYSMIG_DRIVE_C=" + pcb_.path());
    options.input = "AA";
    options.killAfterMilliseconds = killAfterMilliseconds;
    for (const char* arg :
         {"/UD=N", "/PD=C:\\PCB\\PCBOARD.DAT", "/DL=C:\\PCB\\GEN", "/VM=V:\\VBBS"}) {
      args.push_back(arg);
    }
    return RunProcess(kAreaxfer, args, options);
  }

  vbbsfixture::VBBSInstall vbbs_;
  TempDir pcb_;
};

TEST_F(LongRunUndo, SigkillAnywhereInTheRunIsUndone) {
  const auto before = BoardTree(pcb_.path());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Run({}).status, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
  ASSERT_EQ(Run({"--undo"}).status, 0);
  ASSERT_EQ(BoardTree(pcb_.path()), before);

  // Kill points drawn from the run's length; a run that ended before its
  // kill (the machine got faster) narrows the window, so that a loaded
  // machine still gives killed runs to undo.
  std::mt19937 random(20260419);
  long long window = std::max<long long>(2, whole);
  int killed = 0;
  for (int i = 0; i < 24 && killed < 8; ++i) {
    const int ms = static_cast<int>(std::uniform_int_distribution<long long>(1, window)(random));
    SCOPED_TRACE("SIGKILL after " + std::to_string(ms) + " ms of " + std::to_string(whole));
    const ProcessResult run = Run({}, ms);
    if (run.status == 128 + SIGKILL) {
      ++killed;
    } else {
      window = std::max<long long>(2, window * 2 / 3);
    }
    const ProcessResult undo = Run({"--undo"});
    // Killed before its first change, the run left nothing to undo.
    EXPECT_TRUE(undo.status == 0 || undo.status == 21) << undo.status << undo.err;
    EXPECT_EQ(BoardTree(pcb_.path()), before);
  }
  EXPECT_GE(killed, 4);
}

}  // namespace

}  // namespace areaxfer
