// Runs of the built userxfer program over VBBS installations built in
// temporary folders.
#include <gtest/gtest.h>

// Records are built from designated initialisers that name only what matters.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/fault_sweep_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"
#include "userxfer/userxfer_fixture.h"

namespace userxfer {

using namespace std::string_literals;

namespace {

using platform::testing::HostPathExists;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;
using userxferfixture::SampleInfRecord;
using userxferfixture::SampleUsersRecord;
using userxferfixture::SampleVBBSUser;
using userxferfixture::Spaces;

// Printed before anything else when USERS already exists. Tests compare it with the start of the
// screen and then cut it off by its length, so one changed character fails them all. The answer is
// not echoed: the screen goes straight on after the last newline.
const std::string kQuestion =
    "\n\nWARNING, USERS file already exists!\n\n"
    "Do you want to overwrite USERS and USERS.INF ? (Y or N) :\n";

// Heading of the closing table, without rows. A test appends its own rows, as in "10        1\n",
// or none when no user was converted.
const char kTable[] =
    "\n\nThe following security levels are in use and should be defined\n"
    "to the PCBoard PWRD file.\n"
    "\nSEC   No. of Users\n\n";

// Gives each test its own installation and its own empty output folder. Runs within one test share
// that folder, so a second run finds the USERS file of the first and needs "y\n" as input to get
// past the overwrite question.
class UserxferRunTest : public ::testing::Test {
 protected:
  // Prepares just the installation's paths. The user file is left to each test, which has to write
  // it before calling Run.
  void SetUp() override { vbbsfixture::WriteSysPaths(vbbs_); }

  // Runs userxfer in the output folder with the VBBS drive mapped.
  ProcessResult Run(std::vector<std::string> args, const std::string& input = "",
                    std::vector<std::string> env = {}) {
    // The output folder is passed as the program's place to run in, so file names without a
    // folder, such as USERS, are created there and not in the installation.
    platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, out_.path());
    options.input = input;
    // Appended after the fixture's own variables, which stay in force; the write fault tests pass
    // SYSMIG_FAULT this way.
    options.env.insert(options.env.end(), env.begin(), env.end());
    // Put in front of the test's arguments so that a /VM given by the test comes later and is the
    // one used, as the test of a missing installation needs.
    args.insert(args.begin(), "/VM=" + vbbs_.mainDir);
    return platform::testing::RunProcess(vbbsfixture::kUserxfer, args, options);
  }
  std::string Out(const std::string& name) const { return ReadHostFile(out_ / name); }

  vbbsfixture::VBBSInstall vbbs_;
  platform::testing::TempDir out_;
};

// The length is tested first because the subtraction is unsigned: a text of 2 characters and an
// end of 3 would give a huge start position, and compare would throw instead of returning false.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Builds a user whose alias, real name and level alone vary. An empty alias makes a record that
// ends the conversion. The fixed password has 9 characters, one more than is kept, so converting
// such a user adds a warning to the report.
VBBSUserRecord Named(const std::string& alias, const std::string& realName, int16_t level) {
  return vbbsfixture::MakeUser({.alias = alias,
                                .realName = realName,
                                .city = "Rome",
                                .state = "X",
                                .password = "topsecret",
                                .securityLevel = level});
}

// Both records after Bob have an empty alias, so no user is left behind and the run ends with 0.
// The next test has users after the gap and expects 9.
TEST_F(UserxferRunTest, ConvertsEveryUserUpToTheFirstEmptyAlias) {
  // Records with an empty alias after the last user end the user file.
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser(), Named("Bob", "bob jones", 10),
                                     Named("", "after the end", 10), Named("", "", 0)});
  ProcessResult r = Run({"/VE=3", "/VF=MM/DD/YY", "/PE=30"});
  ASSERT_EQ(r.status, 0) << r.out;

  std::string users = Out("USERS");
  // Two USERS records of 400 bytes each. The ASSERT stops the test here if the file is shorter,
  // since substr throws when its start lies past the end.
  ASSERT_EQ(users.size(), 800u);
  EXPECT_EQ(users.substr(0, 400), SampleUsersRecord(1, "951231", 30));
  EXPECT_EQ(users.substr(400, 25), "BOB JONES" + Spaces(16));
  // The number is stored in 4 bytes, lowest first, at offset 385 of the second record, so at byte
  // 785 of the file. Without the s suffix the literal would end at its first zero byte and compare
  // as one character.
  EXPECT_EQ(users.substr(400 + 385, 4), "\x02\x00\x00\x00"s);  // infRecordNumber 2

  std::string inf = Out("USERS.INF");
  // A file header of 118 bytes, then one record of 253 bytes for each user.
  ASSERT_EQ(inf.size(), 118u + 2 * 253);
  EXPECT_EQ(inf.substr(118, 253), SampleInfRecord(10));

  const std::string lines =
      "1                    JOHN SMITH SPRINGFIELD, IL         \n"
      "2                     BOB JONES ROME,  X                \n";
  // Rows come in ascending order of level, not in user order: Bob's 10 stands before the 100 of
  // user 1.
  const std::string table = std::string(kTable) + "10        1\n100       1\n";
  EXPECT_EQ(r.out, lines + table);
  std::string report = Out("USERXFER.RPT");
  // The first 67 characters of the report are not compared. This check keeps the substr below from
  // throwing on a shorter report.
  ASSERT_GT(report.size(), 67u);
  // The report repeats the screen's lines and adds the settings in front. The password warning
  // stands just before the line of the user it concerns, so the expected lines are split after the
  // first newline.
  EXPECT_EQ(report.substr(67),
            "PCBoard User file output: USERS\n"
            "PCBoard User Info file output: USERS.INF\n"
            "VBBS expiration date is in Extra3,  Format is MM/DD/YY \n"
            "VBBS main directory specification: " +
                vbbs_.mainDir +
                "\n"
                "Default Expired security level is: 30\n\n\n" +
                lines.substr(0, lines.find('\n') + 1) +
                // Bob's password "topsecret" is cut to its first 8 characters.
                "\n *** Warning,  user 2: the password of 9 characters is longer than 8: its "
                "first 8 are written, in capitals *** \n" +
                lines.substr(lines.find('\n') + 1) + table);
  EXPECT_EQ(report.find("SECRET"), std::string::npos);
  // These are the 8 characters of Bob's password as they are written to USERS, in capitals.
  EXPECT_EQ(r.out.find("TOPSECRE"), std::string::npos);
}

// Records 2 and 4 have empty aliases. Conversion stops at record 2, and the message counts Eve and
// Max but not record 4, hence 2 users.
TEST_F(UserxferRunTest, UsersAfterAnEmptyAliasAreNotDroppedSilently) {
  vbbsfixture::WriteUserFile(
      vbbs_, {SampleVBBSUser(), Named("", "a gap", 10), Named("Eve", "eve", 10), Named("", "", 0),
              Named("Max", "max", 10)});
  ProcessResult r = Run({});
  EXPECT_EQ(r.status, 9);
  const std::string message =
      "\n *** Record 2 has an empty alias: 2 users after it were not converted *** \n";
  EXPECT_EQ(r.out, "1                    JOHN SMITH SPRINGFIELD, IL         \n" + message + kTable +
                       "100       1\n");
  EXPECT_TRUE(EndsWith(Out("USERXFER.RPT"), message + kTable + "100       1\n"));
  EXPECT_EQ(Out("USERS"), SampleUsersRecord(1));
  EXPECT_EQ(Out("USERS.INF").size(), 118u + 253);

  // The gap is now the first record: nobody is converted, and the message uses the singular for
  // the one user after it. USERS exists from the run above, so this run has to answer the
  // question.
  vbbsfixture::WriteUserFile(vbbs_, {Named("", "", 0), Named("Eve", "eve", 10)});
  r = Run({}, "y\n");
  EXPECT_EQ(r.status, 9);
  EXPECT_NE(r.out.find("\n *** Record 1 has an empty alias: 1 user after it was not converted"
                       " *** \n"),
            std::string::npos)
      << r.out;
}

// All cases go into one user file, one user per case, and the file is converted once per format.
// After each run only the cases meant for that format are checked; the others are read in a format
// they were not written for.
TEST_F(UserxferRunTest, ExpirationDatesThatAreNotDatesAreWarnedOfAndWrittenAsNone) {
  struct Case {
    const char* format;
    const char* extra;
    // The six characters expected in USERS, as YYMMDD. "000000" stands for no date. A format
    // without a day gives the first of the following month, so 12/95 becomes 960101.
    const char* written;
    // Whether the report must carry a warning. An empty field and 00/00/00 also give "000000", but
    // count as no date and not as a wrong one.
    bool warned;
  };
  const Case cases[] = {
      {"MM/DD/YY", "12/31/95", "951231", false},
      {"MM/DD/YY", "13/45/95", "000000", true},  // month and day out of range
      {"MM/DD/YY", "02/30/95", "000000", true},  // no such day in February
      {"MM/DD/YY", "02/29/96", "960229", false},
      {"MM/DD/YY", "00/12/95", "000000", true},
      {"MM/DD/YY", "-1/05/95", "000000", true},
      {"MM/DD/YY", "", "000000", false},  // no date at all
      {"MM/DD/YY", "00/00/00", "000000", false},
      {"MM/YY", "13/95", "000101", true},  // as an empty field without a day
      {"MM/YY", "12/95", "960101", false},
      {"DD-MMM-YY", "31-Dec-95", "951231", false},  // no match among JAN to NOV: 12
  };
  std::vector<VBBSUserRecord> users;
  for (const Case& c : cases) {
    VBBSUserRecord user = Named("U", "u", 10);
    vbbsfixture::SetUserExtra(&user, 3, c.extra);
    users.push_back(user);
  }
  vbbsfixture::WriteUserFile(vbbs_, users);
  for (const char* format : {"MM/DD/YY", "MM/YY", "DD-MMM-YY"}) {
    // The first format finds no USERS file and leaves the "y" unread; the two later ones need it
    // to overwrite.
    ProcessResult r = Run({"/VE=3", std::string("/VF=") + format}, "y\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string screen = r.out;
    const std::string usersFile = Out("USERS");
    const std::string report = Out("USERXFER.RPT");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      // The std::string makes this a comparison of text; two const char pointers would be compared
      // by address.
      if (std::string(c.format) != format) continue;
      SCOPED_TRACE(std::string(format) + " " + c.extra);
      // The date stands at offset 185 of a record. For 02/29/96, the case with index 3, that is
      // byte 3 * 400 + 185 = 1385.
      EXPECT_EQ(usersFile.substr(i * 400 + 185, 6), c.written);
      // Users are numbered from 1, so the case with index 1, 13/45/95, is reported as user 2.
      const std::string warning = "\n *** Warning,  Expiration date " + std::string(c.extra) +
                                  " of user " + std::to_string(i + 1) +
                                  " is not a date: written as " + c.written + " *** \n";
      EXPECT_EQ(report.find(warning) != std::string::npos, c.warned);
      EXPECT_EQ(screen.find("Warning"), std::string::npos);  // the report's only
    }
  }
  // Without a report the warnings go to the error output.
  ProcessResult r = Run({"/VE=3", "/VF=MM/DD/YY", "/Rpt=NONE"}, "y\n");
  EXPECT_NE(r.err.find("\n *** Warning,  Expiration date 13/45/95 of user 2 is not a date: written"
                       " as 000000 *** \n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("Warning"), std::string::npos);
}

// The settings come from three sections of the file: the report's name, the expiration field with
// its format, and the output name. The only extra argument is /HC.
TEST_F(UserxferRunTest, SettingsFileInTheWorkingDirectory) {
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser()});
  WriteHostFile(out_ / "SYSMIG.INI",
                "[COMMON]\r\nReport=CONV.RPT\r\n"
                "[ACCTKEEP]\r\nExpiresExtraVar=3\r\nDateFormat=vbbs\r\n"
                "[USERXFER]\r\nPCBuser=PCBUSERS\r\n");
  ProcessResult r = Run({"/HC=100"});
  ASSERT_EQ(r.status, 0) << r.out;
  // Extra3 holds 12/31/95, read as YYMMDD: year "12", month "/3" (0), day
  // "1/": not a date, so written as none, with a warning.
  EXPECT_EQ(Out("PCBUSERS").substr(185, 6), "000000");
  EXPECT_NE(Out("CONV.RPT").find("Expiration date 12/31/95 of user 1 is not a date"),
            std::string::npos);
  // The name follows from the PCBuser setting with .INF added. With /HC=100 a record takes 537
  // bytes instead of the 253 of a run without it.
  EXPECT_EQ(Out("PCBUSERS.INF").size(), 118u + 537);
  // The value "vbbs" of DateFormat is shown in the report as the format it stands for.
  EXPECT_NE(Out("CONV.RPT").find("Extra3,  Format is YYMMDD \n"), std::string::npos);
  EXPECT_FALSE(HostPathExists(out_ / "USERS"));
}

TEST_F(UserxferRunTest, OverwriteQuestion) {
  struct Case {
    std::string input;
    int status;
  };
  // Just the first character counts, and Y may be in either case. A leading space, an empty line
  // and the end of the input all mean no.
  const Case cases[] = {{"y\n", 0}, {"Yes please\n", 0}, {"Y", 0},  {"n\n", 6}, {"\n", 6},
                        {"", 6},    {" y\n", 6},         {"x\n", 6}};
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser()});
  for (const Case& c : cases) {
    // Written anew for each case, because an accepted answer replaces all three files.
    WriteHostFile(out_ / "USERS", "old users");
    WriteHostFile(out_ / "USERS.INF", "old info");
    WriteHostFile(out_ / "USERXFER.RPT", "the last run's report\n");
    ProcessResult r = Run({}, c.input);
    EXPECT_EQ(r.status, c.status) << "input '" << c.input << "'";
    EXPECT_EQ(r.out.substr(0, kQuestion.size()), kQuestion);
    if (c.status == 0) {
      EXPECT_EQ(Out("USERS").size(), 400u);
      EXPECT_EQ(Out("USERS.INF").size(), 118u + 253);
      // This line is in a new report and not in the old text, so finding it shows that the report
      // was replaced.
      EXPECT_NE(Out("USERXFER.RPT").find("Default Expired security level is: 20\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(r.out.substr(kQuestion.size()), "\nConversion Aborted by User\n");
      EXPECT_EQ(Out("USERS"), "old users");
      EXPECT_EQ(Out("USERS.INF"), "old info");
      // Anything but Y touches nothing: the last run's report stays, and
      // the one begun beside it is gone.
      EXPECT_EQ(Out("USERXFER.RPT"), "the last run's report\n");
      EXPECT_FALSE(HostPathExists(out_ / "USERXFER.RPT.NEW"));
    }
  }
}

// An old USERS.INF on its own brings no question and is overwritten: its 8 bytes give way to a
// header and one record.
TEST_F(UserxferRunTest, OnlyTheUsersFileIsTestedForExistence) {
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser()});
  WriteHostFile(out_ / "USERS.INF", "old info");
  ProcessResult r = Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos);
  EXPECT_EQ(Out("USERS.INF").size(), 118u + 253);
}

TEST_F(UserxferRunTest, UsersFileThatCannotBeCreatedEndsWithNine) {
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser()});
  // The folder NODIR does not exist, so the file cannot be created.
  ProcessResult r = Run({"/PU=NODIR\\USERS"});
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.out, "\n\n***  ERROR opening NODIR\\USERS ***\n");
  // The report has three newlines here before the two that open the message: they end its block of
  // settings, which the screen does not show.
  EXPECT_TRUE(EndsWith(Out("USERXFER.RPT"), "\n\n\n\n\n***  ERROR opening NODIR\\USERS ***\n"));
}

// Failing to open USERS.INF is reported, but the users are still converted and the run ends with
// 0. A failed write to an opened USERS.INF ends with 9 instead.
TEST_F(UserxferRunTest, UsersInfThatCannotBeCreatedLeavesUsersWhole) {
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser(), Named("Bob", "bob", 10)});
  WriteHostFile(out_ / "USERS.INF/blocker", "");  // a folder where the file should go
  ProcessResult r = Run({"/Rpt=NONE"});
  EXPECT_EQ(r.status, 0);
  // The message is 35 characters long with its newlines; the last 3 are the start of user 1's
  // line, which shows that the conversion went on.
  EXPECT_EQ(r.out.substr(0, 38), "\n\n***  ERROR opening USERS.INF ***\n1  ");
  EXPECT_EQ(Out("USERS").size(), 800u);
  // NONE is a setting that turns the report off, not a file name.
  EXPECT_FALSE(HostPathExists(out_ / "NONE"));
}

TEST_F(UserxferRunTest, ReportThatCannotBeCreatedIsOnlyShown) {
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser()});
  ProcessResult r = Run({"/Rpt=NODIR\\X.RPT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 38), "\n\n***  ERROR opening NODIR\\X.RPT ***\n1");
  EXPECT_EQ(Out("USERS").size(), 400u);
}

// The two spellings also show that the argument's case does not matter and that a colon serves as
// well as an equals sign. Their runs find USERS from the first run, so the question comes before
// the otherwise equal screen.
TEST_F(UserxferRunTest, NoReportShowsTheSameScreen) {
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser()});
  ProcessResult withReport = Run({});
  ASSERT_EQ(withReport.status, 0);
  for (const char* none : {"/Rpt=NONE", "/rpt:none"}) {
    ProcessResult r = Run({none}, "y\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kQuestion + withReport.out) << none;
  }
}

TEST_F(UserxferRunTest, HighestConferenceBeyondTheAreaEndsBeforeAnyFile) {
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser()});
  // One above the limit, one below zero, and a number too large for 32 bits, which must be refused
  // and not wrap round into the valid range.
  for (const char* hc : {"/HC=14207", "/HC=-1", "/HC=99999999999"}) {
    ProcessResult r = Run({hc});
    EXPECT_EQ(r.status, 9) << hc;
    EXPECT_NE(r.out.find("USERS.INF holds conferences 0 to 14206"), std::string::npos) << r.out;
    EXPECT_FALSE(HostPathExists(out_ / "USERXFER.RPT"));
    EXPECT_FALSE(HostPathExists(out_ / "USERS"));
  }
  ProcessResult r = Run({"/HC=14206", "/Rpt=NONE"});
  EXPECT_EQ(r.status, 0);
  // The largest value accepted gives a single record of 65776 bytes after the header.
  EXPECT_EQ(Out("USERS.INF").size(), 118u + 65533 + 243);
}

// Two users fill no block, so their records are written when the outputs are finished. Both users
// therefore count as converted although USERS holds no record.
TEST_F(UserxferRunTest, FailedUsersWriteEndsWithNine) {
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser(), SampleVBBSUser()});
  // Writes: the 4 USERS.INF headers, then a block each of USERS.INF
  // records and of USERS records; the 6th is the USERS block. The report is
  // written last.
  ProcessResult r = Run({}, "", {"SYSMIG_FAULT=write:6:29"});
  EXPECT_EQ(r.status, 9);
  EXPECT_TRUE(EndsWith(r.out, "\n\n***  ERROR writing USERS ***\n")) << r.out;
  EXPECT_TRUE(EndsWith(Out("USERXFER.RPT"), "\n\n***  ERROR writing USERS ***\n"));
  // The table of levels is left out once USERS has failed.
  EXPECT_EQ(r.out.find("SEC   No. of Users"), std::string::npos);
  EXPECT_EQ(Out("USERS"), "");
  EXPECT_NE(r.err.find("userxfer: 2 users converted; USERS: 0 records, not written completely; "
                       "USERS.INF: 2 records\n"),
            std::string::npos)
      << r.err;
}

// 163 USERS records take 65200 bytes, while 200 USERS.INF records take only 50600. The first block
// of USERS is therefore written while users are still being converted, when the record of user 164
// finds no room.
TEST_F(UserxferRunTest, FailedUsersBlockInTheMiddleEndsTheRunThere) {
  // 200 users: USERS records fill a block after 163 users, while the
  // USERS.INF records of all 200 still fit in theirs.
  std::vector<VBBSUserRecord> users(200, SampleVBBSUser());
  vbbsfixture::WriteUserFile(vbbs_, users);
  // Writes: the 4 USERS.INF headers, then the first block of USERS records.
  ProcessResult r = Run({}, "", {"SYSMIG_FAULT=write:5:29"});
  EXPECT_EQ(r.status, 9);
  const std::string error = "\n\n***  ERROR writing USERS ***\n";
  EXPECT_TRUE(EndsWith(r.out, error)) << r.out.substr(r.out.size() - 200);
  EXPECT_NE(r.out.find("\n164 "), std::string::npos);  // the user whose record did not fit
  EXPECT_EQ(r.out.find("\n165 "), std::string::npos);
  EXPECT_TRUE(EndsWith(Out("USERXFER.RPT"), error));
  // The failed block was the first, so none of its 163 records reached the file.
  EXPECT_EQ(Out("USERS"), "");
  // USERS.INF holds the records of the users converted up to there.
  EXPECT_EQ(Out("USERS.INF").size(), 118u + 164u * 253u);
}

TEST_F(UserxferRunTest, FullDiskLeavesWholeRecordsAndSaysWhichWriteFailed) {
  // 200 users. A file size limit stands for a full disk; it stops every
  // file at the same size.
  std::vector<VBBSUserRecord> users(200, SampleVBBSUser());
  vbbsfixture::WriteUserFile(vbbs_, users);
  const std::string usersError = "\n\n***  ERROR writing USERS ***\n";
  const std::string infError = "\n\n***  ERROR writing USERS.INF ***\n";
  struct Case {
    const char* what;
    std::string hc;
    // Largest size in bytes that a file may reach. In the first case it is 27068: room for 67
    // USERS records of 400 bytes, with 268 bytes over. In the second it is 79850: 199 records and
    // 250 bytes over. What does not make a whole record must not stay in the file.
    long limit;
    std::size_t infRecordSize;
    std::size_t usersRecords;  // whole USERS records left
    std::size_t infRecords;    // whole USERS.INF records left
    bool usersFailed;
    bool infFailed;
  };
  const Case cases[] = {
      // USERS.INF records of 537 bytes: its first block (122 records) fails
      // after 50 records, USERS's first block (163) after 67.
      {"both full", "/HC=100", 118 + 50 * 537 + 100, 537, 67, 50, true, true},
      // USERS.INF (253-byte records) fits; USERS's last record does not.
      {"USERS full", "/HC=0", 200 * 400 - 150, 253, 199, 200, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the second case would find the USERS file of the first and stop at the
    // overwrite question, as no input is given.
    std::remove((out_ / "USERS").c_str());
    platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, out_.path());
    // This does not go through Run, so the /VM argument has to be given here.
    ProcessResult r = faultsweep::RunWithDiskSize(
        c.limit, vbbsfixture::kUserxfer, {"/VM=" + vbbs_.mainDir, c.hc, "/Rpt=NONE"}, options);
    EXPECT_EQ(r.status, 9);
    EXPECT_EQ(r.out.find(usersError) != std::string::npos, c.usersFailed)
        << r.out.substr(r.out.size() - 300);
    EXPECT_EQ(r.out.find(infError) != std::string::npos, c.infFailed);
    const std::string usersFile = Out("USERS");
    // An ASSERT, because the loop below indexes the file by this number of records.
    ASSERT_EQ(usersFile.size(), c.usersRecords * 400);
    for (std::size_t n = 0; n < c.usersRecords; ++n) {
      // Record n + 1 in its place: its name first, its number at 385.
      ASSERT_EQ(usersFile.substr(n * 400, 10), "JOHN SMITH") << n;
      // Two bytes are enough for numbers up to 200. The cast to uint8_t matters where char is
      // signed: the byte 0x80 of record 128 would otherwise become 0xFFFFFF80.
      const uint32_t number = static_cast<uint8_t>(usersFile[n * 400 + 385]) |
                              static_cast<uint32_t>(static_cast<uint8_t>(usersFile[n * 400 + 386]))
                                  << 8;
      ASSERT_EQ(number, n + 1);
    }
    EXPECT_EQ(Out("USERS.INF").size(), 118 + c.infRecords * c.infRecordSize);
  }
}

// Unlike a failed write of USERS, this does not stop the run: a warning comes before the first
// user, all users and the table follow, and only the exit code tells of the loss. USERS.INF is
// left empty, without records that would lack their header.
TEST_F(UserxferRunTest, FailedInfHeaderLeavesUsersWholeAndEndsWithNine) {
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser(), SampleVBBSUser()});
  // The 1st write is the USERS.INF header; the report is written last.
  ProcessResult r = Run({}, "", {"SYSMIG_FAULT=write:1:29"});
  EXPECT_EQ(r.status, 9);
  EXPECT_NE(r.out.find(kTable), std::string::npos);
  const std::string warning = "\n *** Warning,  Unable to write INF file header ***\n";
  EXPECT_EQ(r.out.substr(0, warning.size()), warning);
  EXPECT_NE(Out("USERXFER.RPT").find(warning + "1 "), std::string::npos);
  EXPECT_EQ(Out("USERS").size(), 800u);
  EXPECT_EQ(Out("USERS.INF"), "");
}

TEST_F(UserxferRunTest, FormatNotValidConvertsNoDates) {
  vbbsfixture::WriteUserFile(vbbs_, {SampleVBBSUser()});
  // Three settings that yield no usable date: a format that is not accepted, a field without a
  // format, and field 54 with a good format. The first list is spelled out as a vector so that the
  // type of the other two follows from it.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"/VE=3", "/VF=DD/YY"}, {"/VE=3"}, {"/VE=54", "/VF=MM/DD/YY"}}) {
    ProcessResult r = Run(args, "y\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n *** Expiration date format not valid *** \n"), std::string::npos);
    EXPECT_NE(Out("USERXFER.RPT").find("\n *** Expiration date format not valid *** \n"),
              std::string::npos);
    // The six zeros are digits, the date for none. The byte after them is the expired security
    // level, 20 by default.
    EXPECT_EQ(Out("USERS").substr(185, 7), "000000\x14"s) << args[0];
  }
}

// With no users USERS is created empty, USERS.INF holds its header alone, and the table has no
// rows. This is a success, not an error.
TEST_F(UserxferRunTest, EmptyUserFile) {
  vbbsfixture::WriteUserFile(vbbs_, {});
  ProcessResult r = Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kTable);
  EXPECT_EQ(Out("USERS"), "");
  EXPECT_EQ(Out("USERS.INF").size(), 118u);
}

// User numbers end at 32767, the largest signed 16-bit value. With one user more, the first 32767
// are still written in full and the exit code is 9. The equal names show that users are not merged
// by name.
TEST_F(UserxferRunTest, UsersPastSixteenBitNumbersAreNotLostSilently) {
  std::vector<VBBSUserRecord> users(32768, Named("U", "u", 10));
  vbbsfixture::WriteUserFile(vbbs_, users);
  ProcessResult r = Run({"/Rpt=NONE"});
  EXPECT_EQ(r.status, 9);
  EXPECT_NE(r.out.find("\n *** Users after number 32767 cannot be converted *** \n"),
            std::string::npos);
  EXPECT_TRUE(EndsWith(r.out, "10        32767\n"));
  EXPECT_EQ(Out("USERS").size(), 32767u * 400);

  users.pop_back();  // exactly 32767 users: all of them converted
  vbbsfixture::WriteUserFile(vbbs_, users);
  r = Run({"/Rpt=NONE"}, "y\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("cannot be converted"), std::string::npos);
}

TEST_F(UserxferRunTest, MissingVbbsInstallationEndsInTheLibrary) {
  // This /VM comes after the one Run puts in front, and takes its place.
  ProcessResult r = Run({"/VM=V:\\NOWHERE"});
  // The data library ends the program with this code itself; it is none of those ConvertUsers
  // returns for its own failures.
  EXPECT_EQ(r.status, 157);
  EXPECT_FALSE(HostPathExists(out_ / "USERS"));
}

}  // namespace

}  // namespace userxfer
