// The command line of the built userxfer beyond the conversion switches:
// --help, --version and the DOS-style usage requests, --dry-run, the lines
// about arguments that were not understood, and the summary at the end.
// Help and dry runs must leave every folder exactly as it was.
#include <gtest/gtest.h>

// Records are built from designated initialisers that name only what matters.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"
#include "userxfer/usage.h"
#include "userxfer/userxfer_fixture.h"

namespace userxfer {

namespace {

using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;

// Every file and folder below root with its contents ("/" for a folder).
using Tree = std::map<std::string, std::string>;

// Keys are paths relative to root and keep their leading slash, so root must not end in one. The
// map sorts them, which lets two snapshots compare equal whatever order the directory iterator
// returns the entries in.
Tree Snapshot(const std::string& root) {
  Tree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().string().substr(root.size());
    // A FIFO is recorded as "|" without being opened, because reading one blocks until a writer
    // appears. The help test puts one in the working folder and takes snapshots around it.
    tree[name] = entry.is_directory() ? "/" : entry.is_fifo() ? "|" : ReadHostFile(entry.path());
  }
  return tree;
}

// Builds one record with a fixed city and state. Nothing is filled in for empty arguments, so
// User("", "", 0) really has an empty alias, which the tests of an interrupted user list depend
// on. An empty extra3 leaves that field as MakeUser made it.
VBBSUserRecord User(const std::string& alias, const std::string& name, int16_t level,
                    const std::string& extra3 = "") {
  VBBSUserRecord user = vbbsfixture::MakeUser(
      {.alias = alias, .realName = name, .city = "Rome", .state = "X", .securityLevel = level});
  if (!extra3.empty()) vbbsfixture::SetUserExtra(&user, 3, extra3);
  return user;
}

// Each test gets its own VBBS drive and working folder, with five users and an empty settings
// section. Runs within one test share both folders, so a USERS file written by one run makes the
// next run ask before it overwrites.
class UserxferCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    // Five users: levels 10, 10, 20, 300 (counted as 255) and 10; one date
    // that is not a date.
    vbbsfixture::WriteUserFile(
        vbbs_, {User("Ann", "ann", 10, "12/31/95"), User("Bob", "bob", 10, "13/45/95"),
                User("Cy", "cy", 20, "01/15/96"), User("Di", "di", 300, ""),
                User("Ed", "ed", 10, "06/30/97")});
    // A settings file with nothing set: every setting takes its default.
    WriteHostFile(work_ / "SYSMIG.INI", "; userxfer's tests\r\n[USERXFER]\r\n");
  }

  // Runs the program in the working folder with /VM= put in front of the given arguments. args is
  // taken by value, so that insertion never reaches the caller's vector. With the default empty
  // input a run that asks its question gets no answer, so tests that expect the question pass
  // "y\n" or "n\n".
  ProcessResult Run(std::vector<std::string> args, const std::string& input = "",
                    int timeoutSeconds = 60) {
    platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    options.input = input;
    options.timeoutSeconds = timeoutSeconds;
    args.insert(args.begin(), "/VM=" + vbbs_.mainDir);
    return platform::testing::RunProcess(vbbsfixture::kUserxfer, args, options);
  }

  // Both folders the program sees: the VBBS drive and the working folder.
  Tree Folders() const {
    // The keys of the VBBS drive begin with a slash and those of the working folder with "work/",
    // so a file of the same relative name in both cannot hide the other.
    Tree both = Snapshot(vbbs_.root.path());
    for (auto& [name, bytes] : Snapshot(work_.path())) both["work" + name] = bytes;
    return both;
  }

  std::string Out(const std::string& name) const { return ReadHostFile(work_ / name); }

  vbbsfixture::VBBSInstall vbbs_;
  platform::testing::TempDir work_;
};

TEST_F(UserxferCommandLine, HelpAndVersionReadAndWriteNoFile) {
  // A settings file that cannot be read without waiting for a writer: a
  // program that looked at any setting would hang here until killed.
  std::filesystem::remove(work_ / "SYSMIG.INI");
  // mkfifo fails on a name that exists, hence the removal first. The snapshot is taken only after
  // the FIFO and the old USERS file are in place, so both belong to the state that must survive.
  ASSERT_EQ(mkfifo((work_ / "SYSMIG.INI").c_str(), 0600), 0);
  WriteHostFile(work_ / "USERS", "old users");
  const Tree before = Folders();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // Double-dash requests end with 0 and the DOS-style ones with 1, in upper or lower case alike.
  // Where both kinds are given the first one decides: "HeLp" before "--help" gives 1, "--help"
  // before "/?" gives 0. Other switches beside them, such as /PU=X, change nothing.
  const Case cases[] = {
      {{"--help"}, 0, UsageText()},
      {{"--HELP", "/PU=X"}, 0, UsageText()},
      {{"--version"}, 0, "userxfer (sysmig) 1.0\n"},
      {{"/?"}, 1, UsageText()},
      {{"-?"}, 1, UsageText()},
      {{"/H"}, 1, UsageText()},
      {{"-h"}, 1, UsageText()},
      {{"/HELP"}, 1, UsageText()},
      {{"?"}, 1, UsageText()},
      {{"help"}, 1, UsageText()},
      {{"/pu=X", "HeLp", "--help"}, 1, UsageText()},
      {{"--help", "/?"}, 0, UsageText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    // RunProcess is called directly because Run would put /VM= in front, and here the arguments
    // must arrive exactly as listed. The short timeout turns a program blocked on the FIFO into a
    // quick failure.
    platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    options.timeoutSeconds = 10;
    ProcessResult r = platform::testing::RunProcess(vbbsfixture::kUserxfer, c.args, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Folders(), before);
  }
}

TEST_F(UserxferCommandLine, UsageTextNamesEverySwitchKeyAndExitCode) {
  const std::string usage = UsageText();
  // The exit codes carry the blanks around them, so that a digit elsewhere in the text, as in a
  // date or a range, does not count as a match.
  for (const char* word :
       {"/PU=",       "/VE=",       "/VF=",      "/VM=",           "/Rpt=",           "/NOEXP",
        "/PE=",       "/HC=",       "--dry-run", "--quiet",        "--help",          "--version",
        "[ACCTKEEP]", "[USERXFER]", "[COMMON]",  "MainVBBSDir",    "ExpiresExtraVar", "DateFormat",
        "PCBuser",    "Report",     "INIT",      "SYSMIG_DRIVE_X", "Ctrl-C",          "  0 ",
        "  1 ",       "  6 ",       "  9 ",      "129, 143",       "157, 159, 245"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
  // Walks the text line by line, with end on each newline and start just after the previous one.
  // The newline itself is not counted: a line of 79 characters passes and one of 80 fails. Text
  // after the last newline would not be measured.
  for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
  }
}

TEST_F(UserxferCommandLine, DryRunPrintsThePlanAndWritesNothing) {
  const Tree before = Folders();
  ProcessResult r = Run({"--dry-run", "/VE=3", "/VF=MM/DD/YY", "/HC=100"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Folders(), before);
  // Only the journal's line, on the error output.
  EXPECT_EQ(r.err, "userxfer: the real run would keep its undo journal in " + work_.path() +
                       "/SYSMIG.UNDO\n");
  // The whole screen is compared, so column widths and blank lines count too. Bob's 13/45/95 has a
  // warning and makes the "1 not dates" of the heading, while Di's empty field is also written as
  // 000000 but is not counted. The level table adds up to the five users: 3 at 10, 1 at 20, and
  // Di's 300 under 255.
  EXPECT_EQ(r.out,
            "userxfer --dry-run: the plan of the conversion; no file is written.\n"
            "\n"
            "USERS file:         USERS (new)\n"
            "USERS.INF file:     USERS.INF (new)\n"
            "Report:             USERXFER.RPT (new)\n"
            "VBBS user file:     V:\\VBBS\\DATA\\USERFILE.DAT\n"
            "Expiration dates:   from Extra3, format MM/DD/YY\n"
            "Expired security level: 20\n"
            "Highest conference: 100 (USERS.INF records of 537 bytes)\n"
            "\n"
            "Users to convert:   5\n"
            "\n"
            "Expiration dates (1 not dates, written as an empty field is):\n"
            "  1     ANN                       12/31/95     -> 951231\n"
            "  2     BOB                       13/45/95     -> 000000  warning: not a date\n"
            "  3     CY                        01/15/96     -> 960115\n"
            "  4     DI                                     -> 000000\n"
            "  5     ED                        06/30/97     -> 970630\n"
            "\n\nThe following security levels are in use and should be defined\n"
            "to the PCBoard PWRD file.\n"
            "\nSEC   No. of Users\n\n"
            "10        3\n"
            "20        1\n"
            "255       1\n"
            "\n"
            "Exit code of the real run: 0\n");
}

// The dry run ends with the exit code the real run has, and asks nothing.
TEST_F(UserxferCommandLine, DryRunEndsWithTheRealRunsExitCode) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<VBBSUserRecord> users;
    bool usersExists;
    int status;
    const char* shown;  // a line of the plan
  };
  // The empty alias in record 2 stops the conversion, so Cy in record 3 is the one user left over
  // and the run ends with 9.
  const std::vector<VBBSUserRecord> gap = {User("Ann", "ann", 10), User("", "", 0),
                                           User("Cy", "cy", 20)};
  // 14207 is one above the highest conference the message allows, so it tests the limit itself. A
  // date format that is not valid only leaves the dates out: its exit code stays 0.
  const Case cases[] = {
      {"done", {}, {User("Ann", "ann", 10)}, false, 0, "Users to convert:   1\n"},
      {"USERS exists",
       {},
       {User("Ann", "ann", 10)},
       true,
       0,
       "USERS file:         USERS (exists: the real run asks before it replaces it and "
       "USERS.INF)\n"},
      {"users after an empty alias",
       {},
       gap,
       false,
       9,
       " *** Record 2 has an empty alias: 1 user after it would not be converted *** \n"},
      {"conference too high",
       {"/HC=14207"},
       {User("Ann", "ann", 10)},
       false,
       9,
       " *** Highest conference 14207 is not valid: USERS.INF holds conferences 0 to 14206 *** \n"},
      {"no folder for USERS",
       {"/PU=NODIR\\USERS"},
       {User("Ann", "ann", 10)},
       false,
       9,
       "USERS file:         NODIR\\USERS (its folder does not exist: cannot be created)\n"},
      {"a folder for USERS",
       {"/PU=."},
       {User("Ann", "ann", 10)},
       false,
       9,
       "USERS file:         . (a folder of that name: cannot be created)\n"},
      {"format not valid",
       {"/VE=3", "/VF=DD/YY"},
       {User("Ann", "ann", 10)},
       false,
       0,
       "Expiration dates:   not converted: Extra3 with the format DD/YY is not valid\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vbbsfixture::WriteUserFile(vbbs_, c.users);
    // The real run of the previous case leaves its output here, and a leftover USERS would bring
    // up the question in cases that expect a new file. SYSMIG.INI goes as well, so these runs work
    // on default settings; the line this puts on the error output is not checked here.
    std::filesystem::remove_all(work_.path());
    std::filesystem::create_directories(work_.path());
    if (c.usersExists) WriteHostFile(work_ / "USERS", "old users");
    const Tree before = Folders();
    std::vector<std::string> args = c.args;
    args.push_back("--dry-run");
    ProcessResult dry = Run(args);  // no input: a question would end it with 6
    EXPECT_EQ(dry.status, c.status);
    EXPECT_NE(dry.out.find(c.shown), std::string::npos) << dry.out;
    EXPECT_EQ(dry.out.find("(Y or N)"), std::string::npos);
    EXPECT_EQ(Folders(), before);
    // The real run comes after the folder comparison, since it writes files. Its "y" is needed
    // only where USERS exists.
    ProcessResult real = Run(c.args, "y\n");
    EXPECT_EQ(real.status, dry.status) << real.out;
  }
}

TEST_F(UserxferCommandLine, ArgumentsNotUnderstoodAreNamedOnTheErrorOutput) {
  // Gives the screen the later runs are compared with, and leaves the USERS file that makes each
  // of them ask its question.
  ProcessResult plain = Run({"/Rpt=NONE"});
  ASSERT_EQ(plain.status, 0);
  struct Case {
    std::string arg;
    std::string line;  // "" = none
  };
  // A number is read up to its first character that is not a digit, and only within the characters
  // that count: 12x gives 12, abc gives 0, 1000 for /PE= gives 100. /noexpire is accepted without
  // a line, so /NOEXP matches in lower case and with letters after it.
  const Case cases[] = {
      {"/X=1", "userxfer: '/X=1' ignored: no switch of that name (see userxfer --help)\n"},
      {"-PUX", "userxfer: '-PUX' ignored: no switch of that name (see userxfer --help)\n"},
      {"FOO", "userxfer: 'FOO' ignored: switches begin with / or - (see userxfer --help)\n"},
      {"--nosuch", "userxfer: '--nosuch' ignored: no switch of that name (see userxfer --help)\n"},
      {"/HC=abc", "userxfer: '/HC=abc': the value is not a number, read as 0\n"},
      {"/HC=12x", "userxfer: '/HC=12x': the value is not a number, read as 12\n"},
      {"/PE=", "userxfer: '/PE=': the value is not a number, read as 0\n"},
      {"/PE=1000", "userxfer: '/PE=1000': only the first 3 characters count, read as 100\n"},
      {"/VE=x", "userxfer: '/VE=x': the value is not a number, read as 0\n"},
      {"/VE=123", "userxfer: '/VE=123': only the first 2 characters count, read as 12\n"},
      {"/HC=0", ""},
      {"/PE=30", ""},
      {"/VE=0", ""},
      {"/noexpire", ""},
      {"--quiet", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // --quiet drops the summary but not the lines about arguments, so the error output must equal
    // the expected line exactly.
    ProcessResult r = Run({"/Rpt=NONE", c.arg, "--quiet"}, "y\n");
    EXPECT_EQ(r.err, c.line);
    // The screen is that of the same run without the argument (the
    // question aside: USERS exists from the first run on).
    if (c.arg == "/VE=123") continue;  // Extra12 without a format: its message
    const std::string question =
        "\n\nWARNING, USERS file already exists!\n\n"
        "Do you want to overwrite USERS and USERS.INF ? (Y or N) :\n";
    // The typed answer is not part of the program's output, so the plain run's screen follows
    // directly after the question.
    EXPECT_EQ(r.out, question + plain.out);
  }
}

TEST_F(UserxferCommandLine, AMissingSettingsFileIsNamedWithWhereItWasLookedFor) {
  // With the settings file present nothing is told. This run also creates USERS, so the next one
  // needs its "y".
  EXPECT_EQ(Run({"/Rpt=NONE", "--quiet"}, "y\n").err, "");
  std::filesystem::remove(work_ / "SYSMIG.INI");
  const ProcessResult r = Run({"/Rpt=NONE", "--quiet"}, "y\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // The line appears despite --quiet, and the missing file does not change the exit code.
  EXPECT_EQ(r.err, "userxfer: no SYSMIG.INI found; looked for " + (work_ / "SYSMIG.INI") +
                       " (the working folder); INIT names no other folder; every setting takes "
                       "its default\n");
}

TEST_F(UserxferCommandLine, SummaryGivesTheFiguresOfTheRun) {
  ProcessResult r = Run({"/VE=3", "/VF=MM/DD/YY"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err,
            "userxfer: 5 users converted; USERS: 5 records; USERS.INF: 5 records\n"
            "userxfer: report USERXFER.RPT\n"
            "userxfer: 2 warnings: 1 expiration date not a date, written as none; 1 security "
            "level outside 0 to 255\n");
  // Each USERS record takes 400 bytes, so five users give 2000.
  EXPECT_EQ(Out("USERS").size(), 5u * 400);
  EXPECT_NE(Out("USERXFER.RPT").find("255       1\n"), std::string::npos);

  // The same run with --quiet: the same screen, no summary.
  ProcessResult quiet = Run({"/VE=3", "/VF=MM/DD/YY", "--quiet"}, "y\n");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");

  // Users left after an empty alias, no report, the date format not valid.
  vbbsfixture::WriteUserFile(
      vbbs_, {User("Ann", "ann", 10), User("", "", 0), User("Cy", "cy", 20), User("Di", "di", 20)});
  // Ann is converted before the empty alias; Cy and Di come after it. The warning count is of
  // kinds, not users: the format is one and the two users left over are the other. The 9 comes
  // from those users, as the format alone ends with 0.
  r = Run({"/VE=3", "/VF=DD/YY", "/Rpt=NONE"}, "y\n");
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.err,
            "userxfer: 1 user converted; USERS: 1 record; USERS.INF: 1 record\n"
            "userxfer: no report\n"
            "userxfer: 2 warnings: expiration date format not valid, no dates converted; 2 users "
            "after an empty alias not converted\n"
            "userxfer: ended with exit code 9\n");

  // Aborted at the question: nothing written.
  r = Run({}, "n\n");
  // USERS from the earlier runs brings up the question, and "n" ends the run with 6 before any
  // user is converted. The report is named all the same.
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err,
            "userxfer: 0 users converted; USERS and USERS.INF not written\n"
            "userxfer: report USERXFER.RPT\n"
            "userxfer: no warnings\n"
            "userxfer: ended with exit code 6\n");
}

}  // namespace

}  // namespace userxfer
