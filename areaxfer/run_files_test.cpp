// The files of an areaxfer run, as a hostile upload or an unlucky sysop may
// leave them: an output that names an input, a FIFO, a device, a folder, a
// hard link or a link that points nowhere in an output's place, and runs at
// the same time on one board.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "areaxfer/board_fixture.h"

namespace areaxfer {

namespace {

using boardfixture::HostPathExists;
using boardfixture::OldRecord;
using boardfixture::ProcessOptions;
using boardfixture::ProcessResult;
using boardfixture::ReadHostFile;
using boardfixture::RunProcess;
using boardfixture::WriteHostFile;

// ---- Outputs never name an input ---------------------------------------------

class OutputNamesInput : public boardfixture::Board {
 protected:
  // Points conference 1's lists at dirList and dlPathList.
  void ConferenceLists(const std::string& dirList, const std::string& dlPathList) {
    pcb_.conferenceData = pcbfixture::ConferenceData(
        {pcbfixture::MainRecord("C:\\PCB\\DIR0.LST", "C:\\PCB\\DLPATH0.LST", 'a'),
         pcbfixture::MainRecord(dirList, dlPathList, 'b')});
    pcb_.Write(pcbRoot_.path());
  }
};

// A list of the conference record, or a DIR file, that is a file the run
// reads: the run ends with 5 before it writes anything, naming both.
TEST_F(OutputNamesInput, AnOutputThatIsAnInputStopsTheRunBeforeItWrites) {
  // MORE's DIR file in the download folder would be the archive FILES lists
  // as MORE.
  const std::string date = vbbsfixture::UploadDate("JAN", 5, 95);
  vbbsfixture::WriteDatabase(
      vbbs_, "FILES", {{.fileName = "MORE", .description = "no extension", .uploadDate = date}});
  WriteHostFile(vbbs_.Host("V:\\FILES\\MORE"), "an upload without an extension");
  struct Case {
    const char* what;
    std::string dirList;
    std::string dlPathList;
    std::vector<std::string> switches;
    std::string message;
  } const cases[] = {
      {"directory list",
       "C:\\PCB\\PCBOARD.DAT",
       "C:\\PCB\\DLPATH.LST",
       {},
       "the directory list C:\\PCB\\PCBOARD.DAT is the PCBoard file C:\\PCB\\PCBOARD.DAT"},
      {"download path list",
       "C:\\PCB\\DIR.LST",
       "v:\\vbbs\\db\\files.dat",
       {},
       "the download path list v:\\vbbs\\db\\files.dat is the VBBS file V:\\VBBS\\DB\\FILES.DAT"},
      {"conference file",
       "C:\\PCB\\CNAMES.ADD",
       "C:\\PCB\\DLPATH.LST",
       {},
       "is the PCBoard file C:\\PCB\\CNAMES.ADD"},
      {"DIR file",
       "C:\\PCB\\DIR.LST",
       "C:\\PCB\\DLPATH.LST",
       {"/DL=V:\\FILES"},
       "the DIR file V:\\FILES\\MORE is the archive V:\\FILES\\MORE"},
  };
  const auto before = platform::testing::FolderTree(vbbs_.root.path());
  const auto pcbBefore = platform::testing::FolderTree(pcbRoot_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConferenceLists(c.dirList, c.dlPathList);
    const auto pcb = platform::testing::FolderTree(pcbRoot_.path());
    const ProcessResult result =
        RunProcess(vbbsfixture::kAreaxfer, Switches(c.switches), Options());
    EXPECT_EQ(result.status, 5) << result.out;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("which this run reads: nothing was written"), std::string::npos);
    EXPECT_EQ(platform::testing::FolderTree(vbbs_.root.path()), before);
    EXPECT_EQ(platform::testing::FolderTree(pcbRoot_.path()), pcb);
  }
  ConferenceLists("C:\\PCB\\DIR.LST", "C:\\PCB\\DLPATH.LST");
  EXPECT_EQ(platform::testing::FolderTree(pcbRoot_.path()), pcbBefore);
}

// ---- Outputs are regular files made by this run ----------------------------------

class OutputKinds : public boardfixture::Board {
 protected:
  // Returns true when a FIFO, a folder or a device (/dev/null's numbers) of
  // kind was made at path; a device takes privileges a run may not have.
  static bool Make(const std::string& kind, const std::string& path) {
    std::remove(path.c_str());
    if (kind == "FIFO") return mkfifo(path.c_str(), 0600) == 0;
    if (kind == "folder") return mkdir(path.c_str(), 0700) == 0;
    return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  }
  static void Unmake(const std::string& path) {
    if (rmdir(path.c_str()) != 0) std::remove(path.c_str());
  }
};

// A FIFO, device or folder at a DIR file is treated as a link is: that
// database is not creatable (5 after the last one), the other is converted;
// one at a list ends the run with 5 before anything is written.
TEST_F(OutputKinds, WhatIsNotARegularFileIsNotCreatable) {
  for (const std::string kind : {"FIFO", "folder", "device"}) {
    SCOPED_TRACE(kind);
    if (!Make(kind, Pcb("GEN/FILES"))) {
      ASSERT_EQ(kind, "device");
      continue;
    }
    ProcessResult result = RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
    EXPECT_EQ(result.status, 5) << result.out;
    EXPECT_NE(result.out.find("\n\n*** Error, Unable to create C:\\PCB\\GEN\\FILES ***\n\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(Dir("MORE").find("D.TXT"), std::string::npos);
    struct stat info;
    ASSERT_EQ(lstat(Pcb("GEN/FILES").c_str(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode));
    Unmake(Pcb("GEN/FILES"));
    std::remove(Pcb("GEN/MORE").c_str());

    for (const char* list : {"DIR.LST", "DLPATH.LST"}) {
      SCOPED_TRACE(list);
      WriteHostFile(Pcb("DIR.LST"), OldRecord());
      WriteHostFile(Pcb("DLPATH.LST"), boardfixture::kOldLine);
      ASSERT_TRUE(Make(kind, Pcb(list)));
      result = RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
      EXPECT_EQ(result.status, 5) << result.out;
      EXPECT_NE(result.out.find("\n\n*** Error, Unable to open or create C:\\PCB\\" +
                                std::string(list) + " ***\n\n"),
                std::string::npos)
          << result.out;
      EXPECT_FALSE(HostPathExists(Pcb("GEN/FILES")));
      EXPECT_FALSE(HostPathExists(vbbs_.Host("V:\\TEMP")));
      Unmake(Pcb(list));
    }
    WriteHostFile(Pcb("DIR.LST"), OldRecord());
    WriteHostFile(Pcb("DLPATH.LST"), boardfixture::kOldLine);
  }
}

// A hard link at a DIR file: the run writes a new file, the other name
// keeps its bytes.
TEST_F(OutputKinds, AHardLinkAtADirFileKeepsItsOtherNamesBytes) {
  WriteHostFile(pcbRoot_ / "precious", "not a DIR file");
  ASSERT_EQ(link((pcbRoot_ / "precious").c_str(), Pcb("GEN/FILES").c_str()), 0);
  const ProcessResult result = RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(ReadHostFile(pcbRoot_ / "precious"), "not a DIR file");
  EXPECT_NE(Dir("FILES").find("A6.ZIP"), std::string::npos);
}

// The lists are written through a link to a regular file, overwritten and
// appended to alike; a link that points nowhere makes the list not
// creatable, and what it points to is never made.
TEST_F(OutputKinds, ListsGoThroughLinksToRegularFilesOnly) {
  for (const char* list : {"DIR.LST", "DLPATH.LST"}) {
    WriteHostFile(pcbRoot_ / (std::string("real/") + list), ReadHostFile(Pcb(list)));
    std::remove(Pcb(list).c_str());
    ASSERT_EQ(symlink((pcbRoot_ / (std::string("real/") + list)).c_str(), Pcb(list).c_str()), 0);
  }
  struct Mode {
    const char* what;
    std::vector<std::string> switches;
    std::string input;
    bool kept;  // the old record and line stay
  } const modes[] = {{"overwrite", {}, "", false}, {"append", {"/AB=Y"}, "AA", true}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.what);
    WriteHostFile(pcbRoot_ / "real/DIR.LST", OldRecord());
    WriteHostFile(pcbRoot_ / "real/DLPATH.LST", boardfixture::kOldLine);
    ProcessOptions options = Options();
    options.input = mode.input;
    const ProcessResult result =
        RunProcess(vbbsfixture::kAreaxfer, Switches(mode.switches), options);
    EXPECT_EQ(result.status, 0) << result.out;
    for (const char* list : {"DIR.LST", "DLPATH.LST"}) {
      EXPECT_TRUE(platform::testing::IsHostLink(Pcb(list))) << list;
    }
    const std::string records = ReadHostFile(pcbRoot_ / "real/DIR.LST");
    EXPECT_EQ(records.size(), (mode.kept ? 3u : 2u) * 96u);
    EXPECT_EQ(
        ReadHostFile(pcbRoot_ / "real/DLPATH.LST"),
        std::string(mode.kept ? boardfixture::kOldLine : "") + "V:\\FILES\\\r\nV:\\FILES\\\r\n");
  }

  for (const char* list : {"DIR.LST", "DLPATH.LST"}) {
    SCOPED_TRACE(list);
    std::remove(Pcb("GEN/FILES").c_str());
    std::remove(Pcb("GEN/MORE").c_str());
    std::remove(Pcb(list).c_str());
    ASSERT_EQ(symlink((pcbRoot_ / "nowhere").c_str(), Pcb(list).c_str()), 0);
    const ProcessResult result = RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
    EXPECT_EQ(result.status, 5) << result.out;
    EXPECT_NE(result.out.find("Unable to open or create C:\\PCB\\" + std::string(list)),
              std::string::npos)
        << result.out;
    EXPECT_FALSE(HostPathExists(pcbRoot_ / "nowhere"));
    EXPECT_FALSE(HostPathExists(Pcb("GEN/FILES")));
    std::remove(Pcb(list).c_str());
    ASSERT_EQ(symlink((pcbRoot_ / (std::string("real/") + list)).c_str(), Pcb(list).c_str()), 0);
  }
}

// ---- Two runs never mix -------------------------------------------------------------

class ConcurrentRuns : public boardfixture::Board {};

// The first run's archiver starts two more runs on the same board while the
// first holds both lists: each says which list and which process holds it
// and ends with 5 having changed nothing; the first converts everything
// with lists that agree with its DIR files.
TEST_F(ConcurrentRuns, ThreeRunsAtOnceLeaveOneRunsListsAndTheLosersSayWhy) {
  const auto clean = CleanDirFiles();
  std::string switches;
  for (const std::string& s : Switches()) switches += " '" + s + "'";
  Archiver(
      "if [ -n \"$FIRST\" ]; then\n"
      "  unset FIRST\n"
      "  echo $PPID > \"$WORK/holder\"\n"
      "  for n in 2 3; do\n"
      "    \"$PROGRAM\"" +
      switches +
      " > \"$WORK/out$n\" 2>&1; echo $? > \"$WORK/status$n\"\n"
      "  done\n"
      "fi\n"
      "exit 0\n");
  const ProcessResult first =
      RunProcess(vbbsfixture::kAreaxfer, Switches(),
                 Options({"FIRST=1", "WORK=" + work_.path(), "PROGRAM=" + vbbsfixture::kAreaxfer}));
  EXPECT_EQ(first.status, 0) << first.out;
  const std::string holder = ReadHostFile(work_ / "holder");
  ASSERT_FALSE(holder.empty());
  for (const char* n : {"2", "3"}) {
    SCOPED_TRACE(std::string("run ") + n);
    EXPECT_EQ(ReadHostFile(work_ / (std::string("status") + n)), "5\n");
    const std::string out = ReadHostFile(work_ / (std::string("out") + n));
    EXPECT_NE(out.find("\n\n*** Error, C:\\PCB\\DIR.LST is in use by process " +
                       holder.substr(0, holder.size() - 1) + " ***\n\n"),
              std::string::npos)
        << out;
  }
  EXPECT_EQ(Dir("FILES"), clean.at("FILES"));
  EXPECT_EQ(Dir("MORE"), clean.at("MORE"));
  ExpectWholeAndAgreeing(clean);
}

// Runs that make the missing scratch directory at the same moment all use
// it; none ends with "TEMP directory could not be created".
TEST_F(ConcurrentRuns, RunsMakingTempAtOnceShareIt) {
  std::string script;
  for (int n = 1; n <= 4; ++n) {
    const std::string dl = "/DL=C:\\\\PCB\\\\GEN" + std::to_string(n);
    WriteHostFile(Pcb("GEN" + std::to_string(n) + "/.keep"), "");
    script += "(\"$PROGRAM\" /UP=N /UD=Y /VM=V:\\\\VBBS '/TEMP=V:\\\\TEMP' '" + dl +
              "' > \"$WORK/out" + std::to_string(n) + "\" 2>&1; echo $? > \"$WORK/status" +
              std::to_string(n) + "\") &\n";
  }
  script += "wait\n";
  // The race is not forced: enough rounds meet it nearly always without the
  // fix (each round costs about 30 ms).
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const ProcessResult result =
        RunProcess("/bin/sh", {"-c", script},
                   Options({"WORK=" + work_.path(), "PROGRAM=" + vbbsfixture::kAreaxfer}));
    ASSERT_EQ(result.status, 0);
    for (int n = 1; n <= 4; ++n) {
      const std::string out = ReadHostFile(work_ / ("out" + std::to_string(n)));
      EXPECT_EQ(ReadHostFile(work_ / ("status" + std::to_string(n))), "0\n") << out;
      EXPECT_EQ(out.find("TEMP directory could not be created"), std::string::npos) << out;
    }
  }
}

}  // namespace

}  // namespace areaxfer
