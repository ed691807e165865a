// Failed file calls anywhere in a whole AREAXFER run: the Nth open, create,
// read, write or seek fails (once), or the disk fills up at some size, and
// every run must either produce exactly the output of an undisturbed run or
// end the way its failure is documented: the VBBS library's error line and
// status, PCBoard's fatal exit 99, the converter's own "***" texts and exit
// codes, or a run that goes on after a message with the part it names left
// out. A run that ends with 0 and is missing output is a fault. In every run
// the conference files hold whole records and lines only, each naming a DIR
// file that was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/fault_sweep_fixture.h"
#include "testing/pcb_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::HostPathExists;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

const char kRealDirList[] = SYSMIG_SOURCE_DIR "/testdata/realdata/pcboard/DIR.LST";
const char kRealDlPath[] = SYSMIG_SOURCE_DIR "/testdata/realdata/pcboard/DLPATH.LST";

const char kNoConference[] = "\n\n*** ERROR, Unable to get PCBoard configuration info ***\n\n";

using faultsweep::Files;
using faultsweep::kMissing;

// The files a run writes, by their host path below the board's root.
const std::vector<std::string> kOutputs = {"PCB/GEN/FILES", "PCB/GEN/GAMES", "PCB/DIR.LST",
                                           "PCB/DLPATH.LST"};
const char kCallerLog[] = "PCB/CALLER";

std::string Padded(const std::string& text) { return text + std::string(32 - text.size(), ' '); }

// A board on two drives: VBBS on V: with the file databases FILES (three
// files, one with a long description, one not listed) and GAMES, and
// PCBoard on C: with a caller log and conference 1, whose directory list and
// download path list already hold two entries each.
class AreaxferFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    vbbsfixture::WriteDatabaseCfg(
        vbbs_,
        {vbbsfixture::MakeDbConfig({.name = "FILES",
                                    .filePath = Padded("V:\\VBBS\\FILES\\"),
                                    .description = "All kinds of files"}),
         vbbsfixture::MakeDbConfig({.name = "OTHER", .group = 'M'}),
         vbbsfixture::MakeDbConfig(
             {.name = "GAMES", .filePath = Padded("V:\\VBBS\\GAMES\\"), .description = "Games"})});
    vbbsfixture::WriteDbGroupCfg(
        vbbs_, {vbbsfixture::MakeDbGroup('M', 'M'), vbbsfixture::MakeDbGroup('F', 'A')});
    const std::string date = vbbsfixture::UploadDate("MAR", 7, 95);
    vbbsfixture::WriteDatabase(
        vbbs_, "FILES",
        {{.fileName = "A.ZIP", .description = "an archive", .fileSize = 1234, .uploadDate = date},
         {.fileName = "GONE.ZIP", .description = "deleted", .status = 1},
         {.fileName = "B.ARJ",
          .description = "Long one",
          .fileSize = 99,
          .uploadDate = date,
          .longDescription = "which goes on and on over more than one line of the listing, "
                             "so the reflow has to cut it into continuation lines"}});
    vbbsfixture::WriteDatabase(
        vbbs_, "GAMES", {{.fileName = "C.EXE", .description = "A game", .uploadDate = date}});

    pcb_.highestConference = 1;
    pcb_.extraLines = {{30, "C:\\PCB\\CALLER"}};
    // Records longer than the 548 bytes read, as PCBoard allows: the length
    // at the head of the file must be read to find conference 1.
    pcb_.conferenceData = pcbfixture::ConferenceData(
        {pcbfixture::MainRecord("C:\\PCB\\DIR0.LST", "C:\\PCB\\DLPATH0.LST", 'a'),
         pcbfixture::MainRecord("C:\\PCB\\DIR.LST", "C:\\PCB\\DLPATH.LST", 'b')},
        600);
    pcb_.additionalData = pcbfixture::AdditionalData("XY");
    before_["PCB/DIR.LST"] = ReadHostFile(kRealDirList).substr(0, 2 * 96);
    const std::string dlPath = ReadHostFile(kRealDlPath);
    std::size_t second = dlPath.find("\r\n", dlPath.find("\r\n") + 2);
    before_["PCB/DLPATH.LST"] = dlPath.substr(0, second + 2);
  }

  // Puts the board back as it was before any run.
  void ResetBoard() {
    pcb_.Write(root_.path());
    for (const std::string& output : kOutputs) std::remove((root_ / output).c_str());
    std::remove((root_ / kCallerLog).c_str());
    for (const auto& [name, bytes] : before_) WriteHostFile(root_ / name, bytes);
    WriteHostFile(root_ / "PCB/GEN/README", "");
    WriteHostFile(root_ / "WORK/README", "");
  }

  // Runs areaxfer on a fresh board: appending to both conference files, or
  // replacing them without questions; with a file size limit (a disk that
  // fills up) when limit is not negative.
  ProcessResult Run(const std::vector<std::string>& env = {}, bool replace = false,
                    long limit = -1) {
    ResetBoard();
    replace_ = replace;
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, root_ / "WORK");
    options.input = replace ? "" : "AA";
    options.env.insert(options.env.end(),
                       {"SYSMIG_DRIVE_C=" + root_.path(), "SYSMIG_CONSOLE=cp437"});
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.timeoutSeconds = 20;
    std::vector<std::string> args = {"/VM=V:\\VBBS", "/PD=C:\\PCB\\PCBOARD.DAT", "/DL=C:\\PCB\\GEN",
                                     "/UD=N", "/FC=1"};
    if (replace) args.push_back("/AB=N");
    return faultsweep::RunWithDiskSize(limit, vbbsfixture::kAreaxfer, args, options);
  }

  // The output files as they are now.
  Files Outputs() const { return faultsweep::ReadOutputs(root_.path(), kOutputs); }

  // Checks a disturbed run against the undisturbed one; returns true when it
  // is the same run (status 0 and the very same files).
  bool CheckRun(const ProcessResult& result, const Files& clean, const std::string& what) {
    SCOPED_TRACE(what);
    ExpectWholeCallerLogRecords();
    const Files files = Outputs();
    ExpectListedOnlyWhenWritten(files);
    if (result.status == 0) {
      if (files == clean) return true;
      ExpectDocumentedDegradation(result, files, clean);
      return false;
    }
    if (result.status == 5 && result.out.find(kNoConference) != std::string::npos) {
      // Conference files that cannot be read: the conversion runs without
      // updates, names the conference on the error output and ends with 5.
      EXPECT_NE(result.err.find("areaxfer: conference 1 was not updated: "), std::string::npos)
          << result.err;
      ExpectDocumentedDegradation(result, files, clean);
      return false;
    }
    ExpectDocumentedFailure(result);
    ExpectSkippedDatabasesLeftOut(result, files, clean);
    if (result.status != 5) ExpectDirFilesEndAtAListedFile(files, clean);
    return false;
  }

  // After a fatal end each DIR file is missing or begins as the clean one
  // does and ends after a whole listed file: every file converted before
  // the end is in it.
  static void ExpectDirFilesEndAtAListedFile(const Files& files, const Files& clean) {
    for (const char* name : {"PCB/GEN/FILES", "PCB/GEN/GAMES"}) {
      const std::string& dir = files.at(name);
      if (dir == kMissing) continue;
      const std::string& whole = clean.at(name);
      ASSERT_EQ(whole.compare(0, dir.size(), dir), 0) << name << " differs:\n" << dir;
      const std::size_t headingEnd = whole.find("\r\n\r\n", 2) + 4;  // the empty line after it
      EXPECT_GE(dir.size(), headingEnd) << name << " lost its heading";
      const bool atFileLine =
          dir.size() == whole.size() || whole.compare(dir.size(), 31, std::string(31, ' ')) != 0;
      EXPECT_TRUE(dir.size() >= 2 && dir.compare(dir.size() - 2, 2, "\r\n") == 0 && atFileLine)
          << name << " ends inside a listed file:\n"
          << dir;
    }
  }

  // The directory list holds whole records, and the download path list whole
  // lines; each one this run added names a database whose DIR file exists.
  void ExpectListedOnlyWhenWritten(const Files& files) const {
    const std::string& list = files.at("PCB/DIR.LST");
    if (list != kMissing) {
      EXPECT_EQ(list.size() % 96, 0u) << "a torn directory list record";
      for (std::size_t at = 0; at + 96 <= list.size(); at += 96) {
        const std::string path = list.substr(at, 30);
        if (path.rfind("C:\\PCB\\GEN\\", 0) != 0) continue;  // one of the earlier records
        const std::string name = path.substr(11, path.find(' ') - 11);
        EXPECT_NE(files.at("PCB/GEN/" + name), kMissing) << "listed but not written: " << path;
      }
    }
    const std::string& lines = files.at("PCB/DLPATH.LST");
    if (lines != kMissing && !lines.empty()) {
      EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n") << "a torn download path line";
      for (const char* name : {"FILES", "GAMES"}) {
        const std::string line = std::string("V:\\VBBS\\") + name + "\\\r\n";
        if (lines.find(line) == std::string::npos) continue;
        EXPECT_NE(files.at("PCB/GEN/" + std::string(name)), kMissing)
            << "download path of a DIR file not written: " << name;
      }
    }
  }

  // A DIR file that cannot be created: that database is reported and left
  // out (no DIR file, no directory list record, no download path line), the
  // other one is converted whole, and the run ends with 5.
  void ExpectSkippedDatabasesLeftOut(const ProcessResult& result, const Files& files,
                                     const Files& clean) const {
    Files expected = clean;
    bool reported = false;
    for (const char* name : {"FILES", "GAMES"}) {
      const std::string message =
          std::string("\n\n*** Error, Unable to create C:\\PCB\\GEN\\") + name + " ***\n\n";
      if (result.out.find(message) == std::string::npos) continue;
      reported = true;
      expected["PCB/GEN/" + std::string(name)] = kMissing;
      std::string& records = expected["PCB/DIR.LST"];
      const std::size_t at = records.find(std::string("C:\\PCB\\GEN\\") + name + " ");
      if (at != std::string::npos) records.erase(at, 96);
      if (records.empty() && replace_) records = before_.at("PCB/DIR.LST");  // never replaced
      std::string& lines = expected["PCB/DLPATH.LST"];
      const std::string line = std::string("V:\\VBBS\\") + name + "\\\r\n";
      if (lines.find(line) != std::string::npos) lines.erase(lines.find(line), line.size());
      if (lines.empty() && replace_) lines = kMissing;  // deleted, and no line made it again
    }
    // Only a database's own create failed: the rest of the run is as clean.
    if (reported && result.out.find("Unable to open or create") == std::string::npos &&
        result.out.find("Unable to write") == std::string::npos) {
      EXPECT_EQ(result.status, 5);
      EXPECT_EQ(files, expected);
    }
  }

  // Every failure PCBoard's layer reports is one indented 64-byte record of
  // the caller log, ending in CR LF.
  void ExpectWholeCallerLogRecords() const {
    const std::string log = ReadHostFile(root_ / kCallerLog);
    ASSERT_EQ(log.size() % 64, 0u) << log;
    for (std::size_t at = 0; at < log.size(); at += 64) {
      EXPECT_EQ(log.substr(at, 7), "      (") << log;
      EXPECT_EQ(log.substr(at + 62, 2), "\r\n") << log;
    }
  }

  // A run that ended with 0 but wrote less: only the documented ways of
  // going on after a message are allowed.
  void ExpectDocumentedDegradation(const ProcessResult& result, const Files& files,
                                   const Files& clean) {
    if (result.out.find(kNoConference) != std::string::npos) {
      // The conversion runs without conference updates.
      EXPECT_EQ(files.at("PCB/GEN/FILES"), clean.at("PCB/GEN/FILES"));
      EXPECT_EQ(files.at("PCB/GEN/GAMES"), clean.at("PCB/GEN/GAMES"));
      EXPECT_EQ(files.at("PCB/DIR.LST"), before_.at("PCB/DIR.LST"));
      EXPECT_EQ(files.at("PCB/DLPATH.LST"), before_.at("PCB/DLPATH.LST"));
      if (result.out.find("File Open Error") == std::string::npos && failedCallReported_) {
        EXPECT_TRUE(HostPathExists(root_ / kCallerLog)) << "the failure went unrecorded";
      }
      return;
    }
    ADD_FAILURE() << "exit code 0 with output missing or changed, and no message:\n" << result.out;
  }

  // A run that ended early: its status and the message that goes with it.
  static void ExpectDocumentedFailure(const ProcessResult& result) {
    faultsweep::ExpectOneOf(
        result,
        {
            {20, "", "the undo journal"},
            {5, "\n\n*** Error, Unable to open or create C:\\PCB\\", nullptr},
            {5, "\n\n*** Error, Unable to write C:\\PCB\\", nullptr},
            {5, "\n\n*** Error, Unable to create C:\\PCB\\GEN\\", nullptr},
            {99, "Unable to open PCBOARD.DAT", nullptr},
            {99, "Wrong version of PCBOARD.DAT file", nullptr},
            {99, "Can't create caller log: [C:\\PCB\\CALLER]", nullptr},
            {155, "\n *** Error -101, Opening File:  V:\\VBBS\\DB\\FILES.BIN *** \n",
             "\nError Opening .BIN file\n: "},
            {157, "\n *** Error -99, GetDBType: Opening File:  V:\\VBBS\\DBGROUP.CFG *** \n",
             nullptr},
            {157, "\n *** Error -99, Opening File:  V:\\VBBS\\", "File Open Error :\n: "},
            {157, "\n *** Error -99, Reading from: V:\\VBBS\\", nullptr},
            {157, "\n *** Error -99, Reading File: Unknown   *** \n", nullptr},
            {159, "\n *** Error -97, Seeking record in: ", nullptr},
            {236, "\n *** Error -20, Reading DBGroup configuration  *** \n", nullptr},
        });
  }

  TempDir root_;
  vbbsfixture::VBBSInstall vbbs_;
  pcbfixture::Installation pcb_;
  Files before_;
  bool replace_ = false;  // the last run replaced the conference files
  // The injected failures are of a kind PCBoard's layer reports (a failed
  // seek is not reported).
  bool failedCallReported_ = false;
};

// The clean run writes every output; it is the reference of the sweeps.
TEST_F(AreaxferFaults, UndisturbedRunWritesEveryFile) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replacing" : "appending");
    ProcessResult result = Run({}, replace);
    ASSERT_EQ(result.status, 0) << result.out;
    Files files = Outputs();
    for (const auto& [name, bytes] : files) EXPECT_NE(bytes, kMissing) << name;
    EXPECT_EQ(files["PCB/DIR.LST"].size(), (replace ? 2u : 4u) * 96u);
    EXPECT_EQ(files["PCB/DLPATH.LST"], (replace ? "" : before_["PCB/DLPATH.LST"]) +
                                           "V:\\VBBS\\FILES\\\r\nV:\\VBBS\\GAMES\\\r\n");
    EXPECT_NE(files["PCB/GEN/FILES"].find("B.ARJ"), std::string::npos);
    EXPECT_FALSE(HostPathExists(root_ / kCallerLog));  // nothing went wrong
  }
}

// One sweep: every call of a kind fails in turn, with a DOS error, once or
// from that call on.
struct SweepCase {
  const char* name;
  const char* kind;
  int dosError;
  bool sticky;
  bool replace;        // replace the conference files instead of appending
  int leastDisturbed;  // the sweep must have disturbed at least this many runs
  int firstCall = 1;   // where the sweep starts
};

class AreaxferFaultSweep : public AreaxferFaults,
                           public ::testing::WithParamInterface<SweepCase> {};

// Runs areaxfer once for every call number N of the kind, until N lies
// beyond the calls a run makes (a streak of undisturbed runs), and checks
// every run against the documented endings.
TEST_P(AreaxferFaultSweep, EveryFailedCallTakesItsDocumentedPath) {
  const SweepCase& c = GetParam();
  failedCallReported_ = std::string(c.kind) != "seek";
  ProcessResult cleanRun = Run({}, c.replace);
  ASSERT_EQ(cleanRun.status, 0) << cleanRun.out;
  const Files clean = Outputs();

  // The streak of undisturbed runs that ends a sweep is longer than any
  // stretch of calls whose failure changes nothing after the first that does
  // (a buffered open tried again, say).
  const faultsweep::Sweep sweep = faultsweep::SweepCalls(
      c.kind, c.dosError, c.sticky, c.firstCall, [&](const std::string& fault) {
        return CheckRun(Run({"SYSMIG_FAULT=" + fault}, c.replace), clean, fault);
      });
  EXPECT_TRUE(sweep.finished) << "the sweep did not get past the calls of a run";
  EXPECT_GE(sweep.disturbed, c.leastDisturbed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AreaxferFaultSweep,
                         ::testing::Values(
                             // 5 access denied, 30 read fault, 29 write fault, 25 seek error:
                             // none of them is retried.
                             SweepCase{"OpenOnce", "open", 5, false, false, 10},
                             // From the first call on, the settings file's eleven looks all end
                             // alike, with every later open failing too: start at the last one.
                             SweepCase{"OpenFromThenOn", "open", 5, true, false, 20, 11},
                             SweepCase{"CreateOnce", "create", 5, false, false, 2},
                             SweepCase{"CreateOnceReplacing", "create", 5, false, true, 3},
                             SweepCase{"CreateFromThenOnReplacing", "create", 5, true, true, 3},
                             SweepCase{"ReadOnce", "read", 30, false, false, 12},
                             SweepCase{"ReadFromThenOn", "read", 30, true, false, 14},
                             SweepCase{"WriteOnce", "write", 29, false, false, 6},
                             SweepCase{"WriteOnceReplacing", "write", 29, false, true, 6},
                             SweepCase{"WriteFromThenOn", "write", 29, true, false, 6},
                             // The records and long descriptions are read a block at a time.
                             SweepCase{"SeekOnce", "seek", 25, false, false, 16},
                             SweepCase{"SeekFromThenOn", "seek", 25, true, false, 16}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           return std::string(info.param.name);
                         });

// The disk fills up at every size up to the largest output: each output file
// in turn gets a short write somewhere inside it.
TEST_F(AreaxferFaults, DiskFullAtEverySizeTakesItsDocumentedPath) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replacing" : "appending");
    ProcessResult cleanRun = Run({}, replace);
    ASSERT_EQ(cleanRun.status, 0) << cleanRun.out;
    const Files clean = Outputs();
    std::vector<long> before;
    for (const auto& [name, bytes] : before_) before.push_back(static_cast<long>(bytes.size()));
    int disturbed = 0;
    for (long limit : faultsweep::LimitsFor(clean, 23, before)) {
      ProcessResult result = Run({}, replace, limit);
      if (!CheckRun(result, clean, "disk full at " + std::to_string(limit))) ++disturbed;
    }
    EXPECT_GE(disturbed, 10);
  }
}

}  // namespace

}  // namespace areaxfer
