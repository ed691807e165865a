// Test helpers: temporary folders and child processes (plain or in a pty).
#include "platform/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

// Starts real programs as child processes, feeds them input and collects their output and exit
// status, and gives tests throwaway folders and host file access to check the results. Each runner
// builds the environment with ChildEnvironment before it forks, lets the child go into ExecChild,
// polls the descriptors until the output ends or the deadline passes, and reaps the child through
// WaitStatus. The terminal runners hand RunTerminalSession a test that says when to send the keys;
// it plays the output on a TerminalScreen, which supplies the answers to position queries. The
// pipe runners leave SIGPIPE ignored in the whole test process.
extern char** environ;

namespace platform::testing {
namespace {

// Bytes of standard input written before the child starts (well within the
// 64 KiB a pipe holds).
constexpr std::size_t kPrefilledInput = 16384;

namespace fs = std::filesystem;

// Returns the environment for a child: the test's own, cleaned and amended.
std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
  // The order matters: inherited entries are filtered, then the test clock is added, and the
  // caller's changes come last, so options.env can replace or remove even the clock entry.
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string item = *entry;
    std::string name = item.substr(0, item.find('='));
    // SYSMIG_ and PCB match as prefixes, INIT and COMSPEC only as whole names: PCBDIR is dropped,
    // INITRD stays.
    if (options.cleanEnvironment && (name.rfind("SYSMIG_", 0) == 0 || name == "INIT" ||
                                     name.rfind("PCB", 0) == 0 || name == "COMSPEC")) {
      continue;
    }
    env.push_back(item);
  }
  env.push_back("SYSMIG_TEST_CLOCK=simulated");
  for (const std::string& change : options.env) {
    std::string name = change.substr(0, change.find('='));
    // Old entries of the name go first, so the child gets one value for it. "A=1" takes out "A=0"
    // and is added below; a bare "A" has no '=' and only takes the old entry out.
    for (auto it = env.begin(); it != env.end();) {
      if (it->substr(0, it->find('=')) == name) {
        it = env.erase(it);
      } else {
        ++it;
      }
    }
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// In the child: switch folder and replace the process image; never returns.
[[noreturn]] void ExecChild(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options, const std::vector<std::string>& env) {
  // The folder is switched before execve, so a relative program path is resolved from
  // workingDirectory. _exit skips the exit handlers and unwritten stdio buffers copied from the
  // test process, which would otherwise run or be written twice.
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
  // The arrays hold bare pointers into the strings, which must stay unchanged until execve; a null
  // pointer ends each array.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& item : env) envp.push_back(const_cast<char*>(item.c_str()));
  envp.push_back(nullptr);
  // Comes back only on failure. There is no PATH search, so program must be a path; the test then
  // sees exit status 127, or 126 when the folder could not be entered.
  execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

int WaitStatus(pid_t child) {
  int status = 0;
  // A signal handled by the test process may interrupt the wait; only that case is tried again.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed at its deadline by SIGKILL (9) gives 137, as a shell would report it.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

using Clock = std::chrono::steady_clock;

}  // namespace

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/sysmig-XXXXXX";
  // mkdtemp writes the final name over the six X characters, so it needs a writable copy that ends
  // in a null byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of the destructor. Links
  // inside the folder are removed, not followed.
  fs::remove_all(path_, ignored);
}

std::string TempDir::operator/(const std::string& relative) const { return path_ + "/" + relative; }

void WriteHostFile(const std::string& hostPath, const std::string& bytes) {
  fs::path path(hostPath);
  // A bare file name has no parent, and create_directories is not asked for an empty path.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ProcessEnded(long pid) {
  const std::string statPath = "/proc/" + std::to_string(pid) + "/stat";
  constexpr int kLooks = 5000;
  for (int look = 0; look < kLooks; ++look) {
    const std::string state = ReadHostFile(statPath);
    // An empty read means that the /proc entry is gone, since ReadHostFile gives "" for a missing
    // file. In the stat line the state letter follows the program name in parentheses, as in "12
    // (prog) Z", so Z there marks a zombie.
    if (state.empty() || state.find(") Z") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool HostPathExists(const std::string& hostPath) {
  std::error_code ignored;
  // Follows links, so a dangling link counts as not there; IsHostLink looks at the link itself.
  return fs::exists(hostPath, ignored);
}

bool IsHostLink(const std::string& hostPath) {
  std::error_code ignored;
  return fs::is_symlink(hostPath, ignored);
}

std::map<std::string, std::string> FolderTree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    // The link test must come first: is_directory follows links and would report a link to a
    // folder as a folder. The iterator does not descend into linked folders.
    if (entry.is_symlink()) {
      tree[relative] = "link";
    } else if (entry.is_directory()) {
      tree[relative] = "folder";
    } else {
      tree[relative] = "file:" + ReadHostFile(entry.path().string());
    }
  }
  return tree;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  std::vector<std::string> env = ChildEnvironment(options);
  int in[2], out[2], err[2];
  // A result with status -1 and no output tells the caller that the run could not be set up.
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  // Input that fits into the pipe is there before the program starts, so a
  // program that polls for keys sees them at its first look.
  std::size_t inputDone = 0;
  if (options.input.size() <= kPrefilledInput) {
    while (inputDone < options.input.size()) {
      ssize_t n = write(in[1], options.input.data() + inputDone, options.input.size() - inputDone);
      if (n <= 0) break;
      inputDone += static_cast<std::size_t>(n);
    }
  }
  pid_t child = fork();
  if (child == 0) {
    // The child's ends become descriptors 0, 1 and 2, then all six originals are closed. If the
    // child kept in[1], it would hold its own input open and never read an end of input.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    ExecChild(program, args, options, env);
  }
  // The parent must drop the child's ends: while it held out[1] or err[1] itself, the reads below
  // would never reach the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A program may end without reading all its input. The write then fails with EPIPE, which the
  // loop handles, instead of killing the test process.
  signal(SIGPIPE, SIG_IGN);

  ProcessResult result;
  int inputFd = in[1];
  // Input written in full is closed at once, which gives the program its end of input; empty input
  // takes this path too. Longer input keeps inputFd open for the loop.
  if (inputDone == options.input.size()) {
    close(inputFd);
    inputFd = -1;
  }
  auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool outOpen = true, errOpen = true;
  // Each output ends when every process holding its write end has closed it, so a grandchild that
  // inherited it keeps the loop going until the deadline.
  while (outOpen || errOpen) {
    struct pollfd fds[3];
    int count = 0;
    if (outOpen) fds[count++] = {out[0], POLLIN, 0};
    if (errOpen) fds[count++] = {err[0], POLLIN, 0};
    if (inputFd >= 0) fds[count++] = {inputFd, POLLOUT, 0};
    // The wait is at most 100 milliseconds, so the deadline is looked at regularly even when the
    // program is silent.
    int ready = poll(fds, count, 100);
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      break;
    }
    if (ready <= 0) continue;
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inputFd) {
        ssize_t n =
            write(inputFd, options.input.data() + inputDone, options.input.size() - inputDone);
        if (n > 0) inputDone += static_cast<std::size_t>(n);
        // A failed write, such as to a program that closed its input, gives up the rest of the
        // input but goes on collecting output.
        if (n < 0 || inputDone == options.input.size()) {
          close(inputFd);
          inputFd = -1;
        }
        continue;
      }
      char buffer[4096];
      // A hang-up without data also sets revents; read then returns 0, which marks this output as
      // finished.
      ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      std::string& target = fds[i].fd == out[0] ? result.out : result.err;
      if (n > 0) {
        target.append(buffer, static_cast<std::size_t>(n));
      } else {
        (fds[i].fd == out[0] ? outOpen : errOpen) = false;
      }
    }
  }
  // Still open when the outputs ended or time ran out before all the input was taken.
  if (inputFd >= 0) close(inputFd);
  close(out[0]);
  close(err[0]);
  result.status = WaitStatus(child);
  return result;
}

ProcessResult RunIntoPipeClosedOnCue(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const ProcessOptions& options, const std::string& cue) {
  std::vector<std::string> env = ChildEnvironment(options);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  // Set before the fork on purpose to note for callers: an ignored signal stays ignored across
  // execve, so unless the program changes that, its write to the closed pipe fails with EPIPE
  // instead of killing it.
  signal(SIGPIPE, SIG_IGN);
  bool outOpen = true;
  // Without a cue the reader is gone before the fork, so even the program's first write finds
  // none.
  if (cue.empty()) {
    close(out[0]);
    outOpen = false;
  }
  // The input, at most what a pipe holds, is there before the program starts.
  int in[2];
  if (pipe(in) != 0) return {};
  const std::string input = options.input.substr(0, kPrefilledInput);
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {};
  // Closed before the fork, so the child inherits no write end and meets the end of input right
  // after the prefilled bytes.
  close(in[1]);
  pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], out[1], err[0], err[1]}) close(fd);
    // With an empty cue this descriptor is closed already and its number may have been given to
    // another one.
    if (outOpen) close(out[0]);
    ExecChild(program, args, options, env);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  ProcessResult result;
  auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool errOpen = true;
  // The end of the error output ends the loop, since standard output may be closed halfway while
  // the program runs on.
  while (errOpen) {
    struct pollfd fds[2];
    int count = 0;
    fds[count++] = {err[0], POLLIN, 0};
    if (outOpen) fds[count++] = {out[0], POLLIN, 0};
    const int ready = poll(fds, count, 100);
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      break;
    }
    if (ready <= 0) continue;
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (fds[i].fd == err[0]) {
        if (n > 0) result.err.append(buffer, static_cast<std::size_t>(n));
        if (n <= 0) errOpen = false;
        continue;
      }
      if (n > 0) result.out.append(buffer, static_cast<std::size_t>(n));
      // The search covers all output so far, so a cue split over two reads is found. Bytes that
      // came after the cue in the same read stay in out.
      if (n <= 0 || result.out.find(cue) != std::string::npos) {
        close(out[0]);
        outOpen = false;
      }
    }
  }
  if (outOpen) close(out[0]);
  close(err[0]);
  result.status = WaitStatus(child);
  return result;
}

// A cell is a string, not a char, because one UTF-8 character may take up to four bytes. Both
// sizes must be at least 1.
TerminalScreen::TerminalScreen(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows), std::vector<std::string>(columns, " ")) {}

// Moves down without touching the column. On the bottom row the top row is dropped and a blank one
// added, so the cursor stays and the number of rows is kept.
void TerminalScreen::LineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<std::size_t>(columns_), " ");
}

void TerminalScreen::Put(const std::string& cell) {
  // After a character in the last of 80 columns column_ is 80, one past the edge. A CR now returns
  // to the same row; only another character wraps.
  if (column_ >= columns_) {  // the wrap waits for the next character
    column_ = 0;
    LineFeed();
  }
  cells_[row_][column_++] = cell;
}

std::string TerminalScreen::Play(const std::string& bytes) {
  std::string answers;
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // sequence_ outlives the call, so a sequence cut by the end of one read goes on with the next.
    if (!sequence_.empty() && sequence_[0] == '\x1b') {
      sequence_.push_back(ch);
      if (sequence_.size() == 2 && ch != '[') {
        sequence_.clear();
      } else if (sequence_.size() > 2 && c >= 0x40 && c <= 0x7E) {
        // Drops ESC, '[' and the final byte: ESC [ 5 ; 10 H leaves "5;10", which sets row_ 4 and
        // column_ 9. An empty body keeps the defaults and goes to the top left corner.
        const std::string body = sequence_.substr(2, sequence_.size() - 3);
        if (ch == 'H') {
          int r = 1, col = 1;
          std::sscanf(body.c_str(), "%d;%d", &r, &col);
          row_ = std::min(std::max(r, 1), rows_) - 1;
          column_ = std::min(std::max(col, 1), columns_) - 1;
        } else if (ch == 'J' && body == "2") {
          // The rows are kept before they are blanked, for RowsBeforeLastClear. The cursor does
          // not move.
          beforeClear_ = Rows();
          for (auto& row : cells_) row.assign(static_cast<std::size_t>(columns_), " ");
        } else if (ch == 'n' && body == "6") {
          // Positions count from 1. With a wrap pending, column_ 80 of 80 is reported as 80, not
          // 81.
          answers += "\x1b[" + std::to_string(row_ + 1) + ";" +
                     std::to_string(std::min(column_, columns_ - 1) + 1) + "R";
        }
        sequence_.clear();
      }
      continue;
    }
    if (!sequence_.empty()) {  // a UTF-8 character in progress
      if ((c & 0xC0) == 0x80) {
        sequence_.push_back(ch);
        const unsigned char lead = static_cast<unsigned char>(sequence_[0]);
        // The lead byte gives the length: 0xE2 starts a character of three bytes, which is put as
        // one cell once the third arrives.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (sequence_.size() == length) {
          Put(sequence_);
          sequence_.clear();
        }
        continue;
      }
      Put(sequence_.substr(0, 1));  // no UTF-8: a byte of its own
      sequence_.clear();
    }
    // The byte that broke off a UTF-8 character also comes here and is handled as a fresh one.
    if (c == 0x1b || c >= 0xC0) {
      sequence_.push_back(ch);
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      LineFeed();
    } else if (c == '\b') {
      if (column_ > 0) --column_;
    } else if (c >= 0x20) {
      Put(std::string(1, ch));
    }
  }
  return answers;
}

// row must lie between 0 and rows() - 1; it is used as an index unchecked.
std::string TerminalScreen::Row(int row) const {
  std::string text;
  for (const std::string& cell : cells_[row]) text += cell;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> TerminalScreen::Rows() const {
  std::vector<std::string> rows;
  for (int r = 0; r < rows_; ++r) rows.push_back(Row(r));
  return rows;
}

namespace {

// Runs program inside a pseudo-terminal of the given size and collects its
// output, played on a screen that answers position queries when asked to;
// once ready(output so far, time since start) says so, writes keys to the
// terminal and then sends signalNumber (when not 0) to the program.
ProcessResult RunTerminalSession(
    const std::string& program, const std::vector<std::string>& args, const ProcessOptions& options,
    const TerminalOptions& terminal,
    const std::function<bool(const std::string&, Clock::duration)>& ready, const std::string& keys,
    int signalNumber, TerminalScreen* screen) {
  std::vector<std::string> env = ChildEnvironment(options);
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(terminal.rows);
  size.ws_col = static_cast<unsigned short>(terminal.columns);
  TerminalScreen played(terminal.rows, terminal.columns);
  int master = -1;
  // The child gets the terminal as its input, output and error output, so everything it writes
  // arrives in result.out and result.err stays empty.
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return {};
  if (child == 0) ExecChild(program, args, options, env);

  ProcessResult result;
  auto start = Clock::now();
  auto deadline = start + std::chrono::seconds(options.timeoutSeconds);
  // With no keys and no signal there is nothing to wait for, and ready is never asked.
  bool sent = keys.empty() && signalNumber == 0;
  for (;;) {
    if (!sent && ready(result.out, Clock::now() - start)) {
      ssize_t ignored = write(master, keys.data(), keys.size());
      (void)ignored;
      if (signalNumber != 0) kill(child, signalNumber);
      sent = true;
    }
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      break;
    }
    struct pollfd poller = {master, POLLIN, 0};
    // The short wait lets ready be asked again about every 20 milliseconds while the program is
    // silent, which a delay by time depends on.
    if (poll(&poller, 1, 20) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof(buffer));
    if (n <= 0) break;  // EIO once the child has closed the terminal
    result.out.append(buffer, static_cast<std::size_t>(n));
    // Played even when answers are switched off, since the caller may want the final screen.
    const std::string answers = played.Play(std::string(buffer, static_cast<std::size_t>(n)));
    if (terminal.answersPosition && !answers.empty()) {
      ssize_t ignored = write(master, answers.data(), answers.size());
      (void)ignored;
    }
  }
  // Closed before the wait: this hangs up the terminal, so a program still reading from it gets no
  // more input to wait for.
  close(master);
  result.status = WaitStatus(child);
  if (screen != nullptr) *screen = played;
  return result;
}

}  // namespace

ProcessResult RunInTerminal(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options, const std::string& keys,
                            int delayMilliseconds) {
  return RunInTerminal(program, args, options, TerminalOptions{}, keys, nullptr, delayMilliseconds);
}

ProcessResult RunInTerminal(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options, const TerminalOptions& terminal,
                            const std::string& keys, TerminalScreen* screen,
                            int delayMilliseconds) {
  return RunTerminalSession(
      program, args, options, terminal,
      [&](const std::string&, Clock::duration elapsed) {
        // Only the time counts here; the output is not looked at.
        return elapsed >= std::chrono::milliseconds(delayMilliseconds);
      },
      keys, 0, screen);
}

ProcessResult RunInTerminalOnCue(const std::string& program, const std::vector<std::string>& args,
                                 const ProcessOptions& options, const std::string& cue,
                                 const std::string& keys, int signalNumber) {
  return RunTerminalSession(
      program, args, options, TerminalOptions{},
      [&](const std::string& out, Clock::duration) { return out.find(cue) != std::string::npos; },
      keys, signalNumber, nullptr);
}

}  // namespace platform::testing
