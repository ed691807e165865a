// Test helpers: the built converter programs and the options of a run of
// one over a VBBS installation. Header only: the program paths come from
// SYSMIG_BINARY_DIR, which tests and benchmarks are compiled with.
#pragma once

#include <string>

#include "platform/test_support.h"
#include "testing/vbbs_fixture.h"

namespace vbbsfixture {

// The host paths of the built programs.
inline const std::string kAreaxfer = SYSMIG_BINARY_DIR "/areaxfer/areaxfer";
inline const std::string kUserxfer = SYSMIG_BINARY_DIR "/userxfer/userxfer";

// Returns the options of a child run in workingDirectory that sees the
// installation's drive; callers add input and further environment entries.
inline platform::testing::ProcessOptions ProgramOptions(const VBBSInstall& vbbs,
                                                        const std::string& workingDirectory) {
  platform::testing::ProcessOptions options;
  options.workingDirectory = workingDirectory;
  options.env = {DriveEnv(vbbs)};
  return options;
}

}  // namespace vbbsfixture
