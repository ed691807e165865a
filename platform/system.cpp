// Environment, clock, signals, program end and outside programs over POSIX.
#include "platform/system.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform {
namespace {

constexpr int kMaxHooks = 16;
void (*hooks[kMaxHooks])();
int hookCount = 0;
bool hooksRun = false;

struct sigaction savedInt, savedQuit;
bool breakSignalsIgnored = false;

// The signals that end a run: each becomes a request the run answers at
// its next step.
constexpr int kInterruptSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGPIPE, SIGUSR1, SIGUSR2,
                                     SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// The first interrupt signal caught; written only by the handler.
volatile sig_atomic_t pendingInterrupt = 0;

// The process group of the outside program being waited for, or 0; ended by
// a fatal signal and at program end so that it never runs on as an orphan.
volatile sig_atomic_t runningGroup = 0;

// The console's share, as SetConsoleSeam gave it.
ConsoleSeam console = {};

// Writes pending console output.
void FlushConsole() {
  if (console.flush != nullptr) console.flush();
}

// Ends the running outside program's group (async-signal-safe).
void EndRunningGroup() {
  const pid_t group = static_cast<pid_t>(runningGroup);
  if (group > 0) kill(-group, SIGKILL);
}

// Records an interrupt request; nothing else is safe in a signal handler.
void OnInterruptSignal(int signalNumber) {
  if (pendingInterrupt == 0) pendingInterrupt = signalNumber;
}

// Runs the exit hooks once, newest first, then puts the terminal back.
void RunExitHooks() {
  if (hooksRun) return;
  hooksRun = true;
  EndRunningGroup();
  for (int i = hookCount - 1; i >= 0; --i) hooks[i]();
  FlushConsole();
  if (console.restore != nullptr) console.restore();
}

// A terminating signal: put the terminal back (async-signal-safe), then die
// of the signal.
void OnFatalSignal(int signalNumber) {
  EndRunningGroup();
  if (console.restoreFromSignal != nullptr) console.restoreFromSignal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Makes sure terminating signals restore the terminal before the end.
void InstallSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  atexit(RunExitHooks);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    struct sigaction current;
    sigaction(signalNumber, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // keep what the caller chose
    if (current.sa_handler == OnInterruptSignal) continue;
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

const char* GetEnv(const char* name) { return getenv(name); }

int SetEnv(const char* name, const char* value) { return setenv(name, value, 1) == 0 ? 0 : -1; }

void IgnoreBreakSignals() {
  InstallSignalHandlers();
  if (breakSignalsIgnored) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &savedInt);
  sigaction(SIGQUIT, &ignore, &savedQuit);
  breakSignalsIgnored = true;
}

void RestoreBreakSignals() {
  if (!breakSignalsIgnored) return;
  sigaction(SIGINT, &savedInt, nullptr);
  sigaction(SIGQUIT, &savedQuit, nullptr);
  breakSignalsIgnored = false;
}

void CatchInterruptSignals() {
  InstallSignalHandlers();
  for (int signalNumber : kInterruptSignals) {
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: blocking reads and waits return EINTR
    struct sigaction previous;
    sigaction(signalNumber, nullptr, &previous);
    // A file-size signal the caller ignores stays ignored: a write past the
    // bound then fails short, as on a full disk.
    if (signalNumber == SIGXFSZ && previous.sa_handler == SIG_IGN) continue;
    sigaction(signalNumber, &action, &previous);
    if (signalNumber == SIGINT && breakSignalsIgnored) savedInt = previous;
  }
}

const char* SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGPIPE: return "SIGPIPE";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    case SIGALRM: return "SIGALRM";
    case SIGVTALRM: return "SIGVTALRM";
    case SIGPROF: return "SIGPROF";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
    default: return "a signal";
  }
}

int PendingInterrupt() { return static_cast<int>(pendingInterrupt); }

void ClearInterruptForTesting() { pendingInterrupt = 0; }

void AddExitHook(void (*hook)()) {
  InstallSignalHandlers();
  for (int i = 0; i < hookCount; ++i) {
    if (hooks[i] == hook) return;
  }
  if (hookCount < kMaxHooks) hooks[hookCount++] = hook;
}

namespace {
void (*exitInterceptor)(int) = nullptr;
}  // namespace

void SetExitInterceptorForTesting(void (*handler)(int status)) { exitInterceptor = handler; }

void SetConsoleSeam(const ConsoleSeam& seam) { console = seam; }

void ExitProgram(int status) {
  if (exitInterceptor != nullptr) {
    FlushConsole();
    exitInterceptor(status);
  }
  RunExitHooks();
  exit(status & 0xFF);
}

std::string ExecutableDirectory() {
  char buffer[PATH_MAX];
#if defined(__APPLE__)
  uint32_t size = sizeof(buffer);
  if (_NSGetExecutablePath(buffer, &size) != 0) return "";
  char resolved[PATH_MAX];
  if (realpath(buffer, resolved) == nullptr) return "";
  std::string path = resolved;
#else
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return "";
  std::string path(buffer, static_cast<std::size_t>(length));
#endif
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

std::string FindProgram(const char* name, const std::vector<std::string>& extraDirs) {
  std::vector<std::string> dirs;
  if (const char* path = getenv("PATH")) {
    std::string list = path;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      dirs.push_back(end > start ? list.substr(start, end - start) : ".");
      start = end + 1;
    }
  }
  dirs.insert(dirs.end(), extraDirs.begin(), extraDirs.end());
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    std::string full = dir + "/" + name;
    if (IsExecutableFile(full)) return full;
  }
  return "";
}

namespace {

// Opens the standard output file of a child: O_TRUNC as a shell's ">" does,
// or, for a bounded program, made anew without following a link.
int OpenChildOutput(const std::string& hostPath, bool bounded) {
  if (!bounded) return open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  unlink(hostPath.c_str());
  return open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Returns environ with the entries of overrides ("NAME=value") put in place
// of the ones of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& override : overrides) {
      if (override.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    }
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

// Returns pointers to the texts followed by a null pointer, for execve; valid
// while texts lives.
std::vector<char*> NullTerminated(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Closes every descriptor from first on, but keep.
void CloseDescriptorsFrom(int first, int keep) {
#if defined(SYS_close_range)
  if (keep > first) syscall(SYS_close_range, first, keep - 1, 0);
  if (syscall(SYS_close_range, keep + 1, ~0U, 0) == 0) return;
#endif
  const long limit = sysconf(_SC_OPEN_MAX);
  for (int fd = first; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd) {
    if (fd != keep) close(fd);
  }
}

// The child's side between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartChild(const char* program, char* const* argv, char* const* envp, int input,
                             int output, int errorPipe, const ProgramBounds* bounds, pid_t parent) {
  setpgid(0, 0);
#if defined(__linux__)
  // Ends with this process whatever ends it, SIGKILL too; a parent gone
  // before this line leaves the child to the reaper, which it then sees.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
#else
  (void)parent;
#endif
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    sigaction(signalNumber, &defaults, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (bounds != nullptr) {
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (bounds->maxFileBytes > 0) {
      const rlim_t bytes = static_cast<rlim_t>(bounds->maxFileBytes);
      struct rlimit fileSize = {bytes, bytes};
      setrlimit(RLIMIT_FSIZE, &fileSize);
    }
  }
  if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) _exit(127);
  CloseDescriptorsFrom(3, errorPipe);
  execve(program, argv, envp);
  int error = errno;
  ssize_t ignored = write(errorPipe, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Ends the child's whole process group and reaps the child.
int EndChildGroup(pid_t child) {
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  runningGroup = 0;
  return status;
}

// Milliseconds of the host's monotonic clock: an outside program's run is
// bounded in real time, whatever clock the program's own pauses use.
int64_t MonotonicMilliseconds() { return HostClock().monotonicMicroseconds() / 1000; }

// Waits until the child has ended (not reaped yet), the time is up or an
// interrupt is pending. Returns 0, kProgramTimedOut or -1.
int AwaitChild(pid_t child, int timeoutMilliseconds) {
  const int64_t deadline = MonotonicMilliseconds() + timeoutMilliseconds;
  int pidfd = -1;
#if defined(SYS_pidfd_open)
  pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#endif
  // The interrupt signals stay blocked but while the wait itself, so one that
  // comes between the look at pendingInterrupt and the wait ends the wait.
  sigset_t interrupts;
  sigset_t unblocked;
  sigemptyset(&interrupts);
  for (int signalNumber : kInterruptSignals) sigaddset(&interrupts, signalNumber);
  pthread_sigmask(SIG_BLOCK, &interrupts, &unblocked);
  int result = 0;
  for (;;) {
    if (pendingInterrupt != 0) {
      result = -1;
      break;
    }
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == child) {
      break;
    }
    const int64_t left = deadline - MonotonicMilliseconds();
    if (timeoutMilliseconds > 0 && left <= 0) {
      result = kProgramTimedOut;
      break;
    }
    const int wait = timeoutMilliseconds > 0 ? static_cast<int>(left < 1000 ? left : 1000) : 1000;
    if (pidfd >= 0) {
      struct pollfd ready = {pidfd, POLLIN, 0};
      const struct timespec span = {wait / 1000, (wait % 1000) * 1000000L};
      ppoll(&ready, 1, &span, &unblocked);
    } else {
      pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
      SleepMilliseconds(wait < 5 ? wait : 5);
      pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    }
  }
  pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
  if (pidfd >= 0) close(pidfd);
  return result;
}

// Moves a descriptor to 3 or above (when this process runs with a standard
// one closed), so that the child's dup2 onto 0-2 cannot overwrite it.
int AboveStandard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

// Runs the program (bounds null: as RunProgram).
int RunChild(const std::string& program, const std::vector<std::string>& args,
             const std::string& stdoutHostPath, const ProgramBounds* bounds) {
  FlushConsole();
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  const std::vector<char*> argv = NullTerminated(words);
  const std::vector<std::string> environment =
      ChildEnvironment(bounds != nullptr ? bounds->environment : std::vector<std::string>());
  const std::vector<char*> envp = NullTerminated(environment);

  const int input = AboveStandard(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int output = AboveStandard(OpenChildOutput(stdoutHostPath, bounds != nullptr));
  int errorPipe[2] = {-1, -1};
  if (pipe2(errorPipe, O_CLOEXEC) == 0) {
    errorPipe[0] = AboveStandard(errorPipe[0]);
    errorPipe[1] = AboveStandard(errorPipe[1]);
  }
  if (input < 0 || output < 0 || errorPipe[0] < 0 || errorPipe[1] < 0) {
    for (int fd : {input, output, errorPipe[0], errorPipe[1]}) {
      if (fd >= 0) close(fd);
    }
    return -1;
  }
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    StartChild(program.c_str(), argv.data(), envp.data(), input, output, errorPipe[1], bounds,
               parent);
  }
  close(input);
  close(output);
  close(errorPipe[1]);
  if (child < 0) {
    close(errorPipe[0]);
    return -1;
  }
  setpgid(child, child);
  runningGroup = child;
  // The pipe closes at exec; an errno arrives when exec failed.
  int execError = 0;
  ssize_t got;
  while ((got = read(errorPipe[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  close(errorPipe[0]);
  if (got == static_cast<ssize_t>(sizeof execError)) {
    EndChildGroup(child);
    return -1;
  }

  const int waited = AwaitChild(child, bounds != nullptr ? bounds->timeoutMilliseconds : 0);
  // Whatever the child left running in its group ends with it.
  const int status = EndChildGroup(child);
  if (waited != 0) return waited;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& stdoutHostPath) {
  return RunChild(program, args, stdoutHostPath, nullptr);
}

int RunBoundedProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& stdoutHostPath, const ProgramBounds& bounds) {
  return RunChild(program, args, stdoutHostPath, &bounds);
}

}  // namespace platform
