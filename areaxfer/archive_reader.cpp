// FILE_ID.DIZ through libarchive: the archive is read from its byte source,
// headers are walked until the member turns up, and only the bytes wanted
// are asked for.
#include "areaxfer/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/system.h"

namespace areaxfer {

namespace {

constexpr std::size_t kReadBlock = 16384;

// The archive being read: its source, the position libarchive reads on
// from, and the block the last read went into.
struct SourceReader {
  explicit SourceReader(areaxfer::ByteSource& archiveSource) : source(archiveSource) {}
  areaxfer::ByteSource& source;
  uint64_t position = 0;
  bool failed = false;  // a read failed: libarchive may take that for the end
  uint8_t block[kReadBlock] = {};
};

la_ssize_t ReadBlock(struct archive* archive, void* data, const void** buffer) {
  auto* reader = static_cast<SourceReader*>(data);
  const std::size_t got = reader->source.ReadAt(reader->position, reader->block);
  // Short before the end of the archive: the read failed.
  if (got < sizeof reader->block && reader->position + got < reader->source.Size()) {
    reader->failed = true;
    archive_set_error(archive, EIO, "read failed");
    return -1;
  }
  reader->position += got;
  *buffer = reader->block;
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekTo(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* reader = static_cast<SourceReader*>(data);
  const auto size = static_cast<la_int64_t>(reader->source.Size());
  const la_int64_t base = whence == SEEK_SET   ? 0
                          : whence == SEEK_CUR ? static_cast<la_int64_t>(reader->position)
                                               : size;
  if (offset > 0 && base > INT64_MAX - offset) return ARCHIVE_FATAL;
  const la_int64_t target = base + offset;
  if (target < 0) return ARCHIVE_FATAL;
  reader->position = static_cast<uint64_t>(target);
  return target;
}

la_int64_t SkipOver(struct archive*, void* data, la_int64_t request) {
  auto* reader = static_cast<SourceReader*>(data);
  const uint64_t size = reader->source.Size();
  if (request <= 0 || reader->position >= size) return 0;
  const auto step = static_cast<la_int64_t>(
      std::min<uint64_t>(static_cast<uint64_t>(request), size - reader->position));
  reader->position += static_cast<uint64_t>(step);
  return step;
}

// Reads the member under the current header: up to buffer.size() bytes,
// then one more read for the end of a shorter member (where the checksum is
// tested).
MemberRead ReadMember(struct archive* archive, std::span<char> buffer) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const la_ssize_t got = archive_read_data(archive, buffer.data() + total, buffer.size() - total);
    if (got < 0) return {ReadOutcome::kUndecodable, 0};
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return {ReadOutcome::kMember, total};
}

// Walks the headers of an opened archive.
MemberRead FindMember(struct archive* archive, std::span<char> buffer) {
  bool damagedHeader = false;
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(archive, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status == ARCHIVE_FATAL || status == ARCHIVE_RETRY) return {ReadOutcome::kUndecodable, 0};
    if (status == ARCHIVE_FAILED) {
      damagedHeader = true;  // this one entry is lost; the others may be fine
      continue;
    }
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr || !IsDizName(name)) continue;
    // Only a plain file is read: never a link (symbolic or hard), a folder
    // or a device that happens to bear the name.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
        archive_entry_symlink(entry) != nullptr) {
      continue;
    }
    return ReadMember(archive, buffer);
  }
  return {damagedHeader ? ReadOutcome::kUndecodable : ReadOutcome::kNoMember, 0};
}

// Frees a libarchive reader.
struct ArchiveFree {
  void operator()(struct archive* archive) const { archive_read_free(archive); }
};

// A libarchive reader, freed with its owner.
using ArchiveReader = std::unique_ptr<struct archive, ArchiveFree>;

// Turns on one archive format of a libarchive reader.
using FormatSupport = int (*)(struct archive*);

// Returns a reader for the one format only (null when libarchive has none):
// the extension chose it.
ArchiveReader NewReader(FormatSupport support) {
  ArchiveReader archive(archive_read_new());
  if (archive == nullptr || support(archive.get()) != ARCHIVE_OK) return nullptr;
  return archive;
}

// libarchive turns the DOS time of every ZIP header into a time_t with
// mktime(), and the C library looks at /etc/localtime again on each such
// call while TZ is unset: a system call per member. Naming the same zone
// file in TZ (once, and only when TZ is unset) loads it once for the run.
void LoadTimeZoneOnce() {
  static const bool loaded = [] {
    if (platform::GetEnv("TZ") == nullptr) platform::SetEnv("TZ", ":/etc/localtime");
    return true;
  }();
  (void)loaded;
}

// Reads FILE_ID.DIZ of the archive in source with a reader of one format.
MemberRead ReadWithLibarchive(areaxfer::ByteSource& source, std::span<char> buffer,
                              FormatSupport support) {
  LoadTimeZoneOnce();
  // The source reader outlives the libarchive reader that reads through it.
  const auto reader = std::make_unique<SourceReader>(source);
  const ArchiveReader archive = NewReader(support);
  if (archive == nullptr) return {};
  archive_read_set_callback_data(archive.get(), reader.get());
  archive_read_set_read_callback(archive.get(), ReadBlock);
  archive_read_set_seek_callback(archive.get(), SeekTo);
  archive_read_set_skip_callback(archive.get(), SkipOver);
  if (archive_read_open1(archive.get()) != ARCHIVE_OK) return {};
  const MemberRead read = FindMember(archive.get(), buffer);
  // The LHA reader ends the archive at a header it cannot read: after a
  // failed read that is no archive without the member.
  return reader->failed ? MemberRead{} : read;
}

}  // namespace

// A ZIP is read through its central directory (as unzip reads it): members
// are then passed over by seeking, never by decoding them to find their
// end, which a member of gigabytes of zeros would cost in time. One without
// a central directory is no archive this reader reads.
MemberRead ReadZipDiz(areaxfer::ByteSource& source, std::span<char> buffer) {
  return ReadWithLibarchive(source, buffer, archive_read_support_format_zip_seekable);
}

MemberRead ReadLzhDiz(areaxfer::ByteSource& source, std::span<char> buffer) {
  return ReadWithLibarchive(source, buffer, archive_read_support_format_lha);
}

}  // namespace areaxfer
