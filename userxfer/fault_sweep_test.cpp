// Failed file calls anywhere in a whole USERXFER run: the Nth open, create,
// read, write or seek fails (once or from then on), or the disk fills up at
// some size. Every run must either give exactly the files of an undisturbed
// run, or end with its documented status and message, or go on as
// documented after a message that names what is missing. USERS and
// USERS.INF always end at a whole record, holding the first records of the
// undisturbed run; neither is short in a run that ends with 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/fault_sweep_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"
#include "userxfer/userxfer_fixture.h"

namespace userxfer {

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::TempDir;

using faultsweep::Files;

const std::vector<std::string> kOutputs = {"USERS", "USERS.INF", "USERXFER.RPT"};

// What is shown when USERS.INF cannot be made or written.
const char kInfNotOpened[] = "\n\n***  ERROR opening USERS.INF ***\n";
const char kInfNotWritten[] = "\n\n***  ERROR writing USERS.INF ***\n";
const char kInfHeaderNotWritten[] = "\n *** Warning,  Unable to write INF file header ***\n";
const char* const kInfWarnings[] = {kInfNotOpened, kInfNotWritten, kInfHeaderNotWritten};

// The report's first line holds the time of the run; it is blanked so that
// reports of two runs compare.
std::string WithoutRunTime(std::string report) {
  const std::string heading = "\nUSERXFER  Conversion                    ";
  if (report.compare(0, heading.size(), heading) == 0 && report.size() >= heading.size() + 24) {
    report.replace(heading.size(), 24, 24, '#');
  }
  return report;
}

struct Scenario {
  const char* name;
  std::vector<std::string> args;
};

// A VBBS installation on drive V: with four users, converted into an empty
// working folder.
class UserxferFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    VBBSUserRecord second = vbbsfixture::MakeUser({.alias = "Bob",
                                                   .realName = "bob jones",
                                                   .city = "Rome",
                                                   .state = "X",
                                                   .securityLevel = 10});
    VBBSUserRecord third = vbbsfixture::MakeUser(
        {.alias = "Eve", .realName = "eve adams", .city = "Oslo", .securityLevel = 20});
    vbbsfixture::WriteUserFile(vbbs_, {userxferfixture::SampleVBBSUser(), second, third, second});
  }

  // Runs userxfer on a fresh working folder; with a file size limit (a disk
  // that fills up) when limit is not negative.
  ProcessResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                    long limit = -1) {
    for (const std::string& output : kOutputs) std::remove((work_ / output).c_str());
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.timeoutSeconds = 20;
    std::vector<std::string> all = {"/VM=V:\\VBBS", "/VE=3", "/VF=MM/DD/YY"};
    all.insert(all.end(), args.begin(), args.end());
    return faultsweep::RunWithDiskSize(limit, vbbsfixture::kUserxfer, all, options);
  }

  // The output files as they are now, the report's run time blanked.
  Files Outputs() const {
    Files files = faultsweep::ReadOutputs(work_.path(), kOutputs);
    files["USERXFER.RPT"] = WithoutRunTime(files["USERXFER.RPT"]);
    return files;
  }

  // Checks a disturbed run against the undisturbed one; returns true when it
  // is the same run.
  bool CheckRun(const ProcessResult& result, const Files& clean, const std::string& what) {
    SCOPED_TRACE(what);
    const auto files = Outputs();
    ExpectWholeRecords(files, clean, infRecordSize_);
    if (result.status != 0) {
      ExpectDocumentedFailure(result);
      return false;
    }
    if (files == clean && result.out == cleanScreen_) return true;
    // Going on is allowed for a USERS.INF that could not be created and for
    // the report only, after a message; USERS is whole.
    EXPECT_EQ(files.at("USERS"), clean.at("USERS")) << result.out;
    if (files.at("USERS.INF") != clean.at("USERS.INF")) {
      EXPECT_TRUE(Shows(result, kInfNotOpened)) << "USERS.INF short with exit code 0:\n"
                                                << result.out;
    }
    if (WithoutInfWarnings(files.at("USERXFER.RPT")) != clean.at("USERXFER.RPT")) {
      EXPECT_TRUE(Shows(result, "\n\n***  ERROR opening USERXFER.RPT ***\n") ||
                  Shows(result, "\n\n***  ERROR writing USERXFER.RPT ***\n"))
          << "report short without a message:\n"
          << result.out;
    }
    return false;
  }

  static bool Shows(const ProcessResult& result, const std::string& text) {
    return result.out.find(text) != std::string::npos;
  }

  // The report without the USERS.INF warnings it may have gained.
  static std::string WithoutInfWarnings(std::string report) {
    for (const char* text : kInfWarnings) {
      const std::string warning = text;
      for (std::size_t at; (at = report.find(warning)) != std::string::npos;) {
        report.erase(at, warning.size());
      }
    }
    return report;
  }

  // USERS and USERS.INF of any run, disturbed or not, end at a whole record
  // and hold the first records of the undisturbed run.
  static void ExpectWholeRecords(const Files& files, const Files& clean,
                                 std::size_t infRecordSize) {
    const std::string& users = files.at("USERS");
    if (users == faultsweep::kMissing) return;  // then USERS.INF is missing too
    EXPECT_EQ(users.size() % 400, 0u) << "a torn USERS record";
    EXPECT_EQ(clean.at("USERS").compare(0, users.size(), users), 0) << "USERS is not a prefix";
    const std::string& inf = files.at("USERS.INF");
    if (inf.empty() || inf == faultsweep::kMissing) return;
    ASSERT_GE(inf.size(), 118u) << "a piece of the USERS.INF header";
    EXPECT_EQ((inf.size() - 118) % infRecordSize, 0u) << "a torn USERS.INF record";
    EXPECT_EQ(clean.at("USERS.INF").compare(0, inf.size(), inf), 0) << "USERS.INF is not a prefix";
  }

  // A run that ended early: its status and the message that goes with it.
  static void ExpectDocumentedFailure(const ProcessResult& result) {
    faultsweep::ExpectOneOf(
        result,
        {
            {9, "\n\n***  ERROR opening USERS ***\n", nullptr},
            {9, "\n\n***  ERROR writing USERS ***\n", nullptr},
            {9, kInfNotWritten, nullptr},
            {9, kInfHeaderNotWritten, nullptr},
            {157, "\n *** Error -99, Opening File:  V:\\VBBS\\", "File Open Error :\n: "},
            {157, "\n *** Error -99, Reading from: V:\\VBBS\\", nullptr},
            {159, "\n *** Error -97, Seeking record in: V:\\VBBS\\DATA\\USERFILE.DAT  *** \n",
             nullptr},
        });
  }

  // Runs the undisturbed conversion and keeps its files and screen.
  Files CleanRun(const std::vector<std::string>& args) {
    ProcessResult result = Run(args);
    EXPECT_EQ(result.status, 0) << result.out;
    cleanScreen_ = result.out;
    Files files = Outputs();
    infRecordSize_ = (files.at("USERS.INF").size() - 118) / 4;
    return files;
  }

  vbbsfixture::VBBSInstall vbbs_;
  TempDir work_;
  std::string cleanScreen_;
  std::size_t infRecordSize_ = 253;
};

TEST_F(UserxferFaults, UndisturbedRunWritesEveryFile) {
  const auto files = CleanRun({});
  EXPECT_EQ(files.at("USERS").size(), 4u * 400u);
  EXPECT_EQ(files.at("USERS.INF").size(), 118u + 4u * 253u);
  EXPECT_NE(files.at("USERXFER.RPT").find("BOB JONES"), std::string::npos);
}

// Text that cannot go into the report is not lost without a word: the run
// goes on and ends with 0, USERS whole, and the screen tells what is missing.
// A USERS.INF that was created but not written completely is a failure: the
// screen says so, USERS is still whole and the run ends with 9.
TEST_F(UserxferFaults, LostReportAndInfTextIsShownOnTheScreen) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    long diskSize;
    const char* shown;
    int status;
  } cases[] = {
      // The report is written last, after the 4 USERS.INF headers, the
      // block of USERS.INF records and the block of USERS records.
      {"report not written",
       {},
       {"SYSMIG_FAULT=write:7:29"},
       -1,
       "\n\n***  ERROR writing USERXFER.RPT ***\n",
       0},
      // USERS.INF records of 537 bytes fill the disk before USERS does.
      {"USERS.INF full, no report", {"/HC=100", "/Rpt=NONE"}, {}, 4 * 400, kInfNotWritten, 9},
      {"USERS.INF record block fails", {}, {"SYSMIG_FAULT=write:5:29"}, -1, kInfNotWritten, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clean = CleanRun(c.args);
    ProcessResult result = Run(c.args, c.env, c.diskSize);
    EXPECT_EQ(result.status, c.status) << result.out;
    EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
    EXPECT_EQ(Outputs().at("USERS"), clean.at("USERS"));
    ExpectWholeRecords(Outputs(), clean, infRecordSize_);
  }
}

// Each message of a failed create or write goes where it is documented to
// go (the screen, the report or both) and ends the run as documented.
TEST_F(UserxferFaults, FailureMessagesGoToScreenAndReportAsDocumented) {
  struct Placement {
    const char* text;
    bool screen;
    bool report;
    int status;
  } placements[] = {
      {"\n\n***  ERROR opening USERXFER.RPT ***\n", true, false, 0},
      {"\n\n***  ERROR opening USERS ***\n", true, true, 9},
      {"\n\n***  ERROR writing USERS ***\n", true, true, 9},
      {kInfNotOpened, true, true, 0},
      {kInfHeaderNotWritten, true, true, 9},
      {kInfNotWritten, true, true, 9},
  };
  std::map<std::string, int> seen;
  for (const char* kind : {"create", "write"}) {
    for (int n = 1; n <= 16; ++n) {
      const std::string fault = std::string(kind) + ":" + std::to_string(n) + ":5";
      SCOPED_TRACE(fault);
      ProcessResult result = Run({}, {"SYSMIG_FAULT=" + fault});
      const std::string report = ReadHostFile(work_ / "USERXFER.RPT");
      for (const Placement& p : placements) {
        const bool onScreen = Shows(result, p.text);
        const bool inReport = report.find(p.text) != std::string::npos;
        if (!onScreen && !inReport) continue;
        ++seen[p.text];
        EXPECT_EQ(onScreen, p.screen) << p.text;
        EXPECT_EQ(inReport, p.report) << p.text;
        EXPECT_EQ(result.status, p.status) << p.text;
      }
    }
  }
  for (const Placement& p : placements) EXPECT_GT(seen[p.text], 0) << "never shown: " << p.text;
}

struct SweepCase {
  const char* name;
  const char* kind;
  int dosError;
  bool sticky;
  std::vector<std::string> args;
  int leastDisturbed;  // the sweep must have disturbed at least this many runs
};

class UserxferFaultSweep : public UserxferFaults,
                           public ::testing::WithParamInterface<SweepCase> {};

// Runs userxfer once for every call number N of the kind until N lies beyond
// the calls of a run, and checks every run.
TEST_P(UserxferFaultSweep, EveryFailedCallTakesItsDocumentedPath) {
  const SweepCase& c = GetParam();
  const auto clean = CleanRun(c.args);
  const faultsweep::Sweep sweep =
      faultsweep::SweepCalls(c.kind, c.dosError, c.sticky, 1, [&](const std::string& fault) {
        return CheckRun(Run(c.args, {"SYSMIG_FAULT=" + fault}), clean, fault);
      });
  EXPECT_TRUE(sweep.finished) << "the sweep did not get past the calls of a run";
  EXPECT_GE(sweep.disturbed, c.leastDisturbed);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UserxferFaultSweep,
    ::testing::Values(
        // 5 access denied, 30 read fault, 29 write fault, 25 seek error.
        SweepCase{"OpenOnce", "open", 5, false, {}, 2},
        SweepCase{"OpenFromThenOn", "open", 5, true, {}, 2},
        SweepCase{"CreateOnce", "create", 5, false, {}, 3},
        SweepCase{"CreateFromThenOn", "create", 5, true, {}, 3},
        // The user file is read a block of users at a time.
        SweepCase{"ReadOnce", "read", 30, false, {}, 3},
        SweepCase{"ReadFromThenOn", "read", 30, true, {}, 3},
        // The outputs are written a block at a time: the 4 USERS.INF
        // headers, a block each of USERS.INF and USERS records, the report.
        SweepCase{"WriteOnce", "write", 29, false, {}, 7},
        SweepCase{"WriteOnceWithoutReport", "write", 29, false, {"/Rpt=NONE"}, 6},
        SweepCase{"WriteFromThenOn", "write", 29, true, {}, 7},
        SweepCase{"SeekOnce", "seek", 25, false, {}, 2},
        SweepCase{"SeekFromThenOn", "seek", 25, true, {}, 2}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

// The disk fills up at every size up to the largest output, with USERS.INF
// records smaller and larger than USERS records.
TEST_F(UserxferFaults, DiskFullAtEverySizeTakesItsDocumentedPath) {
  const Scenario scenarios[] = {{"small INF records", {}}, {"large INF records", {"/HC=100"}}};
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    const auto clean = CleanRun(scenario.args);
    int disturbed = 0;
    for (long limit : faultsweep::LimitsFor(clean, 37)) {
      if (!CheckRun(Run(scenario.args, {}, limit), clean,
                    "disk full at " + std::to_string(limit))) {
        ++disturbed;
      }
    }
    EXPECT_GE(disturbed, 20);
  }
}

}  // namespace

}  // namespace userxfer
