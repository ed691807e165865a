// Runs of the real userxfer over users whose data the conversion changes:
// each change is a warning line of the report and is counted on the error
// output; a name two users share is named on the error output too. And the
// other lines about what a run would otherwise do silently: a PCBOARD.DAT
// with more conferences than the run's, a VBBS folder on no mapped drive,
// settings lines read otherwise than they look.
#include "userxfer/changed_values.h"

#include <gtest/gtest.h>

// Records are built from designated initialisers that name only what matters.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/pcb_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace userxfer {

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;

constexpr std::size_t kUsersRecord = 400;
constexpr std::size_t kExpirationAt = 185;  // expirationDate in a USERS record

VBBSUserRecord User(vbbsfixture::UserFields fields) {
  if (fields.realName.empty()) fields.realName = "user " + fields.alias.substr(0, 10);
  if (fields.city.empty()) fields.city = "Rome";
  if (fields.state.empty()) fields.state = "IT";
  if (fields.password.empty()) fields.password = "secret";
  if (fields.securityLevel == 0) fields.securityLevel = 10;
  return vbbsfixture::MakeUser(fields);
}

class ChangedUserValues : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    WriteHostFile(work_ / "SYSMIG.INI", "\r\n[USERXFER]\r\n");
  }

  ProcessOptions Options() const {
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    options.input = "y\n";
    return options;
  }

  ProcessResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), "/VM=" + vbbs_.mainDir);
    return platform::testing::RunProcess(vbbsfixture::kUserxfer, args, Options());
  }

  std::string Out(const std::string& name) const { return ReadHostFile(work_ / name); }

  vbbsfixture::VBBSInstall vbbs_;
  platform::testing::TempDir work_;
};

// Each kind of value the conversion changes gives one warning line in the
// report, with the user, the field, the VBBS value and what was written; a
// user whose data fits gives none; the summary counts each kind.
TEST_F(ChangedUserValues, EachChangedValueIsAWarningOfTheReport) {
  struct Case {
    vbbsfixture::UserFields user;
    std::string warning;  // "" for none
    const char* expiration = "000000";
  };
  const std::string fortyName(40, 'n');
  const Case cases[] = {
      {{.alias = "FITS", .realName = "ann fits", .extras = {{3, "12/31/95"}}}, "", "951231"},
      {{.alias = "LONGNAME", .realName = fortyName},
       "user 2: name \"" + fortyName + "\" is longer than 25 characters: written as \"" +
           std::string(25, 'N') + "\""},
      {{.alias = std::string(30, 'a')},
       "user 3: alias \"" + std::string(30, 'A') +
           "\" is longer than 25 characters: written as \"" + std::string(25, 'A') + "\""},
      {{.alias = "CITY", .city = "Llanfairpwllgwyngyll North", .state = "WA"},
       "user 4: city \"Llanfairpwllgwyngyll North\" and state \"WA\" are longer than the 24 "
       "characters of their field: written as \"LLANFAIRPWLLGWYNGYLL, WA\""},
      {{.alias = "PASSWORD", .password = "seventeen-letters"},
       "user 5: the password of 17 characters is longer than 8: its first 8 are written, in "
       "capitals"},
      {{.alias = "HIGH", .securityLevel = 300},
       "user 6: security level 300 is outside 0 to 255: written as 255"},
      {{.alias = "NEGATIVE", .securityLevel = -5},
       "user 7: security level -5 is outside 0 to 255: written as 0"},
      {{.alias = "LEAP", .extras = {{3, "02/29/95"}}},
       "Expiration date 02/29/95 of user 8 is not a date: written as 000000"},
      {{.alias = "CENTURY", .extras = {{3, "12/31/1999"}}},
       "user 9: expiration date \"12/31/1999\" does not stand as the format MM/DD/YY lays it "
       "out: written as 191231",
       "191231"},
      {{.alias = "NONAME", .realName = " "},
       "user 10: the real name is empty: written as blanks, and PCBoard logs users in by name"},
  };
  std::vector<VBBSUserRecord> users;
  for (const Case& c : cases) users.push_back(User(c.user));
  vbbsfixture::WriteUserFile(vbbs_, users);
  const ProcessResult result = Run({"/VE=3", "/VF=MM/DD/YY"});
  ASSERT_EQ(result.status, 0) << result.out;
  const std::string report = Out("USERXFER.RPT");
  const std::string usersFile = Out("USERS");
  ASSERT_EQ(usersFile.size(), std::size(cases) * kUsersRecord);
  int warned = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.user.alias);
    EXPECT_EQ(usersFile.substr(i * kUsersRecord + kExpirationAt, 6), c.expiration);
    const std::string marker = "user " + std::to_string(i + 1) + ": ";
    if (c.warning.empty()) {
      EXPECT_EQ(report.find(marker), std::string::npos) << report;
      continue;
    }
    ++warned;
    EXPECT_NE(report.find("\n *** Warning,  " + c.warning + " *** \n"), std::string::npos)
        << report;
  }
  EXPECT_EQ(warned, 9);
  EXPECT_EQ(report.find("seventeen"), std::string::npos) << "the password is not shown";
  EXPECT_EQ(report.find("SEVENTEE"), std::string::npos);
  EXPECT_NE(result.err.find("userxfer: 8 warnings: 1 expiration date not a date, written as "
                            "none; 1 name cut to 25 characters; 1 alias cut to 25 characters; 1 "
                            "city cut to its field; 1 password cut to 8 characters; 2 security "
                            "levels outside 0 to 255; 1 expiration date not in the date format; "
                            "1 empty real name\n"),
            std::string::npos)
      << result.err;
  // The screen shows what it always showed: no warning of these on it.
  EXPECT_EQ(result.out.find("Warning"), std::string::npos) << result.out;
}

// Two users of one name: PCBoard logs the second in as the first. Both
// numbers are named in the report and on the error output.
TEST_F(ChangedUserValues, TwoUsersOfOneNameAreNamedOnTheErrorOutput) {
  vbbsfixture::WriteUserFile(
      vbbs_, {User({.alias = "JS1", .realName = "John Smith"}), User({.alias = "OTHER"}),
              User({.alias = "JS2", .realName = "JOHN SMITH "}),
              User({.alias = "JS3", .realName = "john smith"})});
  const ProcessResult result = Run({});
  ASSERT_EQ(result.status, 0) << result.out;
  const std::string told =
      "user 3: name \"JOHN SMITH\" is that of user 1: PCBoard logs users in by name, so user 3 "
      "cannot log in";
  EXPECT_NE(Out("USERXFER.RPT").find("\n *** Warning,  " + told + " *** \n"), std::string::npos);
  EXPECT_NE(result.err.find("userxfer: " + told +
                            "\nuserxfer: user 4: name \"JOHN SMITH\" is "
                            "that of user 1: "),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("2 names of earlier users"), std::string::npos) << result.err;
  // User 2 has a name of its own.
  EXPECT_EQ(result.err.find("user 2"), std::string::npos) << result.err;
}

// A PCBOARD.DAT in the working folder, or where PCBDAT names it, that
// configures more conferences than the run's HighestConference: the error
// output gives the /HC= to pass, the dry run shows it; enough conferences
// give no line.
TEST_F(ChangedUserValues, MoreConferencesInPcboardDatAreTold) {
  vbbsfixture::WriteUserFile(vbbs_, {User({.alias = "ANN"})});
  const std::string dat = pcbfixture::DatText("15.0", {{108, "49"}});
  struct Case {
    const char* name;
    const char* hostPath;  // below the VBBS drive, or "" for the working folder
    const char* settings;
    std::vector<std::string> args;
    const char* told;  // "" for none
  } const cases[] = {
      {"working folder",
       "",
       "\r\n[USERXFER]\r\n",
       {},
       "userxfer: PCBOARD.DAT configures conferences 0 to 49 (its line 108), more than the "
       "highest conference 0 of this run: run with /HC=49, or PCBoard asks for its user "
       "information file to be reallocated\n"},
      {"enough conferences", "", "\r\n[USERXFER]\r\n", {"/HC=49"}, ""},
      {"PCBDAT of [AREAXFER]",
       "PCB/PCBOARD.DAT",
       "\r\n[AREAXFER]\r\nPCBDAT=V:\\PCB\\PCBOARD.DAT\r\n",
       {"/HC=10"},
       "userxfer: V:\\PCB\\PCBOARD.DAT configures conferences 0 to 49 (its line 108), more than "
       "the highest conference 10 of this run: run with /HC=49"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(work_ / "SYSMIG.INI", c.settings);
    std::remove((work_ / "PCBOARD.DAT").c_str());
    std::remove(vbbs_.Host("V:\\PCB\\PCBOARD.DAT").c_str());
    WriteHostFile(*c.hostPath == '\0' ? work_ / "PCBOARD.DAT" : vbbs_.root / c.hostPath, dat);
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> dry = c.args;
    dry.push_back("--dry-run");
    const ProcessResult plan = Run(dry);
    if (*c.told == '\0') {
      EXPECT_EQ(result.err.find("configures conferences"), std::string::npos) << result.err;
      continue;
    }
    EXPECT_EQ(result.err.find(c.told), 0u) << result.err;
    EXPECT_EQ(plan.err.find(c.told), 0u) << plan.err;
    EXPECT_NE(plan.out.find(std::string("Warning: ") + (c.told + 10)), std::string::npos)
        << plan.out;
  }
}

// SYSPATHS.CFG in a VBBS folder that maps to no host folder: after the
// VBBS library's message, a line names MainVBBSDir, the DOS path and the
// variable to set.
TEST_F(ChangedUserValues, VbbsFolderOnNoMappedDriveIsExplained) {
  struct Case {
    const char* mainDir;
    const char* told;
  } const cases[] = {
      {"Q:\\VBBS",
       "userxfer: SYSPATHS.CFG was looked for as Q:\\VBBS\\SYSPATHS.CFG (MainVBBSDir Q:\\VBBS), "
       "on drive Q: which maps to no folder: set SYSMIG_DRIVE_Q to the host folder that stands "
       "for Q:\\\n"},
      {"\\VBBS",
       "userxfer: SYSPATHS.CFG was looked for as \\VBBS\\SYSPATHS.CFG (MainVBBSDir \\VBBS), on the "
       "current drive, but the working folder lies on no mapped drive: set SYSMIG_DRIVE_C (or "
       "another letter) to the host folder of the VBBS drive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mainDir);
    const ProcessResult result = platform::testing::RunProcess(
        vbbsfixture::kUserxfer, {std::string("/VM=") + c.mainDir}, Options());
    EXPECT_EQ(result.status, 157) << result.out;
    EXPECT_NE(result.out.find("*** Error -99, Opening File:  "), std::string::npos) << result.out;
    const std::size_t library = result.err.find("File Open Error");
    const std::size_t told = result.err.find(c.told);
    ASSERT_NE(told, std::string::npos) << result.err;
    EXPECT_LT(library, told) << result.err;
  }
  // On a mapped drive without SYSPATHS.CFG the library's message is all.
  const ProcessResult mapped =
      platform::testing::RunProcess(vbbsfixture::kUserxfer, {"/VM=V:\\ELSEWHERE"}, Options());
  EXPECT_EQ(mapped.status, 157);
  EXPECT_EQ(mapped.err.find("SYSPATHS.CFG was looked for"), std::string::npos) << mapped.err;
}

// userxfer's keys in SYSMIG.INI read otherwise than they look are told on
// the error output and in the plan; the values read stay the reader's.
TEST_F(ChangedUserValues, LookAlikeSettingsLinesAreTold) {
  vbbsfixture::WriteUserFile(vbbs_, {User({.alias = "ANN", .extras = {{3, "12/31/95"}}})});
  WriteHostFile(work_ / "SYSMIG.INI",
                "\r\n[ACCTKEEP]\r\nExpiresExtraVar=3\r\nOldDateFormat=YY/MM/DD\r\n"
                "DateFormat=MM/DD/YY\r\n[USERXFER]\r\nReport=MY REPORT\r\n");
  const std::string format =
      "userxfer: SYSMIG.INI line 4: \"OldDateFormat=YY/MM/DD\" is read as DateFormat=YY/MM/DD "
      "of [ACCTKEEP]: the key DateFormat is found inside a longer word; begin the line with '*' "
      "or '#' to make it a comment (\"DateFormat=MM/DD/YY\" on line 5 is not read)\n";
  const std::string report =
      "userxfer: SYSMIG.INI line 7: \"Report=MY REPORT\" is read as Report=MY of [USERXFER]: a "
      "value ends at its first blank, and \"REPORT\" is not read; write the value without "
      "blanks\n";
  const ProcessResult plan = Run({"--dry-run"});
  // The warnings first, then where the real run would keep its journal.
  EXPECT_EQ(plan.err.substr(0, format.size() + report.size()), format + report);
  EXPECT_NE(plan.err.find("undo journal", format.size() + report.size()), std::string::npos);
  EXPECT_NE(plan.out.find("Settings warning: " + format.substr(10) +
                          "Settings warning: " + report.substr(10) + "\n"),
            std::string::npos)
      << plan.out;
  EXPECT_NE(plan.out.find("format YY/MM/DD"), std::string::npos) << plan.out;
  const ProcessResult result = Run({});
  EXPECT_EQ(result.err.find(format + report), 0u) << result.err;
  EXPECT_NE(Out("MY").find("Format is YY/MM/DD"), std::string::npos);
}

}  // namespace

}  // namespace userxfer
