// Outputs compared with inputs by file identity and by mapped path.
#include "platform/output_guard.h"

#include <sys/stat.h>

#include <map>
#include <unordered_map>
#include <utility>

#include "platform/dos_path.h"

namespace platform {
namespace {

// Returns text with ASCII letters in upper case.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::optional<FileClash> FindOutputClash(const std::vector<RunFile>& outputs,
                                         const std::vector<RunFile>& inputs) {
  std::map<std::pair<dev_t, ino_t>, const RunFile*> byIdentity;
  std::unordered_map<std::string, const RunFile*> byPath;
  for (const RunFile& input : inputs) {
    std::string host;
    struct stat info;
    if (MapDosPath(input.dosPath.c_str(), &host) != 0 || stat(host.c_str(), &info) != 0) continue;
    // emplace keeps the first entry for a key, so when two inputs are the same file the clash
    // reports the one listed earlier. The stored pointers stay valid because inputs outlives both
    // maps.
    byIdentity.emplace(std::make_pair(info.st_dev, info.st_ino), &input);
    byPath.emplace(Upper(host), &input);
  }
  for (const RunFile& output : outputs) {
    std::string host;
    if (MapDosPath(output.dosPath.c_str(), &host) != 0) continue;
    struct stat info;
    if (stat(host.c_str(), &info) == 0) {
      auto same = byIdentity.find(std::make_pair(info.st_dev, info.st_ino));
      if (same != byIdentity.end()) return FileClash{output, *same->second};
      // An existing output is judged by identity alone: on a case-sensitive file system, a path
      // differing only in case can be another file.
      continue;
    }
    // Nothing could be found at this path, so there is no inode to compare: an output /d/USERS.DAT
    // still clashes with an input /d/users.dat.
    auto same = byPath.find(Upper(host));
    if (same != byPath.end()) return FileClash{output, *same->second};
  }
  return std::nullopt;
}

}  // namespace platform
