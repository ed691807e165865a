// Test helpers: small archives built in memory or with the host archivers,
// for the FILE_ID.DIZ tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace areaxfer {

namespace archive_fixture {

// One member of a built archive.
struct Member {
  std::string name;       // stored name, folders joined by '/'
  std::string data;       // the bytes (a link's target)
  uint32_t unixMode = 0;  // Unix type and permissions, e.g. 0120777 for a
                          // symbolic link; 0: a plain DOS member
};

// The Unix mode of a symbolic link member.
constexpr uint32_t kSymlinkMode = 0120777;

// Returns a ZIP archive of stored (uncompressed) members. With badCrc every
// member carries a wrong CRC-32, as in a damaged upload.
std::string StoredZip(const std::vector<Member>& members, bool badCrc = false);

// Returns an LHA archive of level-0 headers with -lh0- (stored) members,
// MS-DOS names as given ('/' written as '\'). A member with a Unix mode
// gets the Unix extension of the header; a link's target follows its name
// after a '|', as LHa for UNIX stores it.
std::string StoredLzh(const std::vector<Member>& members);

// Returns a ZIP64 archive of one deflated member of size zero bytes (4 GiB
// and more fit), built from repeated blocks without deflating it all: a
// decompression bomb of about size / 1000 bytes.
std::string ZerosZip64(const std::string& name, uint64_t size);

// Returns an ARJ or ARC archive made by the host's `arj a` or `arc a` from
// the members written into a work folder, with switches after the command
// (arj's "-m1"), or "" when the tool is missing or fails. tool is "arj" or
// "arc".
std::string ToolArchive(const char* tool, const std::vector<Member>& members,
                        const std::vector<std::string>& switches = {});

// Returns true when the host program is installed (on PATH).
bool HostProgramInstalled(const char* name);

// Returns the host path of a program on PATH, or "" when it is missing.
std::string HostProgramPath(const char* name);

// Returns the bytes of a fake self-extracting program: a 128-byte "MZ" stub
// carrying signature at offset 30, followed by the archive.
std::string SelfExtractor(const std::string& signature, const std::string& archive);

}  // namespace archive_fixture

}  // namespace areaxfer
