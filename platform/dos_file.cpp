// DOS file services over POSIX file descriptors.
#include "platform/dos_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/fault.h"

namespace platform {
namespace {

DosError lastError;
char lastText[128] = "";

// Returns the full extended error of a DOS error code.
DosError ErrorFromCode(int code) {
  switch (code) {
    case 2:
    case 3:
    case 15: return {code, kDosClassNotFound, kDosActionAskUser, kDosLocusBlockDevice};
    case 4: return {code, kDosClassOutOfResource, kDosActionAbort, kDosLocusUnknown};
    case 5: return {code, kDosClassAuthorization, kDosActionAskUser, kDosLocusUnknown};
    case 6: return {code, kDosClassAppError, kDosActionAbort, kDosLocusUnknown};
    case 19: return {code, kDosClassMedia, kDosActionAskUser, kDosLocusBlockDevice};
    case 32:
    case 33: return {code, kDosClassLocked, kDosActionRetryAfterDelay, kDosLocusBlockDevice};
    case 80: return {code, 12, kDosActionAskUser, kDosLocusBlockDevice};
    default: return {code, kDosClassUnknown, kDosActionAbort, kDosLocusUnknown};
  }
}

// Returns the DOS error code of an errno value.
int CodeFromErrno(int error, bool parentMissing) {
  switch (error) {
    case ENOENT: return parentMissing ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY: return 5;
    case EBADF: return 6;
    case EROFS: return 19;
    case EWOULDBLOCK: return 32;
    case EEXIST: return 80;
    default: return 31;
  }
}

void SetError(int code, const char* text) {
  lastError = ErrorFromCode(code);
  snprintf(lastText, sizeof(lastText), "%s", text);
}

// Records the failure in errno; returns -1.
int FailErrno(const std::string& hostPath = std::string()) {
  int error = errno;
  bool parentMissing = false;
  if (error == ENOENT && !hostPath.empty()) {
    std::string parent = hostPath.substr(0, hostPath.rfind('/'));
    struct stat info;
    parentMissing = !parent.empty() && stat(parent.c_str(), &info) != 0;
  }
  SetError(CodeFromErrno(error, parentMissing), strerror(error));
  return -1;
}

// Fails with an injected DOS error code; returns -1.
int FailInjected(int code) {
  SetError(code, "injected fault");
  return -1;
}

// Maps a DOS path, recording a mapping failure. Returns false on failure.
bool Map(const char* dosPath, std::string* host) {
  int code = MapDosPath(dosPath, host);
  if (code != 0) {
    SetError(code, code == 15 ? "invalid drive" : "path not found");
    return false;
  }
  return true;
}

// Takes the lock of a sharing mode; on a conflict closes fd and fails.
int Lock(int fd, int sharing) {
  int operation = (sharing == kShareDenyNone || sharing == kShareCompat) ? LOCK_SH : LOCK_EX;
  if (flock(fd, operation | LOCK_NB) != 0) {
    FailErrno();
    close(fd);
    return -1;
  }
  return fd;
}

// Keeps handle 0 free for "no handle".
int AwayFromZero(int fd) {
  if (fd != 0) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
  close(fd);
  return moved;
}

// Returns true when hostPath itself is a symbolic link.
bool IsLink(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Opens hostPath; refuses directories like DOS does, and with O_NOFOLLOW a
// link in its place with DOS error 5.
int OpenHost(const std::string& host, int flags) {
  int fd = open(host.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0 && (flags & O_NOFOLLOW) != 0 && errno == ELOOP && IsLink(host)) {
    SetError(5, "a symbolic link stands in the file's place");
    return -1;
  }
  if (fd < 0) return FailErrno(host);
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    SetError(5, "is a directory");
    return -1;
  }
  return AwayFromZero(fd);
}

}  // namespace

const DosError& LastDosError() { return lastError; }

const char* LastSystemErrorText() { return lastText; }

int FileOpen(const char* dosPath, int mode) {
  if (int code = TakeFault(FaultKind::kOpen)) return FailInjected(code);
  std::string host;
  if (!Map(dosPath, &host)) return -1;
  int access = mode & 0x03;
  int flags = access == kAccessWrite ? O_WRONLY : access == kAccessReadWrite ? O_RDWR : O_RDONLY;
  int fd = OpenHost(host, flags);
  if (fd < 0) return -1;
  return Lock(fd, mode & 0x70);
}

int FileOpenRegular(const char* dosPath) {
  std::string host;
  return FileOpenRegular(dosPath, &host);
}

int FileOpenRegular(const char* dosPath, std::string* hostPath) {
  if (int code = TakeFault(FaultKind::kOpen)) return FailInjected(code);
  std::string& host = *hostPath;
  if (!Map(dosPath, &host)) return -1;
  // O_NONBLOCK: opening a FIFO does not wait for a writer; it is then refused.
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FailErrno(host);
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    SetError(5, "not a regular file");
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd = AwayFromZero(fd);
  if (fd < 0) return -1;
  return Lock(fd, kShareDenyNone);
}

namespace {

// Creates or truncates the file, following a link in its place only when
// throughLink is set.
int Create(const char* dosPath, int sharing, bool throughLink) {
  if (int code = TakeFault(FaultKind::kCreate)) return FailInjected(code);
  std::string host;
  if (!Map(dosPath, &host)) return -1;
  // Truncate only once the lock is held, so a file in use is not clobbered.
  int fd = OpenHost(host, O_RDWR | O_CREAT | (throughLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  if (Lock(fd, sharing & 0x70) < 0) return -1;
  // A file that is empty (one just made among them) is not truncated: on
  // ext4 a truncation to zero makes the file system write the new bytes back
  // at close, which a new file need not wait for.
  struct stat info;
  if (fstat(fd, &info) != 0 || (info.st_size != 0 && ftruncate(fd, 0) != 0)) {
    FailErrno();
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int FileCreate(const char* dosPath, int sharing) { return Create(dosPath, sharing, false); }

int FileCreateThroughLink(const char* dosPath, int sharing) {
  return Create(dosPath, sharing, true);
}

int FileOpenAppend(const char* dosPath, int sharing) {
  if (int code = TakeFault(FaultKind::kOpen)) return FailInjected(code);
  std::string host;
  if (!Map(dosPath, &host)) return -1;
  int fd = OpenHost(host, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return -1;
  return Lock(fd, sharing & 0x70);
}

long FileRead(int handle, void* buffer, std::size_t count) {
  if (int code = TakeFault(FaultKind::kRead)) return FailInjected(code);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = read(handle, static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno();
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long FileWrite(int handle, const void* buffer, std::size_t count) {
  if (int code = TakeFault(FaultKind::kWrite)) return FailInjected(code);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = write(handle, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EFBIG) {
        SetError(39, strerror(errno));
        break;  // a full medium shows as a short write
      }
      return FailErrno();
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

int64_t FileSeek(int handle, int64_t offset, int whence) {
  if (int code = TakeFault(FaultKind::kSeek)) return FailInjected(code);
  off_t position = lseek(handle, static_cast<off_t>(offset), whence);
  if (position < 0) return FailErrno();
  return position;
}

int64_t FileLength(int handle) {
  struct stat info;
  if (fstat(handle, &info) != 0) return FailErrno();
  return info.st_size;
}

int FileTruncate(int handle, int64_t length) {
  if (length < 0) {
    errno = EINVAL;
    return FailErrno();
  }
  while (ftruncate(handle, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return FailErrno();
  }
  if (lseek(handle, static_cast<off_t>(length), SEEK_SET) < 0) return FailErrno();
  return 0;
}

int FileDup(int handle) {
  int fd = fcntl(handle, F_DUPFD_CLOEXEC, 1);
  if (fd < 0) return FailErrno();
  return fd;
}

int FileCommit(int handle) {
  if (fsync(handle) != 0 && errno != EINVAL && errno != EROFS) return FailErrno();
  return 0;
}

int FileClose(int handle) {
  if (handle <= 0) {
    SetError(6, "bad handle");
    return -1;
  }
  if (close(handle) != 0) return FailErrno();
  return 0;
}

namespace {

// Reads the information of the file at dosPath, following a link. Returns
// false when the path cannot be mapped or names nothing.
bool StatDosPath(const char* dosPath, struct stat* info) {
  std::string host;
  return MapDosPath(dosPath, &host) == 0 && stat(host.c_str(), info) == 0;
}

// Maps dosPath and runs call on the host path. Returns 0, or -1 with the
// DOS error of the failure.
template <class Call>
int OnHostPath(const char* dosPath, Call call) {
  std::string host;
  if (!Map(dosPath, &host)) return -1;
  if (call(host.c_str()) != 0) return FailErrno(host);
  return 0;
}

}  // namespace

bool PathExists(const char* dosPath) {
  struct stat info;
  return StatDosPath(dosPath, &info);
}

bool IsDirectory(const char* dosPath) {
  struct stat info;
  return StatDosPath(dosPath, &info) && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const char* dosPath) {
  struct stat info;
  return StatDosPath(dosPath, &info) && S_ISREG(info.st_mode);
}

bool IsLink(const char* dosPath) {
  std::string host;
  return MapDosPath(dosPath, &host) == 0 && IsLink(host);
}

int FileDelete(const char* dosPath) { return OnHostPath(dosPath, unlink); }

int DirMake(const char* dosPath) {
  return OnHostPath(dosPath, [](const char* host) { return mkdir(host, 0777); });
}

int DirRemove(const char* dosPath) { return OnHostPath(dosPath, rmdir); }

}  // namespace platform
