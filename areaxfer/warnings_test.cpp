// Runs of the real areaxfer that change or leave out what they were given,
// and say so: a download path too long for a directory list record, a
// conference PCBOARD.DAT does not have, settings lines read otherwise than
// they look, and the error output where it meets the standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "areaxfer/archive_fixture.h"
#include "platform/system.h"
#include "platform/test_support.h"
#include "testing/pcb_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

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

// --- the summary after an abort, and the log ---

// A run by a map keeps the same rules: a download path too long for its
// conference's record gets no record and no line and ends the run with 5
// (the dry run says so first); a conference PCBOARD.DAT does not have, or
// whose record cannot be read, is named with the highest one there is
// before anything is written.
TEST_F(ChangedWithAWord, MapRunTellsOfCutPathsAndMissingConferences) {
  WithDownloadPath("V:\\FILES\\UTILITIES\\BBSTOOLS\\DOS\\");
  const std::string records = DirListRecord("V:\\GEN\\FIRST", "V:\\FILES\\", "First") +
                              DirListRecord("V:\\GEN\\LAST", "V:\\FILES\\", "Last");
  const std::string lines = "V:\\FILES\\\r\nV:\\FILES\\\r\n";
  struct Case {
    const char* map;
    std::vector<std::string> args;
    int status;
    const char* told;     // on the error output
    const char* planned;  // on the standard output, or nullptr
    bool listsWritten;    // DIR.LST and DLPATH.LST get FIRST and LAST
  } const cases[] = {
      {"* 0\n", {}, 5, "areaxfer: database PATHDB: its download path ", nullptr, true},
      {"* 0\n",
       {"--dry-run"},
       5,
       "areaxfer: database PATHDB: its download path ",
       "            no directory list record and no download path line: the download path is "
       "longer than 30 characters\n",
       false},
      {"* 60\n",
       {},
       2,
       "names conference 60, which C:\\PCB\\PCBOARD.DAT does not have; C:\\PCB\\PCBOARD.DAT has "
       "conferences 0 to 49 (HighestConference, its line 108); nothing was written\n",
       nullptr,
       false},
      {"FIRST 0\n* 5\n",
       {},
       2,
       "names conference 5, whose record in C:\\PCB\\CNAMES.@@@ cannot be read whole; "
       "C:\\PCB\\PCBOARD.DAT has conferences 0 to 49",
       nullptr,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.map) + (c.args.empty() ? "" : " " + c.args[0]));
    WriteHostFile(work_ / "AREAS.MAP", c.map);
    WriteHostFile(pcbRoot_ / "PCB/DIR.LST", kOldDirList);
    WriteHostFile(pcbRoot_ / "PCB/DLPATH.LST", kOldDlPaths);
    std::vector<std::string> args = {"--map", "AREAS.MAP", "--answer=A"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
    if (c.planned != nullptr) {
      EXPECT_NE(result.out.find(c.planned), std::string::npos) << result.out;
      EXPECT_NE(result.out.find("Exit code of the run: 5\n"), std::string::npos) << result.out;
    }
    EXPECT_EQ(DirList(), kOldDirList + (c.listsWritten ? records : ""));
    EXPECT_EQ(DlPaths(), kOldDlPaths + (c.listsWritten ? lines : ""));
  }
}

// The log holds every warning of the run: those about a listed file's name,
// size and date too, each as the error output has it.
TEST_F(ChangedWithAWord, LogHoldsTheWarningsAboutListedFiles) {
  vbbsfixture::WriteDatabase(vbbs_, "PATHDB",
                             {{.fileName = "B\x01.TXT",
                               .description = "odd fields",
                               .fileSize = 123456789,
                               .uploadDate = "not a date at all"}});
  const ProcessResult result = Run({"--log", "RUN.LOG"});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string log = ReadHostFile(work_ / "RUN.LOG");
  int warnings = 0;
  for (const char* what : {": a control character in the file name, written as _\n",
                           ": size 123456789 does not fit the 8-column field\n",
                           ": upload date \"not a date at al\" is not a date\n"}) {
    SCOPED_TRACE(what);
    const std::size_t end = result.err.find(what);
    ASSERT_NE(end, std::string::npos) << result.err;
    const std::size_t start = result.err.rfind("areaxfer: database PATHDB, file ", end);
    ASSERT_NE(start, std::string::npos) << result.err;
    const std::string line = result.err.substr(start, end + std::strlen(what) - start);
    EXPECT_NE(log.find("\t\t\t" + line.substr(std::strlen("areaxfer: "))), std::string::npos)
        << log;
    ++warnings;
  }
  EXPECT_EQ(warnings, 3);
}

// Three file databases FIRST, SECOND and LAST on V:, and a PKUNZIP of the
// test's first on PATH, whose script each test sets; V:\TEMP is the scratch
// folder.
class AbortAndLog : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    vbbsfixture::WriteDbGroupCfg(
        vbbs_, {vbbsfixture::MakeDbGroup('F', 'A'), vbbsfixture::MakeDbGroup('M', 'B')});
    std::vector<VBBSDbConfig> configs;
    for (const char* name : {"FIRST", "SECOND", "LAST"}) {
      configs.push_back(vbbsfixture::MakeDbConfig(
          {.name = name, .filePath = "V:\\FILES\\", .description = name}));
    }
    vbbsfixture::WriteDatabaseCfg(vbbs_, configs);
    WriteHostFile(vbbs_.Host("V:\\GEN\\.keep"), "");
    WriteHostFile(vbbs_.Host("V:\\FILES\\CUE.ZIP"), "not read by the test's PKUNZIP");
    WriteHostFile(work_ / "SYSMIG.INI", "\r\n[AREAXFER]\r\n");
  }

  // Lists files (in this order) in database name.
  void Files(const char* name, const std::vector<std::string>& files) {
    std::vector<vbbsfixture::FileEntry> entries;
    for (const std::string& file : files) {
      entries.push_back({.fileName = file,
                         .description = "about " + file,
                         .fileSize = static_cast<int32_t>(100 + entries.size()),
                         .uploadDate = vbbsfixture::UploadDate("JAN", 5, 95)});
    }
    vbbsfixture::WriteDatabase(vbbs_, name, entries);
  }

  void Archiver(const std::string& body) {
    WriteHostFile(bin_ / "PKUNZIP", "#!/bin/sh\n" + body);
    ASSERT_EQ(RunProcess("/bin/chmod", {"+x", bin_ / "PKUNZIP"}).status, 0);
  }

  ProcessOptions Options() const {
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    const char* path = platform::GetEnv("PATH");
    options.env.insert(options.env.end(), {"SYSMIG_CONSOLE=cp437",
                                           "PATH=" + bin_.path() + ":" + (path ? path : "/bin")});
    options.timeoutSeconds = 30;
    return options;
  }

  static std::vector<std::string> Switches(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"/UP=N", "/UD=Y", "/VM=V:\\VBBS", "/DL=V:\\GEN",
                                     "/TEMP=V:\\TEMP"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  vbbsfixture::VBBSInstall vbbs_;
  TempDir work_;
  TempDir bin_;
};

// ESC in the second of three databases: the summary says the run was
// aborted, where, how many databases were converted whole and how many were
// never reached, before the counts it always gave.
TEST_F(AbortAndLog, EscapeInTheSecondDatabaseIsSummedUpAsAnAbort) {
  // FIRST lists nothing, so the keyboard is first looked at in SECOND,
  // where the ESC waiting on the standard input is read.
  Files("FIRST", {});
  Files("SECOND", {"B.TXT", "C.TXT"});
  Files("LAST", {"D.TXT"});
  ProcessOptions options = Options();
  options.input = "\x1b";
  const ProcessResult result = RunProcess(vbbsfixture::kAreaxfer, Switches(), options);
  EXPECT_EQ(result.status, 3) << result.out;
  EXPECT_EQ(result.err,
            "areaxfer: summary: the run was aborted by ESC in database SECOND at file B.TXT: 1 "
            "database converted whole, SECOND in part, 1 database not reached\n"
            "areaxfer: summary: 1 database converted, 0 skipped\n"
            "areaxfer: summary: 0 files listed, 0 described from FILE_ID.DIZ, 0 listed archives "
            "not found\n"
            "areaxfer: summary: DIR files in V:\\GEN (" +
                vbbs_.root.path() +
                "/GEN)\n"
                "areaxfer: summary: conference files not updated\n");
  EXPECT_FALSE(platform::testing::HostPathExists(vbbs_.Host("V:\\GEN\\LAST")));
}

// Signals during the conversion are named, with the file whose description
// was being made; a signal between databases names the database next.
TEST_F(AbortAndLog, SignalsAreSummedUpWithWhereTheyCame) {
  Files("FIRST", {"A.TXT"});
  Files("SECOND", {"CUE.ZIP", "C.TXT"});
  Files("LAST", {"D.TXT"});
  struct Case {
    const char* signal;
    int status;
    const char* summary;
  } const cases[] = {
      {"INT", 3,
       "areaxfer: summary: the run was aborted by Ctrl-C in database SECOND at file CUE.ZIP: 1 "
       "database converted whole, SECOND in part, 1 database not reached\n"},
      {"TERM", 143,
       "areaxfer: summary: the run was aborted by SIGTERM in database SECOND at file CUE.ZIP: 1 "
       "database converted whole, SECOND in part, 1 database not reached\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    Archiver(std::string("kill -") + c.signal + " $PPID\n");
    const ProcessResult result = RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err.find(c.summary), 0u) << result.err;
  }
  // The signal comes while the last file of SECOND is described: the run
  // stops before LAST.
  Files("SECOND", {"C.TXT", "CUE.ZIP"});
  Archiver("kill -HUP $PPID\n");
  const ProcessResult between = RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
  EXPECT_EQ(between.status, 129);
  EXPECT_EQ(between.err.find("areaxfer: summary: the run was aborted by SIGHUP in database "
                             "SECOND at file CUE.ZIP: 1 database converted whole, SECOND in part, "
                             "1 database not reached\n"),
            0u)
      << between.err;
}

// --log: a line per listed file with where its description came from (a
// good, a missing, an unreadable archive, one without FILE_ID.DIZ, one with
// a blank one, a file that is no archive), a line per database left out,
// and every line of the error output.
TEST_F(AbortAndLog, LogNamesWhereEachDescriptionCameFrom) {
  Archiver("exit 0\n");  // not used: the ZIP files are read inside the program
  std::remove((bin_ / "PKUNZIP").c_str());
  using areaxfer::archive_fixture::StoredZip;
  WriteHostFile(vbbs_.Host("V:\\FILES\\GOOD.ZIP"), StoredZip({{"FILE_ID.DIZ", "A good one\r\n"}}));
  WriteHostFile(vbbs_.Host("V:\\FILES\\BROKEN.ZIP"), "PK\x03\x04 cut short");
  WriteHostFile(vbbs_.Host("V:\\FILES\\NODIZ.ZIP"), StoredZip({{"README.TXT", "read me"}}));
  WriteHostFile(vbbs_.Host("V:\\FILES\\BLANK.ZIP"), StoredZip({{"FILE_ID.DIZ", " \r\n\t"}}));
  WriteHostFile(vbbs_.Host("V:\\FILES\\NOTES.TXT"), "text");
  Files("FIRST", {"GOOD.ZIP", "GONE.ZIP", "BROKEN.ZIP", "NODIZ.ZIP", "BLANK.ZIP", "NOTES.TXT"});
  Files("LAST", {"D.TXT"});
  vbbsfixture::WriteDatabaseCfg(
      vbbs_, {vbbsfixture::MakeDbConfig({.name = "FIRST", .filePath = "V:\\FILES\\"}),
              vbbsfixture::MakeDbConfig({.name = "MSGS", .group = 'B'}),
              vbbsfixture::MakeDbConfig({.name = "DISC", .filePath = "V:\\FILES\\", .cdRom = 1}),
              vbbsfixture::MakeDbConfig({.name = "LAST", .filePath = "V:\\FILES\\"}),
              vbbsfixture::MakeDbConfig({.name = "AFTER", .filePath = "V:\\FILES\\"})});
  const ProcessResult result = RunProcess(
      vbbsfixture::kAreaxfer, Switches({"--log", "RUN.LOG", "/XYZ", "/FL=1"}), Options());
  EXPECT_EQ(result.status, 9) << result.err;
  const std::string log = ReadHostFile(work_ / "RUN.LOG");
  const std::string expected =
      "Database\tFile\tSize\tDescription from, or what happened\n"
      "\t\t\t\"/XYZ\" was ignored: no switch has that name (areaxfer --help lists them)\n"
      "FIRST\tGOOD.ZIP\t100\tFILE_ID.DIZ\n"
      "FIRST\tGONE.ZIP\t101\tVBBS: archive missing\n"
      "FIRST\tBROKEN.ZIP\t102\tVBBS: archive unreadable\n"
      "FIRST\tNODIZ.ZIP\t103\tVBBS: no FILE_ID.DIZ\n"
      "FIRST\tBLANK.ZIP\t104\tVBBS: blank FILE_ID.DIZ\n"
      "FIRST\tNOTES.TXT\t105\tVBBS\n"
      "MSGS\t\t\tleft out: not a file database\n"
      "DISC\t\t\tleft out: on CD-ROM\n"
      "LAST\t\t\tleft out: the database limit\n"
      "\t\t\tthe database limit of 1 (Limit) was reached at LAST: the databases from there on "
      "are not converted and the exit code is 9; /FL=<number> raises the limit\n"
      "AFTER\t\t\tleft out: the database limit\n";
  EXPECT_EQ(log.substr(0, expected.size()), expected);
  // Then the summary, as on the error output.
  std::string errorLines;
  for (std::size_t at = expected.size(); at < log.size();) {
    const std::size_t end = log.find('\n', at);
    ASSERT_EQ(log.compare(at, 3, "\t\t\t"), 0) << log.substr(at);
    errorLines += "areaxfer: " + log.substr(at + 3, end + 1 - at - 3);
    at = end + 1;
  }
  EXPECT_EQ(errorLines, result.err.substr(result.err.find("areaxfer: summary: ")));
  EXPECT_NE(errorLines.find("areaxfer: summary: 1 database converted"), std::string::npos);
}

// A log that cannot be created is told and the run goes on; a dry run
// writes none; --log without a file is an argument not understood.
TEST_F(AbortAndLog, LogThatCannotBeWrittenIsToldAndTheRunGoesOn) {
  Files("FIRST", {"A.TXT"});
  Files("SECOND", {"B.TXT"});
  Files("LAST", {"C.TXT"});
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* told;
  } const cases[] = {
      {{"--log", "V:\\NOSUCH\\RUN.LOG"},
       0,
       "areaxfer: the log V:\\NOSUCH\\RUN.LOG cannot be created: the run goes on without one\n"},
      {{"--log=RUN.LOG", "--dry-run"}, 0, "areaxfer: --log RUN.LOG: a dry run writes no log\n"},
      {{"--log"}, 0, "areaxfer: --log was ignored: it takes a FILE after it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProcessResult result = RunProcess(vbbsfixture::kAreaxfer, Switches(c.args), Options());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err.find(c.told), 0u) << result.err;
    EXPECT_FALSE(platform::testing::HostPathExists(work_ / "RUN.LOG"));
    EXPECT_NE(ReadHostFile(vbbs_.Host("V:\\GEN\\LAST")).find("C.TXT"), std::string::npos);
  }
}

}  // namespace

}  // namespace areaxfer
