// The journal's file helpers over POSIX calls.
#include "platform/journal_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/system.h"

namespace platform::journal_files {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Writes all of bytes to handle. Returns false on a failed write.
bool WriteAll(int handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(handle, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies everything from one open file to another and flushes the copy.
bool CopyOpenFile(int from, int to) {
  char block[kCopyBlock];
  // From the start, by position: a handle the run holds keeps its own.
  for (off_t at = 0;;) {
    const ssize_t n = pread(from, block, sizeof block, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    if (!WriteAll(to, block, static_cast<std::size_t>(n))) return false;
    at += n;
  }
  return fdatasync(to) == 0;
}

namespace {

// The journal's digest, fed block by block: eight lanes of FNV-1a over
// little-endian 64-bit words (each step also folds the high bits down),
// folded into one at the end, then the bytes after the last 64-byte chunk
// one by one. Independent lanes let the whole of a large output be digested
// at memory speed; the size is kept beside the digest.
class Digest {
 public:
  void Add(const char* bytes, std::size_t size) {
    while (size > 0) {
      if (pendingSize_ == 0 && size >= kChunk) {
        const std::size_t whole = size - size % kChunk;
        for (std::size_t at = 0; at < whole; at += kChunk) Chunk(bytes + at);
        bytes += whole;
        size -= whole;
        continue;
      }
      const std::size_t n = std::min(size, kChunk - pendingSize_);
      std::memcpy(pending_ + pendingSize_, bytes, n);
      pendingSize_ += n;
      bytes += n;
      size -= n;
      if (pendingSize_ == kChunk) {
        Chunk(pending_);
        pendingSize_ = 0;
      }
    }
  }

  std::string Text() const {
    uint64_t hash = kBasis;
    if (chunks_) {
      for (uint64_t lane : lanes_) hash = (hash ^ lane) * kPrime;
    }
    for (std::size_t i = 0; i < pendingSize_; ++i) {
      hash ^= static_cast<unsigned char>(pending_[i]);
      hash *= kPrime;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
  }

 private:
  static constexpr uint64_t kBasis = 0xcbf29ce484222325ull;
  static constexpr uint64_t kPrime = 0x100000001b3ull;
  static constexpr int kLanes = 8;
  static constexpr std::size_t kChunk = 8 * kLanes;

  void Chunk(const char* bytes) {
    chunks_ = true;
    for (int i = 0; i < kLanes; ++i) {
      uint64_t word;
      std::memcpy(&word, bytes + 8 * i, 8);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      uint64_t lane = (lanes_[i] ^ word) * kPrime;
      lanes_[i] = lane ^ (lane >> 29);
    }
  }

  uint64_t lanes_[kLanes] = {kBasis,     kBasis + 1, kBasis + 2, kBasis + 3,
                             kBasis + 4, kBasis + 5, kBasis + 6, kBasis + 7};
  bool chunks_ = false;
  char pending_[kChunk] = {};
  std::size_t pendingSize_ = 0;
};

// Reads the regular file at path inside dirHandle (flags added to the open)
// block by block into take. Returns false when it is not a regular file or
// a read failed.
template <typename Take>
bool ReadBlocks(int dirHandle, const std::string& path, int flags, Take take) {
  const int handle = openat(dirHandle, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
  if (handle < 0) return false;
  struct stat info;
  if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(handle);
    return false;
  }
  char block[kCopyBlock];
  for (;;) {
    const ssize_t n = read(handle, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(handle);
      return n == 0;
    }
    take(block, static_cast<std::size_t>(n));
  }
}

}  // namespace

// Returns "size digest" of the regular file at path (through a link), or
// "-" when there is none. The file is mapped, not copied: a run's outputs
// are digested at the end straight from the page cache.
std::string SizeAndDigest(const std::string& path) {
  const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (handle < 0) return "-";
  struct stat info;
  if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(handle);
    return "-";
  }
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  void* mapped = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, 0) : MAP_FAILED;
  close(handle);
  Digest digest;
  if (mapped != MAP_FAILED) {
    madvise(mapped, size, MADV_SEQUENTIAL);
    digest.Add(static_cast<const char*>(mapped), size);
    munmap(mapped, size);
    return std::to_string(size) + " " + digest.Text();
  }
  long long read = 0;
  const bool whole = ReadBlocks(AT_FDCWD, path, 0, [&](const char* bytes, std::size_t n) {
    digest.Add(bytes, n);
    read += static_cast<long long>(n);
  });
  return whole ? std::to_string(read) + " " + digest.Text() : "-";
}

// Returns the bytes of the file at path (through a link), or false.
bool ReadWhole(int dirHandle, const std::string& path, int flags, std::string* bytes) {
  bytes->clear();
  return ReadBlocks(dirHandle, path, flags,
                    [&](const char* block, std::size_t n) { bytes->append(block, n); });
}

std::string EscapePath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '%') {
      out += "%25";
    } else if (c == '\n') {
      out += "%0A";
    } else if (c == '\r') {
      out += "%0D";
    } else {
      out += c;
    }
  }
  return out;
}

std::string UnescapePath(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::string code = text.substr(i + 1, 2);
      if (code == "25") out += '%';
      if (code == "0A") out += '\n';
      if (code == "0D") out += '\r';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Opens the folder name inside dirHandle, making it when missing; never
// through a link. Returns the descriptor or -1.
int OpenOrMakeFolder(int dirHandle, const char* name) {
  if (mkdirat(dirHandle, name, kPrivateMode) != 0 && errno != EEXIST) return -1;
  return openat(dirHandle, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::string EntryName(const std::string& program) {
  const LocalDateTime now = LocalNow();
  char name[96];
  std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d%02d-%s-%010ld", now.year, now.month,
                now.day, now.hour, now.minute, now.second, program.c_str(),
                static_cast<long>(getpid()));
  return name;
}

std::string DigestText(const std::string& bytes) {
  Digest digest;
  digest.Add(bytes.data(), bytes.size());
  return digest.Text();
}

}  // namespace platform::journal_files
