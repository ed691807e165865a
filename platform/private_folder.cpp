// Private folders over the *at() calls of POSIX: every name is looked up
// relative to a descriptor and with O_NOFOLLOW.
#include "platform/private_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/dos_path.h"

namespace platform {
namespace {

constexpr int kNameTries = 64;
constexpr int kMaxDepth = 32;

// Returns a name no one can guess: "sysmig-" and 12 random letters and digits.
std::string RandomName() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[12];
  std::size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = getrandom(random + got, sizeof random - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // Without the random source the name is only unusual; mkdir still
  // refuses any name that exists.
  static uint64_t counter = 0;
  uint64_t fallback = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull + ++counter;
  std::string name = "sysmig-";
  for (std::size_t i = 0; i < sizeof random; ++i) {
    const unsigned value =
        i < got ? random[i] : static_cast<unsigned>((fallback >> (i * 5)) & 0xFF);
    name += kLetters[value % (sizeof kLetters - 1)];
  }
  return name;
}

// Deletes everything inside the folder open at handle.
void EmptyFolder(int handle, int depth) {
  for (const std::string& name : FolderEntryNames(handle)) {
    if (unlinkat(handle, name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) continue;
    if (depth < kMaxDepth) {
      const int below =
          openat(handle, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (below >= 0) {
        // A folder made without search permission (mode 0) is opened anyway.
        fchmod(below, 0700);
        EmptyFolder(below, depth + 1);
        close(below);
      }
    }
    unlinkat(handle, name.c_str(), AT_REMOVEDIR);
  }
}

// Reads up to size bytes of the regular file name inside the folder.
long ReadRegular(int handle, const char* name, void* buffer, std::size_t size) {
  const int fd = openat(handle, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  std::size_t total = 0;
  while (total < size) {
    const ssize_t n = read(fd, static_cast<char*>(buffer) + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  close(fd);
  return static_cast<long>(total);
}

}  // namespace

std::vector<std::string> FolderEntryNames(int handle) {
  std::vector<std::string> names;
  const int copy = openat(handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return names;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

int MakePrivateFolder(const char* dosParent, PrivateFolder* folder) {
  *folder = PrivateFolder();
  std::string parentHost;
  if (MapDosPath(dosParent, &parentHost) != 0) return -1;
  return MakeHostPrivateFolder(parentHost, folder);
}

int MakeHostPrivateFolder(const std::string& parentHost, PrivateFolder* folder) {
  *folder = PrivateFolder();
  const int parent = open(parentHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return -1;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::string name = RandomName();
    // mkdir never follows a link: an entry of that name makes it fail.
    if (mkdirat(parent, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    const int handle =
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (handle < 0 || fstat(handle, &info) != 0 || info.st_uid != geteuid()) {
      if (handle >= 0) close(handle);
      break;
    }
    fchmod(handle, 0700);  // whatever the umask left
    folder->parentHandle = parent;
    folder->handle = handle;
    folder->name = name;
    const bool slash = !parentHost.empty() && parentHost.back() == '/';
    folder->hostPath = parentHost + (slash ? "" : "/") + name;
    return 0;
  }
  close(parent);
  return -1;
}

long ReadPrivateFile(const PrivateFolder& folder, const char* name, void* buffer,
                     std::size_t size) {
  if (folder.handle < 0) return -1;
  const long got = ReadRegular(folder.handle, name, buffer, size);
  if (got >= 0) return got;
  // An archiver may have left the member in another case.
  for (const std::string& entry : FolderEntryNames(folder.handle)) {
    if (strcasecmp(entry.c_str(), name) == 0) {
      const long found = ReadRegular(folder.handle, entry.c_str(), buffer, size);
      if (found >= 0) return found;
    }
  }
  return -1;
}

void EmptyPrivateFolder(const PrivateFolder& folder) {
  if (folder.handle >= 0) EmptyFolder(folder.handle, 0);
}

void RemovePrivateFolder(PrivateFolder* folder) {
  if (folder->handle < 0) return;
  EmptyFolder(folder->handle, 0);
  close(folder->handle);
  unlinkat(folder->parentHandle, folder->name.c_str(), AT_REMOVEDIR);
  close(folder->parentHandle);
  *folder = PrivateFolder();
}

}  // namespace platform
