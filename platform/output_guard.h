// Outputs never name an input: before a run writes anything, every file it
// is to write is compared with every file it reads, so that a mistyped path
// cannot make it overwrite its own input.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// A file of a run: what it is (for messages) and its DOS path.
struct RunFile {
  std::string what;     // e.g. "the report", "the VBBS user file"
  std::string dosPath;  // as the run names it
};

// An output that names an input.
struct FileClash {
  RunFile output;
  RunFile input;
};

// Returns the first output that is one of the inputs: the same file (device
// and inode) when the output exists, else the same mapped host path without
// regard to case. Paths that cannot be mapped, and inputs that do not exist,
// clash with nothing. Returns nothing when no output names an input.
std::optional<FileClash> FindOutputClash(const std::vector<RunFile>& outputs,
                                         const std::vector<RunFile>& inputs);

}  // namespace platform
