// Environment, clock, signals, program end and outside programs over POSIX.
#include "platform/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"

extern char** environ;

namespace platform {
namespace {

constexpr int kMaxHooks = 16;
void (*hooks[kMaxHooks])();
int hookCount = 0;
bool hooksRun = false;

struct sigaction savedInt, savedQuit;
bool breakSignalsIgnored = false;

// The first interrupt signal caught; written only by the handler.
volatile sig_atomic_t pendingInterrupt = 0;
bool interruptsCaught = false;

// Records an interrupt request; nothing else is safe in a signal handler.
void OnInterruptSignal(int signalNumber) {
  if (pendingInterrupt == 0) pendingInterrupt = signalNumber;
}

// Runs the exit hooks once, newest first, then puts the terminal back.
void RunExitHooks() {
  if (hooksRun) return;
  hooksRun = true;
  for (int i = hookCount - 1; i >= 0; --i) hooks[i]();
  ConsoleFlush();
  RestoreTerminal();
}

// A terminating signal: put the terminal back (async-signal-safe), then die
// of the signal.
void OnFatalSignal(int signalNumber) {
  RestoreTerminalFromSignal();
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

struct timespec ProgramStart() {
  static struct timespec start = [] {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
  }();
  return start;
}

// Runs at load time so BiosTicks counts from program start.
const struct timespec startAtLoad = ProgramStart();

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

const char* GetEnv(const char* name) { return getenv(name); }

int SetEnv(const char* name, const char* value) { return setenv(name, value, 1) == 0 ? 0 : -1; }

LocalDateTime LocalNow() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         local.tm_sec,     local.tm_wday};
}

int64_t NowSeconds() { return static_cast<int64_t>(time(nullptr)); }

uint32_t BiosTicks() {
  (void)startAtLoad;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  struct timespec start = ProgramStart();
  double seconds = static_cast<double>(now.tv_sec - start.tv_sec) +
                   static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
  return static_cast<uint32_t>(seconds * 18.2065);
}

void ReleaseTimeSlice() { SleepMilliseconds(1); }

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec delay = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0) {
  }
}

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
  interruptsCaught = true;
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: blocking reads and waits return EINTR
    struct sigaction previous;
    sigaction(signalNumber, &action, &previous);
    if (signalNumber == SIGINT && breakSignalsIgnored) savedInt = previous;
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

void ExitProgram(int status) {
  if (exitInterceptor != nullptr) {
    ConsoleFlush();
    exitInterceptor(status);
  }
  RunExitHooks();
  exit(status & 0xFF);
}

std::string MakePrivateFolder() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/sysmig-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return "";
  return buffer.data();
}

void RemovePrivateFolder(const std::string& hostPath) {
  if (hostPath.empty()) return;
  if (DIR* dir = opendir(hostPath.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = hostPath + "/" + name;
      if (unlink(path.c_str()) != 0) rmdir(path.c_str());
    }
    closedir(dir);
  }
  rmdir(hostPath.c_str());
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

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& stdoutHostPath) {
  ConsoleFlush();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutHostPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // The child gets the default dispositions back, whatever this program ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t child;
  int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
    if (pendingInterrupt != 0) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace platform
