// Test helper: runs a program as if its disk filled up after a given size.
//
// The child gets a file size limit (RLIMIT_FSIZE) with SIGXFSZ ignored, so
// a write that would make any file longer than the limit writes what fits
// and then fails with EFBIG: the program sees a short write, as on a full
// disk. The limit is set in this process only around the start of the child
// (which inherits it) and put back at once.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "platform/test_support.h"

namespace diskfull {

// Runs program like platform::testing::RunProcess with every file it writes
// limited to limitBytes bytes.
inline platform::testing::ProcessResult RunWithDiskSize(
    long limitBytes, const std::string& program, const std::vector<std::string>& args,
    const platform::testing::ProcessOptions& options) {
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

}  // namespace diskfull
