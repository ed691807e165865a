// Test helpers of the fault sweeps: runs of a program in which the Nth file
// call of a kind fails, for every N, and runs on a disk that fills up.
//
// RunWithDiskSize: the child gets a file size limit (RLIMIT_FSIZE) with SIGXFSZ ignored, so
// a write that would make any file longer than the limit writes what fits
// and then fails with EFBIG: the program sees a short write, as on a full
// disk. The limit is set in this process only around the start of the child
// (which inherits it) and put back at once.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace faultsweep {

// Runs program like platform::testing::RunProcess with every file it writes
// limited to limitBytes bytes (no limit when limitBytes is negative).
inline platform::testing::ProcessResult RunWithDiskSize(
    long limitBytes, const std::string& program, const std::vector<std::string>& args,
    const platform::testing::ProcessOptions& options) {
  if (limitBytes < 0) return platform::testing::RunProcess(program, args, options);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limited = saved;
  limited.rlim_cur = static_cast<rlim_t>(limitBytes);
  void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limited);
  platform::testing::ProcessResult result = platform::testing::RunProcess(program, args, options);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);
  return result;
}

// What a sweep did.
struct Sweep {
  int disturbed = 0;      // runs that did not end as the undisturbed run
  bool finished = false;  // the sweep got past the calls of a run
};

// Calls run with the fault "kind:N:dosError[:sticky]" for N = first, first
// + 1, ... until, after a disturbed run, streak runs in a row were
// undisturbed (run returned true): then N lies beyond the calls a run makes.
// The calls before the first disturbed run (a settings file looked for in
// vain, say) do not count. Gives up after most runs.
inline Sweep SweepCalls(const std::string& kind, int dosError, bool sticky, int first,
                        const std::function<bool(const std::string& fault)>& run, int streak = 10,
                        int most = 300) {
  Sweep sweep;
  int undisturbed = 0;
  for (int n = first; n < first + most; ++n) {
    const std::string fault =
        kind + ":" + std::to_string(n) + ":" + std::to_string(dosError) + (sticky ? ":sticky" : "");
    if (run(fault)) {
      if (sweep.disturbed > 0 && ++undisturbed == streak) {
        sweep.finished = true;
        break;
      }
    } else {
      undisturbed = 0;
      ++sweep.disturbed;
    }
  }
  return sweep;
}

// Returns the limits worth trying for outputs up to largest bytes: every
// size from 0 in steps of step, and each given boundary, one byte below and
// one above it.
inline std::vector<long> LimitsUpTo(long largest, long step, const std::vector<long>& boundaries) {
  std::vector<long> limits;
  for (long limit = 0; limit <= largest; limit += step) limits.push_back(limit);
  for (long boundary : boundaries) {
    for (long limit : {boundary - 1, boundary, boundary + 1}) {
      if (limit >= 0) limits.push_back(limit);
    }
  }
  return limits;
}

// The files a run writes, by their host path below its folder.
using Files = std::map<std::string, std::string>;

// Stands for an output that does not exist, to keep it apart from an empty one.
inline constexpr char kMissing[] = "<missing>";

// Returns the outputs (paths below folder) as they are now, kMissing for
// each one that does not exist.
inline Files ReadOutputs(const std::string& folder, const std::vector<std::string>& outputs) {
  Files files;
  for (const std::string& output : outputs) {
    const std::string path = folder + "/" + output;
    files[output] = platform::testing::HostPathExists(path) ? platform::testing::ReadHostFile(path)
                                                            : std::string(kMissing);
  }
  return files;
}

// Returns LimitsUpTo for the files of an undisturbed run: up to the largest
// of them, with each file's size and then each of more as boundaries.
inline std::vector<long> LimitsFor(const Files& clean, long step,
                                   const std::vector<long>& more = {}) {
  std::vector<long> boundaries;
  long largest = 0;
  for (const auto& [name, bytes] : clean) {
    boundaries.push_back(static_cast<long>(bytes.size()));
    largest = std::max(largest, static_cast<long>(bytes.size()));
  }
  boundaries.insert(boundaries.end(), more.begin(), more.end());
  return LimitsUpTo(largest, step, boundaries);
}

// A documented end of a run: its exit status and message.
struct Ending {
  int status;
  const char* text;  // on the standard output
  const char* err;   // the error output's heading before the system's reason, if any
};

// Expects result to end as one of endings: its status, with the message on
// the standard output (and the heading on the error output, if any).
inline void ExpectOneOf(const platform::testing::ProcessResult& result,
                        const std::vector<Ending>& endings) {
  for (const Ending& ending : endings) {
    if (result.status != ending.status || result.out.find(ending.text) == std::string::npos) {
      continue;
    }
    if (ending.err != nullptr) {
      EXPECT_NE(result.err.find(ending.err), std::string::npos) << result.err;
    }
    return;
  }
  ADD_FAILURE() << "exit code " << result.status << " without its message:\n"
                << result.out << "\nerror output:\n"
                << result.err;
}

}  // namespace faultsweep
