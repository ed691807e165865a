// Shared pieces of the fuzz targets: program ends turned into exceptions,
// inputs cut into several files, a scratch drive, and the handles an input
// left open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "platform/system.h"
#include "platform/test_support.h"

namespace fuzzsupport {

// Thrown in place of the end of the program.
struct ProgramEnded {
  int status;
};

[[noreturn]] inline void ThrowProgramEnded(int status) { throw ProgramEnded{status}; }

// Makes every program end throw ProgramEnded; the error pauses run on the
// simulated clock and take no time.
inline void InterceptProgramEnd() {
  platform::UseSimulatedClock(platform::NowSeconds());
  platform::SetExitInterceptorForTesting(ThrowProgramEnded);
}

// Runs body; returns -1 when it returned, else the exit status it ended with.
inline int RunToEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnded& ended) {
    return ended.status & 0xFF;
  }
  return -1;
}

// Stops the run with a message: an invariant of the code under test broke.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "\n*** fuzz invariant broken: %s\n", what);
  std::abort();
}

inline void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

// Separates the files packed into one input (seeds put it between files).
inline constexpr std::string_view kSeparator = "=#SYSMIG#=";

// Cuts the input at each separator into at most maxParts pieces; the last
// piece keeps any further separators. Missing pieces come back empty.
inline std::vector<std::string> SplitInput(const uint8_t* data, std::size_t size,
                                           std::size_t maxParts) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  while (parts.size() + 1 < maxParts) {
    const std::size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
  parts.emplace_back(rest);
  parts.resize(maxParts);
  return parts;
}

// A scratch folder mapped to a DOS drive for the whole run.
class ScratchDrive {
 public:
  explicit ScratchDrive(char letter) : letter_(letter) {
    const std::string name = std::string("SYSMIG_DRIVE_") + letter;
    platform::SetEnv(name.c_str(), dir_.path().c_str());
  }
  // Returns the host path of the folder.
  const std::string& host() const { return dir_.path(); }
  // Returns the host path of a file below the folder ("A/B.DAT").
  std::string Host(const std::string& relative) const { return dir_ / relative; }
  // Returns the DOS path of a file below the folder ("A\B.DAT" -> "X:\A\B.DAT").
  std::string Dos(const std::string& relative) const {
    std::string path = std::string(1, letter_) + ":\\" + relative;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }
  // Removes everything below relative and makes it again, empty.
  void Empty(const std::string& relative) const {
    std::error_code ignored;
    std::filesystem::remove_all(Host(relative), ignored);
    std::filesystem::create_directories(Host(relative), ignored);
  }

 private:
  char letter_;
  platform::testing::TempDir dir_;
};

// The descriptors open in this process.
inline std::set<int> OpenDescriptors() {
  std::set<int> fds;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    fds.insert(std::atoi(entry.path().filename().c_str()));
  }
  return fds;
}

// Closes every descriptor opened since before was taken (what a program end
// would have closed). Returns how many there were.
inline int CloseOpenedSince(const std::set<int>& before) {
  int closed = 0;
  for (int fd : OpenDescriptors()) {
    if (before.count(fd) == 0) {
      platform::FileClose(fd);
      ++closed;
    }
  }
  return closed;
}

}  // namespace fuzzsupport
