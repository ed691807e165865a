// DOS path mapping onto host folders.
#include "platform/dos_path.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "platform/console.h"

namespace platform {
namespace {

constexpr int kErrorPathNotFound = 3;
constexpr int kErrorInvalidDrive = 15;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Returns the host folder mapped to drive letter (upper case), or nullptr.
const char* DriveFolder(char letter) {
  char name[] = "SYSMIG_DRIVE_X";
  name[sizeof(name) - 2] = letter;
  const char* value = getenv(name);
  return (value != nullptr && *value != '\0') ? value : nullptr;
}

std::string WorkingDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof(buffer)) == nullptr) return ".";
  return buffer;
}

// Returns path with symbolic links and dots resolved, or path itself.
std::string Resolved(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return path;
  return buffer;
}

// Returns true when folder is dir itself or lies inside it.
bool IsWithin(const std::string& folder, const std::string& dir) {
  if (dir == "/") return true;
  if (folder.compare(0, dir.size(), dir) != 0) return false;
  return folder.size() == dir.size() || folder[dir.size()] == '/';
}

// Returns the upper-cased (ASCII) text of name.
std::string UpperCased(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Returns the modification time of the folder at host in nanoseconds, or -1.
int64_t ModifiedNanoseconds(const std::string& host) {
  struct stat info;
  if (stat(host.c_str(), &info) != 0) return -1;
  return int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

// Reads the folder at host into a table. Returns false when it cannot be read.
bool ReadFolderNames(const std::string& host, FolderNameTables::Folder* folder) {
  folder->modified = ModifiedNanoseconds(host);
  DIR* dir = opendir(host.c_str());
  if (dir == nullptr) return false;
  folder->names.clear();
  while (const dirent* entry = readdir(dir)) {
    // The first name of the folder's order wins, as a search from its start finds.
    folder->names.emplace(UpperCased(entry->d_name), entry->d_name);
  }
  closedir(dir);
  return true;
}

// Returns the host's name in the folder at host of a name that matches
// component without regard to case, or nullptr.
const std::string* FindNameNoCase(const std::string& host, const std::string& component) {
  std::unordered_map<std::string, FolderNameTables::Folder>& folders = FolderNames().folders;
  const std::string key = UpperCased(component);
  auto it = folders.find(host);
  if (it != folders.end()) {
    auto name = it->second.names.find(key);
    if (name != it->second.names.end()) return &name->second;
    if (ModifiedNanoseconds(host) == it->second.modified) return nullptr;
  }
  FolderNameTables::Folder folder;
  if (!ReadFolderNames(host, &folder)) {
    if (it != folders.end()) folders.erase(it);
    return nullptr;
  }
  FolderNameTables::Folder& kept = folders[host] = std::move(folder);
  auto name = kept.names.find(key);
  return name != kept.names.end() ? &name->second : nullptr;
}

// Appends one component to host, taking the host's spelling when only a
// name of other case exists.
void AppendComponent(std::string* host, const std::string& component) {
  const std::string prefix = (*host == "/" ? "" : *host) + "/";
  std::string exact = prefix + component;
  struct stat info;
  if (lstat(exact.c_str(), &info) == 0) {
    *host = exact;
    return;
  }
  if (const std::string* name = FindNameNoCase(host->empty() ? "/" : *host, component)) {
    exact = prefix + *name;
  }
  *host = exact;
}

// Tells the user once per drive and run that a DOS path names a drive
// without a mapping, and which variable to set to which folder.
void ReportUnmappedDrive(char letter, const char* dosPath) {
  static bool reported[26] = {};
  if (reported[letter - 'A']) return;
  reported[letter - 'A'] = true;
  std::string rest = dosPath + 2;
  while (!rest.empty() && IsSeparator(rest.front())) rest.erase(rest.begin());
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  std::string within = rest.empty() ? "" : ", the folder in which " + rest + " is found";
  ErrorLine(
      "%s is on drive %c:, which has no folder: set SYSMIG_DRIVE_%c to the host folder "
      "that stands for %c:\\%s",
      dosPath, letter, letter, letter, within.c_str());
}

}  // namespace

FolderNameTables& FolderNames() {
  static FolderNameTables tables;
  return tables;
}

void ForgetFolderNames(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return;
  FolderNames().folders.erase(slash == 0 ? std::string("/") : hostPath.substr(0, slash));
}

char CurrentDrive() {
  // Resolving folders costs several system calls, and every file call maps a
  // path: the answer is kept while the working directory and the drive
  // mappings stay the same.
  static std::string cachedCwd;
  static std::string cachedFolders[26];
  static char cachedDrive = 0;
  static bool cached = false;

  std::string cwd = WorkingDirectory();
  bool same = cached && cwd == cachedCwd;
  for (char letter = 'A'; same && letter <= 'Z'; ++letter) {
    const char* folder = DriveFolder(letter);
    same = cachedFolders[letter - 'A'] == (folder != nullptr ? folder : "");
  }
  if (same) return cachedDrive;

  std::string resolvedCwd = Resolved(cwd);
  char best = 0;
  std::size_t bestLength = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char* folder = DriveFolder(letter);
    cachedFolders[letter - 'A'] = folder != nullptr ? folder : "";
    if (folder == nullptr) continue;
    std::string root = Resolved(folder);
    if (IsWithin(resolvedCwd, root) && (best == 0 || root.size() > bestLength)) {
      best = letter;
      bestLength = root.size();
    }
  }
  cachedCwd = cwd;
  cachedDrive = best;
  cached = true;
  return best;
}

int MapDosPath(const char* dosPath, std::string* hostPath) {
  if (dosPath == nullptr || *dosPath == '\0') return kErrorPathNotFound;
  const char* rest = dosPath;
  std::string base;
  char current = CurrentDrive();
  if (std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    const char* folder = DriveFolder(letter);
    if (folder == nullptr) {
      ReportUnmappedDrive(letter, dosPath);
      return kErrorInvalidDrive;
    }
    rest += 2;
    if (IsSeparator(*rest) || letter != current) {
      base = folder;  // a drive other than the current one starts at its root
    } else {
      base = WorkingDirectory();
    }
  } else if (IsSeparator(*rest)) {
    const char* folder = current != 0 ? DriveFolder(current) : nullptr;
    base = folder != nullptr ? folder : "/";
  } else {
    base = WorkingDirectory();
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::size_t rootLength = base.size();

  std::string host = base;
  while (*rest != '\0') {
    while (IsSeparator(*rest)) ++rest;
    const char* end = rest;
    while (*end != '\0' && !IsSeparator(*end)) ++end;
    std::string component(rest, end);
    rest = end;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      std::size_t slash = host.rfind('/');
      if (host.size() > rootLength && slash != std::string::npos) {
        host.resize(slash == 0 ? 1 : slash);
      }
      continue;
    }
    AppendComponent(&host, component);
  }
  *hostPath = host;
  return 0;
}

}  // namespace platform
