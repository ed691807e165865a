// The archive formats a FILE_ID.DIZ is taken from: one row each, with how
// the format is told, the DOS archiver an operator may put on PATH and its
// command line, and the reader inside the program. A new format is one row
// and its reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "areaxfer/archive_member.h"
#include "areaxfer/member_read.h"

namespace areaxfer {

// Most words of an archiver's command line.
inline constexpr std::size_t kArchiverWords = 5;

// The words of a command line that stand for the archive's host path and
// for the folder the member goes to.
inline constexpr const char* kArchiveWord = "<archive>";
inline constexpr const char* kFolderWord = "<folder>";

// One archive format.
struct ArchiveFormatRow {
  const char* extension;  // ".ZIP": what the file's extension begins with, any case
  const char* signature;  // text (any case) in the first 128 bytes, or nullptr for none
  const char* program;    // the DOS archiver of the format, when the operator has one
  std::array<const char*, kArchiverWords> words;  // its command line, nullptr after the last
  BuiltInReader read;                             // the reader inside the program
};

// Returns the table of formats, in the order they are tried.
std::span<const ArchiveFormatRow> ArchiveFormats();

// Returns the first row whose extension the DOS path's file name has and,
// for a row with a signature, whose signature the file holds; nullptr when
// no row serves the file.
const ArchiveFormatRow* FindArchiveFormat(const char* path);

// As FindArchiveFormat, with the signature looked for in archive, the file
// at path already open: the file is neither mapped nor opened again.
const ArchiveFormatRow* FindArchiveFormat(const char* path, areaxfer::ByteSource& archive);

// Returns the argument vector of the row's archiver, with the words for
// the archive and the folder replaced by archive and folder.
std::vector<std::string> ArchiverArguments(const ArchiveFormatRow& row, const std::string& archive,
                                           const std::string& folder);

// --- reading FILE_ID.DIZ through a decoder's listing ---

// A format's listing of the members of the archive in source.
using ListMembersFunction = areaxfer::MemberListing (*)(areaxfer::ByteSource& source);

// A format's decoder of one member: at most limit bytes into out.
using DecodeMemberFunction = areaxfer::DecodeStatus (*)(areaxfer::ByteSource& source,
                                                        const areaxfer::ArchiveMember& member,
                                                        std::size_t limit,
                                                        std::vector<uint8_t>& out);

// Returns the first listed member that is a regular file named FILE_ID.DIZ
// (any case) at the top level, or nullptr.
const areaxfer::ArchiveMember* FindDizMember(const areaxfer::MemberListing& listing);

// Reads FILE_ID.DIZ as a BuiltInReader does through a format's list and
// decode: the member FindDizMember gives, at most buffer.size() bytes of it.
// Returns kMember with the length, kNoMember when the listing is whole and
// holds none, kUndecodable when it broke off before one turned up or the
// decoder failed.
MemberRead ReadDizThrough(areaxfer::ByteSource& source, std::span<char> buffer,
                          ListMembersFunction list, DecodeMemberFunction decode);

// ReadDizThrough as the BuiltInReader of a row: ReadDizWith<ListXxxMembers,
// DecodeXxxMember>.
template <ListMembersFunction List, DecodeMemberFunction Decode>
MemberRead ReadDizWith(areaxfer::ByteSource& source, std::span<char> buffer) {
  return ReadDizThrough(source, buffer, List, Decode);
}

// The BuiltInReader of the ZIP rows: libarchive for the methods it decodes
// (Deflate among them) and, where it cannot (PKZIP 1.x's Shrink, Reduce and
// Implode), the ZIP listing and decoders of the program. Returns as a
// BuiltInReader does.
MemberRead ReadZipArchiveDiz(areaxfer::ByteSource& source, std::span<char> buffer);

}  // namespace areaxfer
