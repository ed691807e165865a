// Runs of the real areaxfer that change or leave out what they were given,
// and say so: a download path too long for a directory list record, a
// conference PCBOARD.DAT does not have, settings lines read otherwise than
// they look, and the error output where it meets the standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcboard/pcb_fixture.h"
#include "platform/test_support.h"
#include "vbbsdata/program_fixture.h"
#include "vbbsdata/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

const char kNoConference[] = "\n\n*** ERROR, Unable to get PCBoard configuration info ***\n\n";
const std::string kBottom = "\xC8" + std::string(64, '\xCD') + "\xBC";  // closing box's last row
const char kOldDirList[] = "an earlier record";
const char kOldDlPaths[] = "C:\\OLD\\\r\n";

// Returns the 96-byte directory list record PCBoard reads for a database.
std::string DirListRecord(const std::string& dirFile, const std::string& downloadPath,
                          const std::string& description) {
  auto padded = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  return padded(dirFile, 30) + padded(downloadPath, 30) + padded(description, 35) + '\x01';
}

// A VBBS installation on V: with the file databases FIRST, PATHDB and LAST
// (PATHDB's download path set by each test), DIR files in V:\GEN; and a
// PCBoard installation on C: whose PCBOARD.DAT has conferences 0 to 49, of
// which the conference data file holds conference 0 only, with an existing
// directory list and download path list. The run appends to both.
class ChangedWithAWord : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    vbbsfixture::WriteDbGroupCfg(vbbs_, {vbbsfixture::MakeDbGroup('F', 'A')});
    const std::string date = vbbsfixture::UploadDate("JAN", 5, 95);
    for (const char* name : {"FIRST", "PATHDB", "LAST"}) {
      vbbsfixture::WriteDatabase(
          vbbs_, name, {{.fileName = "A.TXT", .description = "a file", .uploadDate = date}});
    }
    WithDownloadPath("V:\\FILES\\");
    WriteHostFile(vbbs_.Host("V:\\GEN\\.keep"), "");
    pcb_.highestConference = 49;
    pcb_.conferenceData = pcbfixture::ConferenceData(
        {pcbfixture::MainRecord("C:\\PCB\\DIR.LST", "C:\\PCB\\DLPATH.LST", 'a')});
    pcb_.Write(pcbRoot_.path());
    WriteHostFile(pcbRoot_ / "PCB/DIR.LST", kOldDirList);
    WriteHostFile(pcbRoot_ / "PCB/DLPATH.LST", kOldDlPaths);
  }

  void WithDownloadPath(const std::string& path) {
    vbbsfixture::WriteDatabaseCfg(
        vbbs_, {vbbsfixture::MakeDbConfig(
                    {.name = "FIRST", .filePath = "V:\\FILES\\", .description = "First"}),
                vbbsfixture::MakeDbConfig(
                    {.name = "PATHDB", .filePath = path, .description = "Deep folder"}),
                vbbsfixture::MakeDbConfig(
                    {.name = "LAST", .filePath = "V:\\FILES\\", .description = "Last"})});
  }

  ProcessOptions Options() const {
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    options.env.insert(options.env.end(),
                       {"SYSMIG_DRIVE_C=" + pcbRoot_.path(), "SYSMIG_CONSOLE=cp437"});
    options.input = "AA";
    return options;
  }

  static std::vector<std::string> Switches(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"/VM=V:\\VBBS", "/PD=C:\\PCB\\PCBOARD.DAT", "/DL=V:\\GEN",
                                     "/UD=N", "/FC=0"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  ProcessResult Run(std::vector<std::string> more = {}) const {
    return RunProcess(vbbsfixture::kAreaxfer, Switches(std::move(more)), Options());
  }

  std::string DirList() const { return ReadHostFile(pcbRoot_ / "PCB/DIR.LST"); }
  std::string DlPaths() const { return ReadHostFile(pcbRoot_ / "PCB/DLPATH.LST"); }

  vbbsfixture::VBBSInstall vbbs_;
  TempDir pcbRoot_;
  TempDir work_;
  pcbfixture::Installation pcb_;
};

// A download path longer than the record's 30 characters (a trailing
// backslash aside) is never cut into another folder's name: its DIR file is
// written, it gets no record and no line, the error output names it, and the
// run ends with 5; the standard output is that of a path that fits.
TEST_F(ChangedWithAWord, DownloadPathLongerThanTheRecordIsNotListed) {
  struct Case {
    const char* filePath;      // PATHDB's download path field
    const char* downloadPath;  // written for it, "" when it is too long
  } const cases[] = {
      {"V:\\FILES\\UTILITIES\\BBSTOOLS\\DOS\\", ""},  // 32
      {"V:\\FILES\\UTILITIES\\BBSTOOLS\\DOS", ""},    // 31 without a backslash
      {"\\FILES\\UTILITIES\\BBSTOOLS\\DOS\\", ""},    // 30, and the drive of MainVBBSDir
      {"V:\\FILES\\UTILITIES\\BBSTOOLS\\DO\\", "V:\\FILES\\UTILITIES\\BBSTOOLS\\DO\\"},  // 31
      {"V:\\FILES\\UTILITIES\\BBSTOOLS\\D", "V:\\FILES\\UTILITIES\\BBSTOOLS\\D\\"},      // 30
  };
  WithDownloadPath("V:\\FILES\\");
  const ProcessResult fitting = Run();
  ASSERT_EQ(fitting.status, 0) << fitting.out << fitting.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filePath);
    WithDownloadPath(c.filePath);
    WriteHostFile(pcbRoot_ / "PCB/DIR.LST", kOldDirList);
    WriteHostFile(pcbRoot_ / "PCB/DLPATH.LST", kOldDlPaths);
    const ProcessResult result = Run();
    const bool cut = *c.downloadPath == '\0';
    EXPECT_EQ(result.status, cut ? 5 : 0) << result.err;
    EXPECT_EQ(result.out, fitting.out);
    EXPECT_NE(ReadHostFile(vbbs_.Host("V:\\GEN\\PATHDB")).find("A.TXT"), std::string::npos);
    std::string records = DirListRecord("V:\\GEN\\FIRST", "V:\\FILES\\", "First");
    std::string lines = "V:\\FILES\\\r\n";
    if (!cut) {
      records += DirListRecord("V:\\GEN\\PATHDB", c.downloadPath, "Deep folder");
      lines += c.downloadPath + std::string("\r\n");
    }
    records += DirListRecord("V:\\GEN\\LAST", "V:\\FILES\\", "Last");
    lines += "V:\\FILES\\\r\n";
    EXPECT_EQ(DirList(), kOldDirList + records);
    EXPECT_EQ(DlPaths(), kOldDlPaths + lines);
    const std::string told =
        "areaxfer: database PATHDB: its download path V:\\FILES\\UTILITIES\\BBSTOOLS\\DOS\\ is "
        "longer than the 30 characters of a directory list record: its DIR file is written, but "
        "no directory list record and no download path line are made for it";
    EXPECT_EQ(result.err.find(told) != std::string::npos, cut) << result.err;
    EXPECT_EQ(result.err.find("areaxfer: summary: 1 database without a directory list record "
                              "and a download path line: download path longer than 30 "
                              "characters\n") != std::string::npos,
              cut)
        << result.err;
  }
}

// The dry run says beforehand what the run will leave out, and its exit code.
TEST_F(ChangedWithAWord, DryRunTellsOfTheTooLongDownloadPath) {
  WithDownloadPath("V:\\FILES\\UTILITIES\\BBSTOOLS\\DOS\\");
  const ProcessResult plan = Run({"--dry-run"});
  EXPECT_EQ(plan.status, 5) << plan.out;
  EXPECT_NE(plan.out.find("  PATHDB    convert: Deep folder\n"), std::string::npos) << plan.out;
  EXPECT_NE(plan.out.find("            no directory list record and no download path line: the "
                          "download path is longer than 30 characters\n"),
            std::string::npos)
      << plan.out;
  EXPECT_NE(plan.out.find("Would add 2 records to C:\\PCB\\DIR.LST and 2 lines to "
                          "C:\\PCB\\DLPATH.LST\n"),
            std::string::npos)
      << plan.out;
  EXPECT_NE(plan.out.find("Exit code of the run: 5\n"), std::string::npos);
  EXPECT_NE(plan.err.find("areaxfer: database PATHDB: its download path "), std::string::npos);
  EXPECT_EQ(DirList(), kOldDirList);
}

// A conference PCBOARD.DAT does not have, or whose record cannot be read:
// the screen is as it was (the box, then every database converted), the
// error output names the conference and the highest one, and the run ends
// with 5; so does its dry run.
TEST_F(ChangedWithAWord, ConferenceNotThereEndsWithFive) {
  struct Case {
    const char* conference;
    const char* told;
  } const cases[] = {
      {"/FC=60",
       "areaxfer: conference 60 was not updated: C:\\PCB\\PCBOARD.DAT has conferences 0 to 49 "
       "(HighestConference, its line 108); /FC= (FileConfNo) names one; the DIR files are "
       "written without it, and the exit code is 5\n"},
      {"/FC=5",
       "areaxfer: conference 5 was not updated: its record in C:\\PCB\\CNAMES.@@@ cannot be read "
       "whole; C:\\PCB\\PCBOARD.DAT has conferences 0 to 49"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conference);
    const ProcessResult result = Run({c.conference});
    EXPECT_EQ(result.status, 5);
    EXPECT_NE(result.out.find(kNoConference), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Converting LAST"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - kBottom.size()), kBottom);
    EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("areaxfer: summary: conference files not updated\n"),
              std::string::npos);
    EXPECT_NE(ReadHostFile(vbbs_.Host("V:\\GEN\\LAST")).find("A.TXT"), std::string::npos);
    EXPECT_EQ(DirList(), kOldDirList);
    EXPECT_EQ(DlPaths(), kOldDlPaths);
    const ProcessResult plan = Run({c.conference, "--dry-run"});
    EXPECT_EQ(plan.status, 5);
    EXPECT_NE(plan.out.find("Exit code of the run: 5\n"), std::string::npos) << plan.out;
    EXPECT_NE(plan.err.find(c.told), std::string::npos) << plan.err;
  }
  EXPECT_EQ(Run({"/FC=0"}).status, 0);
}

// Settings lines that look like one thing and are read as another are told
// on the error output, in the real run and in the dry run, whose plan shows
// them too; what the reader reads stays as it was (;FileConfNo=9 wins, so
// conference 9 is asked for).
TEST_F(ChangedWithAWord, LookAlikeSettingsLinesAreToldAndStillRead) {
  WriteHostFile(work_ / "SYSMIG.INI",
                "\r\n[AREAXFER]\r\n;FileConfNo=9\r\nOldFileConfNo=8\r\nFileConfNo=0\r\n"
                "[COMMON]\r\n[AREAXFER]\r\nUseDIZ=Y\r\n");
  std::vector<std::string> args = Switches();
  args.erase(args.end() - 1);  // no /FC=
  const std::string semicolon =
      "areaxfer: SYSMIG.INI line 3: \";FileConfNo=9\" is read as FileConfNo=9 of [AREAXFER]: a "
      "line beginning with ';' is not a comment; begin the line with '*' or '#' to make it a "
      "comment (\"FileConfNo=0\" on line 5 is not read)\n";
  const std::string twice =
      "areaxfer: SYSMIG.INI line 7: \"[AREAXFER]\": [AREAXFER] begins a second time (first on "
      "line 2), and only the first is read: the keys below this line are not; move them up into "
      "the first [AREAXFER]\n";
  for (bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun ? "dry run" : "real run");
    std::vector<std::string> run = args;
    if (dryRun) run.push_back("--dry-run");
    const ProcessResult result = RunProcess(vbbsfixture::kAreaxfer, run, Options());
    EXPECT_EQ(result.err.find(semicolon + twice), 0u) << result.err;
    EXPECT_NE(result.err.find("areaxfer: conference 9 was not updated: "), std::string::npos);
    if (dryRun) {
      EXPECT_NE(result.out.find("Settings warning: " + semicolon.substr(10) +
                                "Settings warning: " + twice.substr(10) + "\n"),
                std::string::npos)
          << result.out;
    }
  }
}

// Off a terminal, into one file (2>&1), the summary no longer goes on the
// closing box's line; the standard output's bytes are those of a run into a
// pipe.
TEST_F(ChangedWithAWord, SummaryStartsItsOwnLineInOneFileWithTheScreen) {
  WriteHostFile(work_ / "SYSMIG.INI", "\r\n[AREAXFER]\r\nSkipCDs=Y\r\n");
  const ProcessResult piped = Run();
  std::string command = "exec \"$0\"";
  std::vector<std::string> args = {"-c", "", vbbsfixture::kAreaxfer};
  int n = 0;
  for (const std::string& arg : Switches()) {
    args.push_back(arg);
    command += " \"$" + std::to_string(++n) + "\"";
  }
  args[1] = command + " >run.txt 2>&1";
  WriteHostFile(pcbRoot_ / "PCB/DIR.LST", kOldDirList);
  WriteHostFile(pcbRoot_ / "PCB/DLPATH.LST", kOldDlPaths);
  ASSERT_EQ(RunProcess("/bin/sh", args, Options()).status, 0);
  const std::string both = ReadHostFile(work_ / "run.txt");
  EXPECT_EQ(both, piped.out + "\n" + piped.err);
  EXPECT_NE(both.find(kBottom + "\nareaxfer: summary: 3 databases converted"), std::string::npos);
}

}  // namespace

}  // namespace areaxfer
