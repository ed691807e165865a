// Early ends of a USERXFER run: Ctrl-C typed on a real pseudo-terminal,
// SIGTERM and SIGHUP, at the overwrite question and in the middle of the
// user loop, and the VBBS library's fatal read error. Every end leaves USERS
// and USERS.INF holding whole records of the users converted so far, and
// the report their lines and what ended the run.
//
// A signal is made to arrive in the middle of the loop without depending on
// timing: the test stops reading the terminal once user 5 is shown (so the
// program cannot get far: the terminal's buffer fills), stops the program,
// makes the signal pending, waits until the kernel shows it pending, and
// lets the program go on.
#include <gtest/gtest.h>

// Records are built from designated initialisers that name only what matters.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace userxfer {

namespace {

using platform::testing::HostPathExists;
using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;

using Clock = std::chrono::steady_clock;

const char kAborted[] = "\nConversion Aborted by User\n";
constexpr std::size_t kUsersRecord = 400;
constexpr std::size_t kInfRecord = 253;
constexpr int kUsers = 5000;  // far more screen output than a terminal buffers

std::string RealName(int n) { return "MEMBER " + std::to_string(n); }

// userxfer running in a pseudo-terminal of its own.
class TerminalRun {
 public:
  TerminalRun(const std::vector<std::string>& args, const std::string& workingDirectory,
              const std::vector<std::string>& env) {
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LANG=C",
                                            "SYSMIG_TEST_CLOCK=simulated"};
    environment.insert(environment.end(), env.begin(), env.end());
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(workingDirectory.c_str()) != 0) _exit(126);
      std::vector<char*> argv = {const_cast<char*>(vbbsfixture::kUserxfer.c_str())};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (const std::string& item : environment) envp.push_back(const_cast<char*>(item.c_str()));
      envp.push_back(nullptr);
      execve(vbbsfixture::kUserxfer.c_str(), argv.data(), envp.data());
      _exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads the terminal until its output holds text. Returns false at the
  // end of the output or after a minute.
  bool ReadUntil(const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (out_.find(text) == std::string::npos) {
      if (Clock::now() > deadline || !ReadSome()) return false;
    }
    return true;
  }

  // Reads the output to its end and waits for the program; returns its
  // exit status (128 + the signal when a signal ended it).
  int Finish() {
    while (ReadSome()) {
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  // Stops the program, runs make (which makes a signal pending), waits until
  // signalNumber is pending for the program, and lets it go on.
  void WithProgramStopped(int signalNumber, const std::function<void()>& make) {
    kill(pid_, SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, WUNTRACED), pid_);
    ASSERT_TRUE(WIFSTOPPED(status));
    make();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!SignalPending(signalNumber)) {
      ASSERT_LT(Clock::now(), deadline) << "the signal never arrived";
      sched_yield();
    }
    kill(pid_, SIGCONT);
  }

  // Types bytes on the terminal's keyboard.
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  pid_t pid() const { return pid_; }
  const std::string& out() const { return out_; }

 private:
  bool ReadSome() {
    struct pollfd poller = {master_, POLLIN, 0};
    if (poll(&poller, 1, 1000) == 0) return true;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the program has closed the terminal
    out_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  // Returns true when the program has signalNumber pending (/proc status).
  bool SignalPending(int signalNumber) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    const unsigned long long bit = 1ull << (signalNumber - 1);
    while (std::getline(status, line)) {
      if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
        if (std::stoull(line.substr(7), nullptr, 16) & bit) return true;
      }
    }
    return false;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = -1;
  std::string out_;
};

class UserxferInterrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    std::vector<VBBSUserRecord> users;
    for (int n = 1; n <= kUsers; ++n) {
      users.push_back(vbbsfixture::MakeUser(
          {.alias = "U" + std::to_string(n), .realName = RealName(n), .securityLevel = 10}));
    }
    vbbsfixture::WriteUserFile(vbbs_, users);
    // A settings file with nothing set, so that the error output holds only
    // what the run says of its end.
    WriteHostFile(work_ / "SYSMIG.INI", "[USERXFER]\r\n");
  }

  std::vector<std::string> Args() const { return {"/VM=" + vbbs_.mainDir}; }
  std::vector<std::string> Env() const { return {vbbsfixture::DriveEnv(vbbs_)}; }
  std::string Out(const std::string& name) const { return ReadHostFile(work_ / name); }

  // Checks that USERS, USERS.INF and the report hold users 1 to k, each
  // whole and in its place, and nothing more; returns k.
  int ConvertedUsers() {
    const std::string users = Out("USERS");
    EXPECT_EQ(users.size() % kUsersRecord, 0u) << "a torn USERS record";
    const int k = static_cast<int>(users.size() / kUsersRecord);
    for (int n = 1; n <= k; ++n) {
      const std::string name = users.substr((n - 1) * kUsersRecord, RealName(n).size() + 1);
      if (name != RealName(n) + " ") {
        ADD_FAILURE() << "record " << n << " holds " << name;
        break;
      }
    }
    EXPECT_EQ(Out("USERS.INF").size(), 118 + k * kInfRecord);
    const std::string report = Out("USERXFER.RPT");
    const std::string last = std::to_string(k) + std::string(5 - std::to_string(k).size(), ' ') +
                             " " + std::string(25 - RealName(k).size(), ' ') + RealName(k) + " ";
    EXPECT_NE(report.find("\n" + last), std::string::npos) << "line of user " << k;
    const std::string next =
        std::to_string(k + 1) + std::string(5 - std::to_string(k + 1).size(), ' ');
    EXPECT_EQ(report.find("\n" + next + " "), std::string::npos) << "line of user " << k + 1;
    EXPECT_EQ(report.find("SEC   No. of Users"), std::string::npos);
    return k;
  }

  vbbsfixture::VBBSInstall vbbs_;
  platform::testing::TempDir work_;
};

TEST_F(UserxferInterrupts, CtrlCInTheLoopAbortsWithSixAfterClosingTheOutputsWhole) {
  TerminalRun run(Args(), work_.path(), Env());
  ASSERT_TRUE(run.ReadUntil(" " + RealName(5) + " ")) << run.out();
  run.WithProgramStopped(SIGINT, [&] { run.Type("\x03"); });
  EXPECT_EQ(run.Finish(), 6) << run.out().substr(run.out().size() > 500 ? run.out().size() - 500
                                                                        : 0);
  EXPECT_NE(run.out().find("\r\nConversion Aborted by User\r\n"), std::string::npos);
  const int k = ConvertedUsers();
  EXPECT_GE(k, 5);
  EXPECT_LT(k, kUsers);
  const std::string report = Out("USERXFER.RPT");
  EXPECT_EQ(report.substr(report.size() - std::string(kAborted).size()), kAborted);
}

TEST_F(UserxferInterrupts, TermAndHangupInTheLoopEndWithTheSignalsCode) {
  struct Case {
    int signalNumber;
    const char* name;
  };
  for (const Case& c : {Case{SIGTERM, "SIGTERM"}, Case{SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(c.name);
    std::remove((work_ / "USERS").c_str());
    TerminalRun run(Args(), work_.path(), Env());
    ASSERT_TRUE(run.ReadUntil(" " + RealName(5) + " ")) << run.out();
    run.WithProgramStopped(c.signalNumber, [&] { kill(run.pid(), c.signalNumber); });
    EXPECT_EQ(run.Finish(), 128 + c.signalNumber);
    const int k = ConvertedUsers();
    EXPECT_GE(k, 5);
    EXPECT_LT(k, kUsers);
    const std::string message = "\n *** Conversion stopped by " + std::string(c.name) + " after " +
                                std::to_string(k) + " users *** \n";
    const std::string report = Out("USERXFER.RPT");
    EXPECT_EQ(report.substr(report.size() - message.size()), message);
  }
}

// Every other signal whose default ends a program ends the run as SIGTERM
// does, named in the report's last line.
TEST_F(UserxferInterrupts, EveryOtherEndingSignalInTheLoopEndsAsTermDoes) {
  struct Case {
    int signalNumber;
    const char* name;
  } const cases[] = {{SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},     {SIGALRM, "SIGALRM"},
                     {SIGPROF, "SIGPROF"}, {SIGVTALRM, "SIGVTALRM"}, {SIGXCPU, "SIGXCPU"},
                     {SIGXFSZ, "SIGXFSZ"}, {SIGPIPE, "SIGPIPE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((work_ / "USERS").c_str());
    TerminalRun run(Args(), work_.path(), Env());
    ASSERT_TRUE(run.ReadUntil(" " + RealName(5) + " ")) << run.out();
    run.WithProgramStopped(c.signalNumber, [&] { kill(run.pid(), c.signalNumber); });
    EXPECT_EQ(run.Finish(), 128 + c.signalNumber);
    const int k = ConvertedUsers();
    EXPECT_GE(k, 5);
    const std::string message = "\n *** Conversion stopped by " + std::string(c.name) + " after " +
                                std::to_string(k) + " users *** \n";
    const std::string report = Out("USERXFER.RPT");
    EXPECT_EQ(report.substr(report.size() - message.size()), message);
  }
}

// `printf 'Y\r\n' | userxfer | head -c 2000`: the reader of the screen text
// goes away in the middle of the loop. USERS, USERS.INF and the report keep
// every user converted, whole, and the run ends with 141.
TEST_F(UserxferInterrupts, AClosedStandardOutputEndsTheLoopWholeWith141) {
  WriteHostFile(work_ / "USERS", "old users");
  platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
  options.input = "Y\r\n";
  const platform::testing::ProcessResult result = platform::testing::RunIntoPipeClosedOnCue(
      vbbsfixture::kUserxfer, Args(), options, " " + RealName(5) + " ");
  EXPECT_EQ(result.status, 141) << result.err;
  const int k = ConvertedUsers();
  EXPECT_GE(k, 5);
  EXPECT_LT(k, kUsers);
  const std::string message =
      "\n *** Conversion stopped by SIGPIPE after " + std::to_string(k) + " users *** \n";
  const std::string report = Out("USERXFER.RPT");
  EXPECT_EQ(report.substr(report.size() - message.size()), message);
}

TEST_F(UserxferInterrupts, CtrlCAtTheQuestionIsTheAnswerNo) {
  struct Case {
    const char* what;
    int signalNumber;
    int status;
  };
  const Case cases[] = {{"Ctrl-C", SIGINT, 6}, {"SIGTERM", SIGTERM, 128 + SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(work_ / "USERS", "old users");
    WriteHostFile(work_ / "USERS.INF", "old info");
    TerminalRun run(Args(), work_.path(), Env());
    ASSERT_TRUE(run.ReadUntil("? (Y or N) :")) << run.out();
    // The program waits for the answer: the signal finds it there.
    if (c.signalNumber == SIGINT) {
      run.Type("\x03");
    } else {
      kill(run.pid(), c.signalNumber);
    }
    EXPECT_EQ(run.Finish(), c.status) << run.out();
    EXPECT_EQ(Out("USERS"), "old users");
    EXPECT_EQ(Out("USERS.INF"), "old info");
    const std::string report = Out("USERXFER.RPT");
    if (c.signalNumber == SIGINT) {
      EXPECT_NE(run.out().find("\r\nConversion Aborted by User\r\n"), std::string::npos)
          << run.out();
      EXPECT_EQ(report.substr(report.size() - std::string(kAborted).size()), kAborted);
    } else {
      EXPECT_NE(report.find("Conversion stopped by SIGTERM after 0 users"), std::string::npos);
    }
  }
}

TEST_F(UserxferInterrupts, FatalReadErrorKeepsWhatWasConverted) {
  // A record still being written at the end of the user file: the VBBS
  // library ends the program with its read error there.
  std::string file = ReadHostFile(vbbs_.DataFile("USERFILE.DAT"));
  ASSERT_EQ(file.size(), kUsers * sizeof(VBBSUserRecord));
  file.resize(300 * sizeof(VBBSUserRecord) + 500);
  WriteHostFile(vbbs_.DataFile("USERFILE.DAT"), file);
  platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
  platform::testing::ProcessResult r =
      platform::testing::RunProcess(vbbsfixture::kUserxfer, Args(), options);
  EXPECT_EQ(r.status, 157);
  EXPECT_NE(r.out.find("*** Error -99, Reading from: V:\\VBBS\\DATA\\USERFILE.DAT"),
            std::string::npos);
  EXPECT_EQ(ConvertedUsers(), 300);
  const std::string report = Out("USERXFER.RPT");
  const std::string message =
      "\n *** Conversion stopped after 300 users: the VBBS user file could not be read *** \n";
  EXPECT_EQ(report.substr(report.size() - message.size()), message);
  EXPECT_EQ(r.err,
            "userxfer: 300 users converted; USERS: 300 records; USERS.INF: 300 records\n"
            "userxfer: report USERXFER.RPT\n"
            "userxfer: no warnings\n"
            "userxfer: stopped by the error above: the VBBS user file could not be read\n");
}

}  // namespace

}  // namespace userxfer
