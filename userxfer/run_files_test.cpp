// The files of a userxfer run, as a hostile upload or an unlucky sysop may
// leave them: an output that names an input, a FIFO in place of an input or
// an output, a hard link or a folder in an output's place, and a second run
// at the same time. Each ends with nothing of the VBBS installation and no
// other file changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace userxfer {

namespace {

using platform::testing::HostPathExists;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

constexpr std::size_t kUsersRecord = 400;

// A VBBS installation on V: with three users, and a work folder with a
// settings file that sets nothing; the outputs are USERS, USERS.INF and
// USERXFER.RPT in the work folder.
class RunFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    std::vector<VBBSUserRecord> users;
    for (const char* alias : {"ONE", "TWO", "THREE"}) {
      users.push_back(vbbsfixture::MakeUser({.alias = alias, .realName = alias}));
    }
    vbbsfixture::WriteUserFile(vbbs_, users);
    userFile_ = ReadHostFile(vbbs_.DataFile("USERFILE.DAT"));
    WriteHostFile(work_ / "SYSMIG.INI", "[USERXFER]\r\n");
  }

  ProcessResult Run(const std::vector<std::string>& extra = {}, const std::string& input = "") {
    std::vector<std::string> args = {"/VM=" + vbbs_.mainDir};
    args.insert(args.end(), extra.begin(), extra.end());
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    options.input = input;
    options.timeoutSeconds = 10;
    return RunProcess(vbbsfixture::kUserxfer, args, options);
  }

  std::string Out(const std::string& name) const { return ReadHostFile(work_ / name); }

  // The VBBS installation as the run found it.
  void ExpectVbbsUntouched() const {
    EXPECT_EQ(ReadHostFile(vbbs_.DataFile("USERFILE.DAT")), userFile_);
  }

  vbbsfixture::VBBSInstall vbbs_;
  TempDir work_;
  std::string userFile_;
};

// ---- Outputs never name an input ------------------------------------------

class OutputNamesInput : public RunFiles {};

TEST_F(OutputNamesInput, EitherSwitchNamingAnInputStopsTheRunBeforeItWrites) {
  ASSERT_EQ(link(vbbs_.DataFile("USERFILE.DAT").c_str(), (work_ / "OTHER.DAT").c_str()), 0);
  struct Case {
    std::string option;
    std::string message;
  } const cases[] = {
      {"/Rpt=V:\\VBBS\\DATA\\USERFILE.DAT",
       "the report V:\\VBBS\\DATA\\USERFILE.DAT is the VBBS file V:\\VBBS\\DATA\\USERFILE.DAT"},
      {"/PU=v:\\vbbs\\data\\userfile.dat",
       "USERS v:\\vbbs\\data\\userfile.dat is the VBBS file V:\\VBBS\\DATA\\USERFILE.DAT"},
      {"/Rpt=OTHER.DAT", "the report OTHER.DAT is the VBBS file V:\\VBBS\\DATA\\USERFILE.DAT"},
      {"/Rpt=V:\\VBBS\\SYSPATHS.CFG", "the report V:\\VBBS\\SYSPATHS.CFG is the VBBS file"},
      {"/Rpt=sysmig.ini", "the report sysmig.ini is the settings file SYSMIG.INI"},
  };
  const std::string syspaths = ReadHostFile(vbbs_.MainFile("SYSPATHS.CFG"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const ProcessResult result = Run({c.option});
    EXPECT_EQ(result.status, 9) << result.out;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("which this run reads: nothing was written"), std::string::npos);
    ExpectVbbsUntouched();
    EXPECT_EQ(ReadHostFile(vbbs_.MainFile("SYSPATHS.CFG")), syspaths);
    EXPECT_EQ(Out("SYSMIG.INI"), "[USERXFER]\r\n");
    EXPECT_FALSE(HostPathExists(work_ / "USERS"));
    EXPECT_FALSE(HostPathExists(work_ / "USERXFER.RPT"));
  }
}

// ---- No input can hang a run ------------------------------------------------

class FifoInput : public RunFiles {};

TEST_F(FifoInput, EachInputAsAFifoEndsTheRunAtOnce) {
  struct Case {
    std::string file;
    int status;
    const char* message;
  } const cases[] = {
      {vbbs_.DataFile("USERFILE.DAT"), 157, "Opening File:  V:\\VBBS\\DATA\\USERFILE.DAT"},
      {vbbs_.MainFile("SYSPATHS.CFG"), 157, "Opening File:  V:\\VBBS\\SYSPATHS.CFG"},
      {work_ / "SYSMIG.INI", 0, "no SYSMIG.INI found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadHostFile(c.file);
    std::remove(c.file.c_str());
    ASSERT_EQ(mkfifo(c.file.c_str(), 0600), 0);
    const ProcessResult result = Run({}, "Y\r\n");
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_NE((result.out + result.err).find(c.message), std::string::npos)
        << result.out << result.err;
    std::remove(c.file.c_str());
    WriteHostFile(c.file, bytes);
  }
}

// ---- Outputs are regular files made by this run -----------------------------

class OutputKinds : public RunFiles {};

// A FIFO, a device or a folder in an output's place is never written: USERS
// is then not creatable (9), USERS.INF and the report are reported and the
// run goes on without them.
TEST_F(OutputKinds, WhatIsNotARegularFileIsNotCreatable) {
  struct Kind {
    const char* what;
    bool (*make)(const std::string& path);
  } const kinds[] = {
      {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
      {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }},
      {"device",
       [](const std::string& p) {
         return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;  // /dev/null's numbers
       }},
  };
  struct Output {
    const char* name;
    int status;
    const char* message;
  } const outputs[] = {
      {"USERS", 9, "***  ERROR opening USERS ***"},
      {"USERS.INF", 0, "***  ERROR opening USERS.INF ***"},
      {"USERXFER.RPT", 0, "***  ERROR opening USERXFER.RPT ***"},
  };
  for (const Kind& kind : kinds) {
    for (const Output& output : outputs) {
      SCOPED_TRACE(std::string(kind.what) + " at " + output.name);
      const std::string path = work_ / output.name;
      if (!kind.make(path)) {
        ASSERT_EQ(std::string(kind.what), "device") << "cannot make " << path;
        continue;  // making a device takes privileges this run has not
      }
      const ProcessResult result = Run({}, "Y\r\n");
      EXPECT_EQ(result.status, output.status) << result.out;
      EXPECT_NE(result.out.find(output.message), std::string::npos) << result.out;
      struct stat info;
      ASSERT_EQ(lstat(path.c_str(), &info), 0);
      EXPECT_FALSE(S_ISREG(info.st_mode)) << "replaced";
      if (S_ISDIR(info.st_mode)) {
        rmdir(path.c_str());
      } else {
        std::remove(path.c_str());
      }
      for (const char* name : {"USERS", "USERS.INF", "USERXFER.RPT"}) {
        std::remove((work_ / name).c_str());
      }
    }
  }
}

// A hard link in an output's place: the run makes a new file, and the
// link's other name keeps its bytes.
TEST_F(OutputKinds, AHardLinksOtherNameKeepsItsBytes) {
  for (const char* name : {"USERS", "USERS.INF", "USERXFER.RPT"}) {
    SCOPED_TRACE(name);
    for (const char* output : {"USERS", "USERS.INF", "USERXFER.RPT"}) {
      std::remove((work_ / output).c_str());
    }
    const std::string elsewhere = work_ / (std::string(name) + ".ELSEWHERE");
    WriteHostFile(elsewhere, "precious");
    ASSERT_EQ(link(elsewhere.c_str(), (work_ / name).c_str()), 0);
    const ProcessResult result = Run({}, "Y\r\n");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(ReadHostFile(elsewhere), "precious");
    EXPECT_NE(Out(name), "precious");
    EXPECT_EQ(Out("USERS").size(), 3 * kUsersRecord);
  }
}

// ---- Two runs never mix -------------------------------------------------------

class TwoRuns : public RunFiles {};

// The first run waits at the overwrite question, holding USERS; a second
// run at that moment says which file and which process holds it and ends
// with 9 before it writes anything (no report either); the first then goes
// on and writes USERS whole.
TEST_F(TwoRuns, ASecondRunStopsAtTheHeldUsersAndNamesTheHolder) {
  WriteHostFile(work_ / "USERS", "old users");
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const std::vector<std::string> env = {vbbsfixture::DriveEnv(vbbs_), "SYSMIG_TEST_CLOCK=simulated",
                                        "PATH=/usr/bin:/bin"};
  const pid_t first = fork();
  if (first == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    if (chdir(work_.path().c_str()) != 0) _exit(126);
    const std::string vm = "/VM=" + vbbs_.mainDir;
    std::vector<char*> envp;
    for (const std::string& item : env) envp.push_back(const_cast<char*>(item.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(vbbsfixture::kUserxfer.c_str()),
                    const_cast<char*>(vm.c_str()), nullptr};
    execve(vbbsfixture::kUserxfer.c_str(), argv, envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // The question is the cue: the first run holds USERS from before it.
  std::string screen;
  while (screen.find("(Y or N) :") == std::string::npos) {
    struct pollfd ready = {out[0], POLLIN, 0};
    ASSERT_GT(poll(&ready, 1, 10000), 0) << "no question:\n" << screen;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0) << screen;
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  struct stat report;
  ASSERT_EQ(stat((work_ / "USERXFER.RPT").c_str(), &report), 0);  // the first run's
  const ProcessResult second = Run({}, "Y\r\n");
  EXPECT_EQ(second.status, 9) << second.out;
  EXPECT_NE(second.out.find("***  ERROR opening USERS: in use by process " + std::to_string(first) +
                            " ***"),
            std::string::npos)
      << second.out;
  EXPECT_EQ(Out("USERS"), "old users");
  struct stat after;
  ASSERT_EQ(stat((work_ / "USERXFER.RPT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, report.st_ino) << "the second run made its report";

  ASSERT_EQ(write(in[1], "Y\r\n", 3), 3);
  close(in[1]);
  char buffer[4096];
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Out("USERS").size(), 3 * kUsersRecord);
}

}  // namespace

}  // namespace userxfer
