// The table of archive formats, and FILE_ID.DIZ through a decoder's listing.
#include "areaxfer/archive_formats.h"

#include <algorithm>
#include <cstring>

#include "areaxfer/arc_decoder.h"
#include "areaxfer/archive_reader.h"
#include "areaxfer/archive_signature.h"
#include "areaxfer/arj_decoder.h"
#include "areaxfer/lzh_decoder.h"
#include "areaxfer/zip_directory.h"
#include "areaxfer/zip_legacy.h"
#include "settings/text_tools.h"

namespace areaxfer {

namespace {

constexpr const char* kDizName = kDizMemberName.data();
constexpr const char* kSdiName = "DESC.SDI";

// PKUNZIP <archive> FILE_ID.DIZ DESC.SDI <folder>
constexpr std::array<const char*, kArchiverWords> kPkunzipWords = {kArchiveWord, kDizName, kSdiName,
                                                                   kFolderWord};
// ARJ e <archive> <folder> FILE_ID.DIZ DESC.SDI
constexpr std::array<const char*, kArchiverWords> kArjWords = {"e", kArchiveWord, kFolderWord,
                                                               kDizName, kSdiName};

// LHARC x <archive> <folder> FILE_ID.DIZ DESC.SDI
constexpr std::array<const char*, kArchiverWords> kLharcWords = {"x", kArchiveWord, kFolderWord,
                                                                 kDizName, kSdiName};
// PKXARC -e <archive> <folder> FILE_ID.DIZ DESC.SDI
constexpr std::array<const char*, kArchiverWords> kPkxarcWords = {"-e", kArchiveWord, kFolderWord,
                                                                  kDizName, kSdiName};

// The readers of the other rows: one decoder's listing and members each.
// LHA goes through liblhasa, which decodes every method (-lh1- among them).
constexpr BuiltInReader kArjReader = ReadDizWith<ListArjMembers, DecodeArjMember>;
constexpr BuiltInReader kLzhReader = ReadDizWith<ListLzhMembers, DecodeLzhMember>;
constexpr BuiltInReader kArcReader = ReadDizWith<ListArcMembers, DecodeArcMember>;

// Tried in this order: for an .EXE the ZIP self-extractor comes first.
// .ARK is the name some boards gave ARC archives.
constexpr ArchiveFormatRow kFormats[] = {
    {".ZIP", nullptr, "PKUNZIP", kPkunzipWords, ReadZipArchiveDiz},
    {".EXE", "PKWARE", "PKUNZIP", kPkunzipWords, ReadZipArchiveDiz},
    {".ARJ", nullptr, "ARJ", kArjWords, kArjReader},
    {".EXE", "JSX", "ARJ", kArjWords, kArjReader},
    {".LZH", nullptr, "LHARC", kLharcWords, kLzhReader},
    {".ARC", nullptr, "PKXARC", kPkxarcWords, kArcReader},
    {".ARK", nullptr, "PKXARC", kPkxarcWords, kArcReader},
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Returns the extension of a DOS path, dot included, or "" when its file
// name has none: from the last '.' after the drive and the last separator.
const char* Extension(const char* path) {
  const char* name = path + ((path[0] != '\0' && path[1] == ':') ? 2 : 0);
  for (const char* p = name; *p != '\0'; ++p) {
    if (IsSeparator(*p)) name = p + 1;
  }
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr ? dot : name + std::strlen(name);
}

}  // namespace

std::span<const ArchiveFormatRow> ArchiveFormats() { return kFormats; }

namespace {

// Returns the first row for the extension of path whose signature, if it
// has one, scan finds.
template <class Scan>
const ArchiveFormatRow* FindRow(const char* path, Scan scan) {
  const char* extension = Extension(path);
  for (const ArchiveFormatRow& row : kFormats) {
    if (!texttools::StartsWithNoCase(extension, row.extension)) continue;
    if (row.signature == nullptr || scan(row.signature) == SignatureScan::kFound) return &row;
  }
  return nullptr;
}

}  // namespace

const ArchiveFormatRow* FindArchiveFormat(const char* path) {
  return FindRow(path, [path](const char* signature) { return ScanForSignature(path, signature); });
}

const ArchiveFormatRow* FindArchiveFormat(const char* path, areaxfer::ByteSource& archive) {
  return FindRow(
      path, [&archive](const char* signature) { return ScanForSignature(archive, signature); });
}

std::vector<std::string> ArchiverArguments(const ArchiveFormatRow& row, const std::string& archive,
                                           const std::string& folder) {
  std::vector<std::string> arguments;
  for (const char* word : row.words) {
    if (word == nullptr) break;
    if (std::strcmp(word, kArchiveWord) == 0) {
      arguments.push_back(archive);
    } else if (std::strcmp(word, kFolderWord) == 0) {
      arguments.push_back(folder);
    } else {
      arguments.emplace_back(word);
    }
  }
  return arguments;
}

const areaxfer::ArchiveMember* FindDizMember(const areaxfer::MemberListing& listing) {
  for (const areaxfer::ArchiveMember& member : listing.members) {
    if (member.regularFile && IsDizName(member.name)) return &member;
  }
  return nullptr;
}

MemberRead ReadDizThrough(areaxfer::ByteSource& source, std::span<char> buffer,
                          ListMembersFunction list, DecodeMemberFunction decode) {
  const areaxfer::MemberListing listing = list(source);
  const areaxfer::ArchiveMember* member = FindDizMember(listing);
  if (member == nullptr) {
    // Only a whole listing tells that there is none.
    return {listing.status == areaxfer::DecodeStatus::kOk ? ReadOutcome::kNoMember
                                                          : ReadOutcome::kUndecodable,
            0};
  }
  std::vector<uint8_t> bytes;
  if (decode(source, *member, buffer.size(), bytes) != areaxfer::DecodeStatus::kOk) return {};
  const std::size_t length = std::min(bytes.size(), buffer.size());
  std::copy_n(bytes.begin(), length, buffer.begin());
  return {ReadOutcome::kMember, length};
}

MemberRead ReadZipArchiveDiz(areaxfer::ByteSource& source, std::span<char> buffer) {
  const MemberRead read = ReadZipDiz(source, buffer);
  if (read.outcome != ReadOutcome::kUndecodable) return read;
  return ReadDizThrough(source, buffer, ListZipMembers, DecodeZipMember);
}

}  // namespace areaxfer
