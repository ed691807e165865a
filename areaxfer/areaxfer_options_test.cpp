// Tests of AREAXFER's long options and of what it tells on the error
// output, through the built program on a copy of the sample board (whose
// counts are known: NEWFILES lists 4 files, one of them not on disk, 3 with
// a FILE_ID.DIZ; UTILS lists 5, 3 with a FILE_ID.DIZ; MSGS is a message
// database; SIMTEL lies on CD-ROM).
#include "areaxfer/areaxfer_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "areaxfer/archive_fixture.h"
#include "areaxfer/help_text.h"
#include "platform/test_support.h"
#include "settings/option_documents.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

namespace fs = std::filesystem;

using platform::testing::FolderTree;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;
using vbbsfixture::kAreaxfer;

bool ArchiversInstalled() {
  for (const char* tool : {"unzip", "arj", "lha"}) {
    if (!archive_fixture::HostProgramInstalled(tool)) return false;
  }
  return archive_fixture::HostProgramInstalled("nomarch") ||
         archive_fixture::HostProgramInstalled("arc");
}

class SampleBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(SYSMIG_SOURCE_DIR "/examples/board/C", drive, fs::copy_options::recursive);
    fs::create_directories(dir / "tmp");
  }

  ProcessOptions Options() const { return OptionsFor(drive); }

  // The options of a run on the board copied to the host folder driveC.
  ProcessOptions OptionsFor(const std::string& driveC) const {
    ProcessOptions options;
    options.workingDirectory = driveC + "/PCB";
    options.env = {"SYSMIG_DRIVE_C=" + driveC, "LC_ALL=C", "LANG=C", "TMPDIR=" + dir / "tmp"};
    return options;
  }

  ProcessResult Run(const std::vector<std::string>& args, const std::string& input = "") const {
    ProcessOptions options = Options();
    options.input = input;
    return RunProcess(kAreaxfer, args, options);
  }

  TempDir dir;
  const std::string drive = dir / "C";
};

TEST_F(SampleBoard, HelpAndVersionEndWithZeroAndTouchNothing) {
  const auto before = FolderTree(dir.path());
  const ProcessResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: areaxfer", 0), 0u) << help.out;
  for (const char* text : {"/UD=",
                           "/SC=",
                           "/VM=",
                           "/UP=",
                           "/PD=",
                           "/DL=",
                           "/FC=",
                           "/DS=",
                           "/AB=",
                           "/TEMP=",
                           "/FL=",
                           "/DIR=",
                           "/DRIVE=",
                           "--dry-run",
                           "--quiet",
                           "--version",
                           "SYSMIG.INI",
                           "INIT",
                           "[AREAXFER]",
                           "[COMMON]",
                           "MainVBBSDir=",
                           "UseDIZ=",
                           "TEMP=",
                           "Limit=",
                           "FileConfNo=",
                           "PCBDAT=",
                           "UpdatePCBDir=",
                           "DirSortOrder=",
                           "DirListPath=",
                           "AskBeforeOverwrite=",
                           "SkipCDs=",
                           "CR LF or LF",
                           "SYSMIG_DRIVE_X",
                           "/DL='C:\\PCB\\GEN'",
                           "ESC",
                           "Ctrl-C",
                           "O overwrite",
                           "\n  0 ",
                           "\n  1 ",
                           "\n  2 ",
                           "\n  3 ",
                           "\n  4 ",
                           "\n  5 ",
                           "\n  8 ",
                           "\n  9 ",
                           "\n  99 ",
                           "\n  129, 143 "}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(help.out.find('\x1b'), std::string::npos);  // plain text, also on a terminal

  // Wherever --help stands, and whatever else is given, it is all that happens.
  EXPECT_EQ(Run({"/UP=Y", "/DL=C:\\NONE", "--help", "/?"}).out, help.out);

  const ProcessResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "areaxfer (sysmig) 1.0\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(FolderTree(dir.path()), before);

  // Without any board or settings: no settings file is looked for.
  TempDir empty;
  ProcessOptions bare;
  bare.workingDirectory = empty.path();
  const ProcessResult alone = RunProcess(kAreaxfer, {"--help"}, bare);
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(alone.err, "");
  EXPECT_TRUE(fs::is_empty(empty.path()));
}

TEST_F(SampleBoard, DryRunWritesNothingAsksNothingAndShowsThePlan) {
  if (!ArchiversInstalled()) GTEST_SKIP() << "the host archivers are not installed";
  const auto before = FolderTree(dir.path());
  // No input: a question would be answered by the end of input, which ends
  // the real run with exit code 2.
  const ProcessResult plan = Run({"--dry-run"});
  EXPECT_EQ(plan.status, 0) << plan.out << plan.err;
  EXPECT_EQ(plan.err, "");
  EXPECT_EQ(FolderTree(dir.path()), before);  // no DIR file, list, TEMP or scratch folder
  EXPECT_EQ(plan.out,
            "AREAXFER dry run: nothing is written and nothing is asked.\n"
            "\n"
            "Conference 0:\n"
            "  directory list C:\\PCB\\MAIN\\DIR.LST exists: the run asks O (overwrite), A "
            "(append), S (skip) or X (end)\n"
            "  download path list C:\\PCB\\MAIN\\DLPATH.LST exists: the run asks O, A, S or X\n"
            "\n"
            "DIR files in C:\\PCB\\GEN (" +
                drive +
                "/PCB/GEN)\n"
                "FILE_ID.DIZ descriptions: used where an archive has one\n"
                "Scratch folder C:\\TEMP: made by the run and removed at its end\n"
                "\n"
                "Databases:\n"
                "  NEWFILES  convert: New uploads from our callers\n"
                "            DIR file C:\\PCB\\GEN\\NEWFILES is new\n"
                "            download path C:\\FILES\\NEW\\\n"
                "            5 records, 4 listed files, 1 listed archive missing, 3 descriptions "
                "from FILE_ID.DIZ\n"
                "  UTILS     convert: DOS utilities and BBS tools\n"
                "            DIR file C:\\PCB\\GEN\\UTILS is new\n"
                "            download path C:\\FILES\\UTILS\\\n"
                "            5 records, 5 listed files, 0 listed archives missing, 3 descriptions "
                "from FILE_ID.DIZ\n"
                "  MSGS      skip: not a file database (type M)\n"
                "  SIMTEL    skip: on CD-ROM (SkipCDs; /SC=N converts it)\n"
                "\n"
                "Total: 2 databases to convert, 2 skipped (1 not a file database, 1 on CD-ROM); 9 "
                "files listed, 1 listed archive missing, 6 descriptions from FILE_ID.DIZ\n"
                "Would add 2 records to C:\\PCB\\MAIN\\DIR.LST and 2 lines to "
                "C:\\PCB\\MAIN\\DLPATH.LST\n"
                "Exit code of the run: 0\n");

  // A real run then does what the plan said (the DIR files it replaces are
  // named as existing in the next plan).
  ASSERT_EQ(Run({"--quiet"}, "AA").status, 0);
  const auto converted = FolderTree(dir.path());
  const ProcessResult again = Run({"--dry-run", "/AB=N"});
  EXPECT_EQ(FolderTree(dir.path()), converted);
  EXPECT_NE(again.out.find("DIR file C:\\PCB\\GEN\\UTILS exists: it would be replaced\n"),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("DIR.LST exists: overwritten (AskBeforeOverwrite N)\n"),
            std::string::npos);
}

TEST_F(SampleBoard, DryRunEndsWithTheCodeOfTheRealRun) {
  const auto before = FolderTree(dir.path());
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* line;  // in the plan
  } cases[] = {
      {{"--dry-run", "/FL=1", "/UD=N"},
       9,
       "  UTILS     stop: the database limit of 1 is reached (/FL= raises it)\n"},
      {{"--dry-run", "/PD=C:\\NONE.DAT"}, 4, "*** Unable to open C:\\NONE.DAT ***"},
      {{"--dry-run", "/DS=7"}, 5, "DirSortOrder 7 is not a PCBoard sort order"},
      {{"--dry-run", "/TEMP=C:\\NONE\\TEMP"},
       8,
       "Scratch folder C:\\NONE\\TEMP cannot be made: the run ends here\n"},
      {{"--dry-run", "/UD=N", "/UP=N", "/SC=N", "/DIR=SIMTEL"},
       0,
       "  SIMTEL    convert: Simtel MS-DOS CD-ROM (1995)\n"},
      {{"--dry-run", "/UD=N", "/DL=C:\\NOSUCH"},
       5,
       "  NEWFILES  skip: DIR file C:\\NOSUCH\\NEWFILES cannot be created (no such folder)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ProcessResult plan = Run(c.args);
    EXPECT_EQ(plan.status, c.status) << plan.out;
    EXPECT_NE(plan.out.find(c.line), std::string::npos) << plan.out;
    EXPECT_NE(plan.out.find("Exit code of the run: " + std::to_string(c.status) + "\n"),
              std::string::npos)
        << plan.out;
    EXPECT_EQ(FolderTree(dir.path()), before);
  }
}

TEST_F(SampleBoard, SummaryOfARealRun) {
  if (!ArchiversInstalled()) GTEST_SKIP() << "the host archivers are not installed";
  const std::string dirList = ReadHostFile(drive + "/PCB/MAIN/DIR.LST");
  const std::string dlPaths = ReadHostFile(drive + "/PCB/MAIN/DLPATH.LST");
  const ProcessResult run = Run({}, "AA");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "areaxfer: summary: 2 databases converted, 2 skipped (1 not a file database, 1 on "
            "CD-ROM)\n"
            "areaxfer: summary: 9 files listed, 6 described from FILE_ID.DIZ, 1 listed archive "
            "not found\n"
            "areaxfer: summary: DIR files in C:\\PCB\\GEN (" +
                drive +
                "/PCB/GEN)\n"
                "areaxfer: summary: conference 0: C:\\PCB\\MAIN\\DIR.LST: 2 records written, "
                "C:\\PCB\\MAIN\\DLPATH.LST: 2 lines appended\n");
  // The figures are those of the files written.
  EXPECT_EQ(ReadHostFile(drive + "/PCB/MAIN/DIR.LST").size(), dirList.size() + 2 * 96);
  EXPECT_EQ(ReadHostFile(drive + "/PCB/MAIN/DLPATH.LST"),
            dlPaths + "C:\\FILES\\NEW\\\r\nC:\\FILES\\UTILS\\\r\n");
  // File lines are those that begin with neither a blank (continuation)
  // nor a box character (heading), and are not empty.
  int fileLines = 0;
  for (const char* name : {"NEWFILES", "UTILS"}) {
    const std::string text = ReadHostFile(drive + "/PCB/GEN/" + name);
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      if (!line.empty() && std::string(" \xC9\xBA\xC8").find(line[0]) == std::string::npos) {
        ++fileLines;
      }
      start = end + 2;
    }
  }
  EXPECT_EQ(fileLines, 9);

  // --quiet leaves the summary out and changes nothing else.
  TempDir other;
  fs::copy(SYSMIG_SOURCE_DIR "/examples/board/C", other / "C", fs::copy_options::recursive);
  ProcessOptions options = OptionsFor(other / "C");
  options.input = "AA";
  const ProcessResult quiet = RunProcess(kAreaxfer, {"--quiet"}, options);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, run.out);
  EXPECT_EQ(FolderTree(other / "C"), FolderTree(drive));
}

// Each line of the error output about something not understood.
TEST_F(SampleBoard, LinesAboutWhatWasNotUnderstood) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;  // each a whole line of the error output
  } cases[] = {
      {{"/DIR=NOSUCH"},
       0,
       {"areaxfer: /DIR=NOSUCH matched no file database: nothing was converted"}},
      {{"/DRIVE=c"},
       0,
       {"areaxfer: /DRIVE=c matched no file database: nothing was converted (drive letters are "
        "compared as written, upper and lower case differ)"}},
      {{"/DIR", "UTILS"},
       0,
       {"areaxfer: \"/DIR\" was ignored: a switch takes its value after '=' or ':', as in "
        "/DIR=...",
        "areaxfer: \"UTILS\" was ignored: not a switch (a switch begins with / or -)"}},
      {{"-X=1", "--colour"},
       0,
       {"areaxfer: \"-X=1\" was ignored: no switch has that name (areaxfer --help lists them)",
        "areaxfer: \"--colour\" was ignored: no switch has that name (areaxfer --help lists "
        "them)"}},
      {{"/FC=abc", "/UP=Y", "/AB=N"},
       0,
       {"areaxfer: /FC=abc: \"abc\" is not a number, so 0 is used"}},
      {{"/fl:2x", "/DS=y"},
       0,
       {"areaxfer: /fl:2x: \"2x\" is not a number, so 2 is used",
        "areaxfer: /DS=y: \"y\" is not a number, so 0 is used"}},
      {{"/FL=1"},
       9,
       {"areaxfer: the database limit of 1 (Limit) was reached at UTILS: the databases from "
        "there on are not converted and the exit code is 9; /FL=<number> raises the limit"}},
      {{"/DIR=\x1b[2J" + std::string(60, 'A')},
       0,
       {"areaxfer: /DIR=?[2JAAAA matched no file database: nothing was converted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"/UD=N", "/UP=N", "--quiet"});
    const ProcessResult run = Run(args);
    EXPECT_EQ(run.status, c.status) << run.out;
    for (const std::string& line : c.lines) {
      EXPECT_NE(("\n" + run.err).find("\n" + line + "\n"), std::string::npos) << run.err;
    }
  }
  // Arguments that are understood give no line.
  EXPECT_EQ(Run({"/UD=N", "/UP=N", "--quiet", "/DIR=utils", "/DRIVE=C", "/FL=5"}).err, "");
}

TEST_F(SampleBoard, LinesAboutTheSettingsFileAndAnUnmappedDrive) {
  // The settings name drive C:, which this run has no folder for.
  ProcessOptions options = Options();
  options.env[0] = "SYSMIG_DRIVE_C";
  ProcessResult run = RunProcess(kAreaxfer, {}, options);
  EXPECT_EQ(run.status, 4);
  const std::string unmapped =
      "areaxfer: C:\\PCB\\PCBOARD.DAT is on drive C:, which has no folder: set SYSMIG_DRIVE_C to "
      "the host folder that stands for C:\\, the folder in which PCB/PCBOARD.DAT is found\n";
  // Once per drive; the settings file was found.
  EXPECT_EQ(run.err,
            unmapped + "areaxfer: summary: the run ended before any database was converted\n");

  // No SYSMIG.INI in the working folder and none through INIT.
  fs::remove(drive + "/PCB/SYSMIG.INI");
  options = Options();
  options.env.push_back("INIT=C:\\CFG;Q:\\CFG");
  run = RunProcess(kAreaxfer, {"/UP=N", "/UD=N", "/VM=C:\\VBBS", "--quiet"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("areaxfer: no SYSMIG.INI found; looked for " + drive +
                         "/PCB/SYSMIG.INI (the working folder), C:\\CFG\\SYSMIG.INI (" + drive +
                         "/CFG/SYSMIG.INI), Q:\\CFG\\SYSMIG.INI (drive not mapped); every "
                         "setting takes its default\n"),
            std::string::npos)
      << run.err;
}

// The same settings with CR LF and with LF line ends give the same run: the
// same screen, the same files, and every key taken from the file.
TEST_F(SampleBoard, SettingsWithLfLineEndsReadAsWithCrLf) {
  const std::string settings =
      "; every key of the section away from its default\r\n"
      "[COMMON]\r\n"
      "MainVBBSDir=C:\\VBBS\r\n"
      "[AREAXFER]\r\n"
      "# the first key after a comment\r\n"
      "UseDIZ=N\r\n"
      "TEMP=C:\\SCRATCH\r\n"
      "Limit=7\r\n"
      "FileConfNo=0\r\n"
      "PCBDAT=C:\\PCB\\PCBOARD.DAT\r\n"
      "UpdatePCBDir=Y\r\n"
      "DirSortOrder=3\r\n"
      "REM the output folder\r\n"
      "DirListPath=C:\\PCB\\SUPPORT\r\n"
      "AskBeforeOverwrite=N\r\n"
      "SkipCDs=N";  // the last line without a line end
  std::string lf = settings;
  for (std::size_t at = lf.find('\r'); at != std::string::npos; at = lf.find('\r', at)) {
    lf.erase(at, 1);
  }
  fs::create_directories(drive + "/PCB/SUPPORT");
  TempDir other;
  fs::copy(drive, other / "C", fs::copy_options::recursive);
  WriteHostFile(drive + "/PCB/SYSMIG.INI", settings);
  WriteHostFile(other / "C/PCB/SYSMIG.INI", lf);

  const ProcessResult crlfRun = Run({"--quiet"});
  const ProcessOptions options = OptionsFor(other / "C");
  const ProcessResult lfRun = RunProcess(kAreaxfer, {"--quiet"}, options);
  EXPECT_EQ(crlfRun.status, 0) << crlfRun.out;
  EXPECT_EQ(lfRun.status, crlfRun.status);
  EXPECT_EQ(lfRun.out, crlfRun.out);
  auto crlfTree = FolderTree(drive);
  auto lfTree = FolderTree(other / "C");
  crlfTree.erase("PCB/SYSMIG.INI");
  lfTree.erase("PCB/SYSMIG.INI");
  EXPECT_EQ(lfTree, crlfTree);

  // What the keys asked for: DIR files in SUPPORT, SIMTEL from the CD-ROM,
  // no question (AskBeforeOverwrite N overwrites DIR.LST), sort value 3,
  // descriptions from the records, no scratch folder.
  for (const char* name : {"NEWFILES", "UTILS", "SIMTEL"}) {
    EXPECT_EQ(lfTree.count(std::string("PCB/SUPPORT/") + name), 1u) << name;
  }
  EXPECT_EQ(lfTree.count("PCB/GEN/NEWFILES"), 0u);
  EXPECT_EQ(lfTree.count("SCRATCH"), 0u);
  const std::string dirList = ReadHostFile(other / "C/PCB/MAIN/DIR.LST");
  ASSERT_EQ(dirList.size(), 3u * 96);
  EXPECT_EQ(dirList[95], 3);
  EXPECT_EQ(dirList.substr(0, 22), "C:\\PCB\\SUPPORT\\NEWFILE");
  EXPECT_NE(ReadHostFile(other / "C/PCB/SUPPORT/UTILS").find("PSSA: a BBS statistics tool"),
            std::string::npos);
}

}  // namespace

namespace {

// Returns the text after prefix on the line that begins with it ("" when
// there is none), up to the line's end.
std::string LineAfter(const std::string& text, const std::string& prefix) {
  const std::size_t at = ("\n" + text).find("\n" + prefix);
  if (at == std::string::npos) return "";
  const std::size_t start = at + prefix.size();
  return text.substr(start, text.find('\n', start) - start);
}

// A board of databases the conversion refuses or leaves out in every way:
// a name used twice (case-blind), a name that is no file name, a message
// database, one on CD-ROM, and two that are converted.
class RefusingBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs);
    vbbsfixture::WriteDbGroupCfg(
        vbbs, {vbbsfixture::MakeDbGroup('F', 'A'), vbbsfixture::MakeDbGroup('M', 'B')});
    WriteHostFile(vbbs.Host("V:\\PCB\\GEN\\.keep"), "");
    std::vector<VBBSDbConfig> configs;
    for (const auto& [name, group, cdRom] :
         std::vector<std::tuple<std::string, char, int16_t>>{{"FILES", 'A', 0},
                                                             {"files", 'A', 0},
                                                             {"A..B", 'A', 0},
                                                             {"MSGS", 'B', 0},
                                                             {"DISC", 'A', 1},
                                                             {"MORE", 'A', 0}}) {
      configs.push_back(vbbsfixture::MakeDbConfig({.name = name,
                                                   .filePath = "V:\\FILES\\",
                                                   .description = name,
                                                   .group = group,
                                                   .cdRom = cdRom}));
      vbbsfixture::WriteDatabase(
          vbbs, name,
          {{.fileName = "A.ZIP", .description = "a"}, {.fileName = "B.ZIP", .description = "b"}});
    }
    vbbsfixture::WriteDatabaseCfg(vbbs, configs);
  }

  ProcessResult Run(std::vector<std::string> args) const {
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs, work.path());
    options.env.push_back("LC_ALL=C");
    args.insert(args.begin(), {"/UP=N", "/UD=N", "/VM=V:\\VBBS", "/DL=V:\\PCB\\GEN"});
    return RunProcess(kAreaxfer, args, options);
  }

  vbbsfixture::VBBSInstall vbbs;
  TempDir work;
};

// The plan's totals and exit code are those of the real run that follows.
TEST_F(RefusingBoard, PlanAgreesWithTheRealRun) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* skipped;  // the summary's skipped part
  } cases[] = {
      {{},
       5,
       "4 skipped (1 not a file database, 1 on CD-ROM, 1 DIR file not created, 1 DIR file name "
       "used before)"},
      {{"/SC=N", "/DIR=MORE"}, 0, "5 skipped (1 not a file database, 4 left out by /DIR=)"},
      // The limit of 3 is met at MORE: FILES, files and A..B qualified.
      {{"/FL=3"},
       9,
       "4 skipped (1 not a file database, 1 on CD-ROM, 1 DIR file not created, 1 DIR file name "
       "used before)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skipped);
    std::vector<std::string> dry = c.args;
    dry.push_back("--dry-run");
    const auto before = FolderTree(vbbs.root.path());
    const ProcessResult plan = Run(dry);
    EXPECT_EQ(FolderTree(vbbs.root.path()), before);
    const ProcessResult real = Run(c.args);
    EXPECT_EQ(plan.status, c.status) << plan.out;
    EXPECT_EQ(real.status, c.status) << real.out << real.err;
    // "Total: N database(s) to convert, <skipped>; ..." against
    // "areaxfer: summary: N database(s) converted, <skipped>".
    const std::string total = LineAfter(plan.out, "Total: ");
    const std::string summary = LineAfter(real.err, "areaxfer: summary: ");
    const std::size_t planSkipped = total.find("to convert, ") + 12;
    const std::size_t realSkipped = summary.find("converted, ") + 11;
    EXPECT_EQ(total.substr(0, total.find(' ')), summary.substr(0, summary.find(' ')));
    EXPECT_EQ(total.substr(planSkipped, total.find(';') - planSkipped), c.skipped) << plan.out;
    EXPECT_EQ(summary.substr(realSkipped), c.skipped) << real.err;
  }
}

}  // namespace

namespace {

// Every option of the table has its line in --help and its entry in the
// manual page, and every settings key is set in the commented sample
// settings file, read there as written.
TEST(AreaxferOptionTable, EveryOptionIsInHelpManualPageAndSample) {
  const std::string manPage = ReadHostFile(SYSMIG_SOURCE_DIR "/man/areaxfer.1");
  EXPECT_THAT(options::UndocumentedOptions(areaxfer::AreaxferOptions(), HelpText(), manPage,
                                           SYSMIG_SOURCE_DIR "/examples/SYSMIG.INI"),
              ::testing::IsEmpty());
}

}  // namespace

}  // namespace areaxfer
