// FILE_ID.DIZ through libarchive: the file is read through the platform's
// file calls, headers are walked until the member turns up, and only the
// bytes wanted are asked for.
#include "areaxfer/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>

#include "platform/dos_file.h"
#include "settings/text_tools.h"

namespace {

constexpr std::size_t kReadBlock = 16384;
constexpr const char* kDizName = "FILE_ID.DIZ";

// The source of one read: an open file handle with its block buffer.
struct HandleSource {
  explicit HandleSource(int fileHandle) : handle(fileHandle) {}
  int handle;
  char block[kReadBlock] = {};
};

la_ssize_t ReadBlock(struct archive* archive, void* data, const void** buffer) {
  auto* source = static_cast<HandleSource*>(data);
  const long got = platform::FileRead(source->handle, source->block, sizeof source->block);
  if (got < 0) {
    archive_set_error(archive, EIO, "read failed");
    return -1;
  }
  *buffer = source->block;
  return got;
}

la_int64_t SeekTo(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* source = static_cast<HandleSource*>(data);
  const int64_t position = platform::FileSeek(source->handle, offset, whence);
  return position < 0 ? ARCHIVE_FATAL : position;
}

la_int64_t SkipOver(struct archive*, void* data, la_int64_t request) {
  auto* source = static_cast<HandleSource*>(data);
  const int64_t before = platform::FileSeek(source->handle, 0, SEEK_CUR);
  if (before < 0) return 0;
  const int64_t length = platform::FileLength(source->handle);
  la_int64_t step = request;
  if (length >= 0 && before + step > length) step = length - before;
  if (step <= 0) return 0;
  return platform::FileSeek(source->handle, before + step, SEEK_SET) < 0 ? 0 : step;
}

// Returns true when the entry's name is FILE_ID.DIZ in any case, with no
// folder before it.
bool IsDizName(const char* name) {
  return name != nullptr && texttools::EqualNoCase(name, kDizName);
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
    if (!IsDizName(archive_entry_pathname(entry))) continue;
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

// Returns a reader for the format only (null when libarchive has none): the
// extension chose it. A ZIP is read through its central directory (as unzip
// reads it): members are then passed over by seeking, never by decoding
// them to find their end, which a member of gigabytes of zeros would cost
// in time. One without a central directory is left to the stand-in.
ArchiveReader NewReader(ArchiveFormat format) {
  ArchiveReader archive(archive_read_new());
  if (archive == nullptr) return nullptr;
  const int status = format == ArchiveFormat::kZip
                         ? archive_read_support_format_zip_seekable(archive.get())
                         : archive_read_support_format_lha(archive.get());
  if (status != ARCHIVE_OK) return nullptr;
  return archive;
}

}  // namespace

MemberRead ReadDizMember(int handle, ArchiveFormat format, std::span<char> buffer) {
  // The source outlives the reader that reads through it.
  const auto source = std::make_unique<HandleSource>(handle);
  const ArchiveReader archive = NewReader(format);
  if (archive == nullptr) return {};
  archive_read_set_callback_data(archive.get(), source.get());
  archive_read_set_read_callback(archive.get(), ReadBlock);
  archive_read_set_seek_callback(archive.get(), SeekTo);
  archive_read_set_skip_callback(archive.get(), SkipOver);
  if (archive_read_open1(archive.get()) != ARCHIVE_OK) return {};
  return FindMember(archive.get(), buffer);
}
