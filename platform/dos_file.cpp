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

// Marks fd's file with a record lock (fcntl) besides its flock: record
// locks name their holder's process, which flock's do not, so that another
// run that finds the file locked can say who holds it (FileLockHolder). The
// mark is dropped when this process closes any descriptor of the file.
void MarkHolder(int fd) {
  const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
  struct flock mark {};
  mark.l_type = access == O_WRONLY ? F_WRLCK : F_RDLCK;
  mark.l_whence = SEEK_SET;
  fcntl(fd, F_SETLK, &mark);
}

// Takes the lock of a sharing mode; on a conflict closes fd and fails.
int Lock(int fd, int sharing) {
  const bool shared = sharing == kShareDenyNone || sharing == kShareCompat;
  if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    FailErrno();
    close(fd);
    return -1;
  }
  if (!shared) MarkHolder(fd);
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

// Refuses fd unless it is a regular file (closing it); with devices, also
// a device opened for writing only (as the PCBoard library may write to
// one). Clears O_NONBLOCK unless asked for. Returns fd, or -1 with DOS
// error 5.
int RegularOnly(int fd, int flags, bool devices) {
  struct stat info;
  const bool device = devices && (flags & O_ACCMODE) != O_RDONLY;
  if (fstat(fd, &info) != 0 ||
      !(S_ISREG(info.st_mode) || (device && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))))) {
    const bool directory = S_ISDIR(info.st_mode);
    close(fd);
    SetError(5, directory ? "is a directory" : "not a regular file");
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// How OpenHost treats a link in the file's place that points nowhere, when
// it is to create a missing file.
enum class Dangling { kFollow, kRefuse };

// What else than a regular file OpenHost opens: devices for writing, or
// nothing.
enum class Kind { kRegular, kRegularOrDevice };

// Opens hostPath, only ever a regular file: a FIFO, a device or a folder in
// its place is refused with DOS error 5, and the open never waits (for a
// FIFO's other end). With O_NOFOLLOW a link in its place is refused with
// DOS error 5; with O_CREAT a missing file is made, through a link that
// points nowhere only when dangling says so.
int OpenHost(const std::string& host, int flags, Dangling dangling = Dangling::kFollow,
             Kind kind = Kind::kRegular) {
  const int openFlags = (flags & ~O_CREAT) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(host.c_str(), openFlags);
  if (fd < 0 && errno == ENOENT && (flags & O_CREAT) != 0) {
    const bool link = IsLink(host);
    if (link && dangling == Dangling::kRefuse) {
      SetError(5, "a symbolic link that points nowhere stands in the file's place");
      return -1;
    }
    fd = open(host.c_str(), openFlags | O_CREAT | (link ? 0 : O_EXCL | O_NOFOLLOW), 0666);
    if (fd >= 0) ForgetFolderNames(host);
    // Made a moment ago by someone else: that file is the one to open.
    if (fd < 0 && errno == EEXIST) fd = open(host.c_str(), openFlags);
  }
  if (fd < 0 && (flags & O_NOFOLLOW) != 0 && errno == ELOOP && IsLink(host)) {
    SetError(5, "a symbolic link stands in the file's place");
    return -1;
  }
  if (fd < 0 && errno == ENXIO) {
    SetError(5, "not a regular file");  // a FIFO without a reader, a device gone
    return -1;
  }
  if (fd < 0) return FailErrno(host);
  fd = RegularOnly(fd, flags, kind == Kind::kRegularOrDevice);
  return fd < 0 ? -1 : AwayFromZero(fd);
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
  int fd = OpenHost(host, flags, Dangling::kFollow, Kind::kRegularOrDevice);
  if (fd < 0) return -1;
  return Lock(fd, mode & 0x70);
}

int FileOpenRegular(const char* dosPath) {
  if (int code = TakeFault(FaultKind::kOpen)) return FailInjected(code);
  std::string host;
  if (!Map(dosPath, &host)) return -1;
  const int fd = OpenHost(host, O_RDONLY);
  if (fd < 0) return -1;
  return Lock(fd, kShareDenyNone);
}

namespace {

// Returns true when a and b are the same file.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes the output file at host anew and locks it: a regular file there
// (held by this run at heldHandle, or locked now with the sharing asked for,
// so that a file another run writes is left alone) is replaced by a new
// file of its mode, so that another name of the old one (a hard link) keeps
// its bytes. The undo journal moves the old file aside at the one place
// marked below. Returns the new file's descriptor, or -1.
int ReplaceOutputFile(const std::string& host, int sharing, int heldHandle) {
  struct stat old;
  mode_t mode = 0666;
  if (lstat(host.c_str(), &old) == 0) {
    if (S_ISLNK(old.st_mode)) {
      SetError(5, "a symbolic link stands in the file's place");
      return -1;
    }
    if (!S_ISREG(old.st_mode)) {
      SetError(5, "not a regular file");
      return -1;
    }
    struct stat held;
    int oldFd = -1;
    if (heldHandle <= 0 || fstat(heldHandle, &held) != 0 || !SameFile(held, old)) {
      // Opened for writing, as a file that may not be written is refused.
      oldFd = OpenHost(host, O_RDWR | O_NOFOLLOW);
      if (oldFd < 0 || Lock(oldFd, sharing) < 0) return -1;
    }
    mode = old.st_mode & 07777;
    // The undo journal's WillReplace moves the old file aside here, in
    // place of the unlink.
    const int removed = unlink(host.c_str());
    if (removed != 0) FailErrno(host);
    if (oldFd >= 0) close(oldFd);
    if (removed != 0) return -1;
    ForgetFolderNames(host);
  } else if (errno != ENOENT) {
    return FailErrno(host);
  }
  int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    SetError(32, "made by another program a moment ago");
    return -1;
  }
  if (fd < 0) return FailErrno(host);
  ForgetFolderNames(host);
  if (mode != 0666) fchmod(fd, mode);  // a private USERS stays private
  fd = AwayFromZero(fd);
  if (fd < 0) return -1;
  return Lock(fd, sharing);
}

// Opens the file through a link in its place, creating it when missing, and
// cuts it to nothing once the lock is held, so that a file in use is not
// clobbered.
int CreateThroughLink(const std::string& host, int sharing) {
  const int fd = OpenHost(host, O_RDWR | O_CREAT);
  if (fd < 0 || Lock(fd, sharing) < 0) return -1;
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

int FileCreate(const char* dosPath, int sharing, int heldHandle) {
  if (int code = TakeFault(FaultKind::kCreate)) return FailInjected(code);
  std::string host;
  if (!Map(dosPath, &host)) return -1;
  return ReplaceOutputFile(host, sharing & 0x70, heldHandle);
}

int FileCreateThroughLink(const char* dosPath, int sharing) {
  if (int code = TakeFault(FaultKind::kCreate)) return FailInjected(code);
  std::string host;
  if (!Map(dosPath, &host)) return -1;
  return CreateThroughLink(host, sharing & 0x70);
}

int FileOpenAppend(const char* dosPath, int sharing) {
  if (int code = TakeFault(FaultKind::kOpen)) return FailInjected(code);
  std::string host;
  if (!Map(dosPath, &host)) return -1;
  int fd = OpenHost(host, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return -1;
  return Lock(fd, sharing & 0x70);
}

int FileOpenList(const char* dosPath, bool* created) {
  *created = false;
  if (int code = TakeFault(FaultKind::kOpen)) return FailInjected(code);
  std::string host;
  if (!Map(dosPath, &host)) return -1;
  const bool existed = PathExists(dosPath);
  const int fd = OpenHost(host, O_RDWR | O_CREAT, Dangling::kRefuse);
  if (fd < 0) return -1;
  if (Lock(fd, kShareDenyAll) < 0) return -1;
  struct stat info;
  *created = !existed && fstat(fd, &info) == 0 && info.st_size == 0;
  return fd;
}

int FileReplaceContents(int handle) {
  if (int code = TakeFault(FaultKind::kCreate)) return FailInjected(code);
  // The undo journal's WillReplace keeps the old contents here, before they go.
  return FileTruncate(handle, 0);
}

long FileLockHolder(const char* dosPath) {
  std::string host;
  if (MapDosPath(dosPath, &host) != 0) return 0;
  const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool held = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return held && probe.l_pid > 0 ? static_cast<long>(probe.l_pid) : 0;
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

std::string FileHolderName(const char* dosPath) {
  const long holder = FileLockHolder(dosPath);
  return holder > 0 ? "process " + std::to_string(holder) : std::string("another program");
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

// Maps dosPath and runs call on the host path, which makes or removes a
// name in its folder. Returns 0, or -1 with the DOS error of the failure.
template <class Call>
int OnHostPath(const char* dosPath, Call call) {
  std::string host;
  if (!Map(dosPath, &host)) return -1;
  if (call(host.c_str()) != 0) return FailErrno(host);
  ForgetFolderNames(host);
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
