// Test helpers: a small VBBS installation in a temporary host folder, built
// from literals with the record layouts of vbbsdata.h, so that tests set
// named fields and never encode offsets themselves.
//
//   vbbsfixture::VBBSInstall vbbs;            // V:\VBBS with DATA and DB below it
//   vbbsfixture::MapDrive(vbbs);              // this process sees drive V:
//   vbbsfixture::WriteSysPaths(vbbs);         // dataPath V:\VBBS\DATA, databasePath V:\VBBS\DB
//   vbbsfixture::WriteDatabaseCfg(vbbs, {vbbsfixture::MakeDbConfig({.name = "FILES", .group =
//   'A'})}); vbbsfixture::WriteDbGroupCfg(vbbs, {vbbsfixture::MakeDbGroup('F', 'A')});
//   vbbsfixture::WriteDatabase(vbbs, "FILES", {{.fileName = "A.ZIP", .description = "An
//   archive"}}); vbbsfixture::WriteUserFile(vbbs, {vbbsfixture::MakeUser({.alias = "SYSOP"})});
//   SetVBBSMainDir(vbbs.mainDir.c_str());
//
// A child process run through platform::testing::RunProcess gets the drive
// with options.env.push_back(vbbsfixture::DriveEnv(vbbs)).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_support.h"
#include "vbbsdata/vbbsdata.h"

namespace vbbsfixture {

// Copies text into a fixed-width field: at most width bytes, the rest filled
// with fill (NUL by default; VBBS also leaves fields padded with blanks).
void SetText(char* field, std::size_t width, const std::string& text, char fill = '\0');

// SetText for a char array field.
template <std::size_t N>
void SetText(char (&field)[N], const std::string& text, char fill = '\0') {
  SetText(field, N, text, fill);
}

// Returns the bytes of a record as they lie in its file.
template <class Record>
std::string Bytes(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Returns the bytes of records back to back, as in their file.
template <class Record>
std::string Bytes(const std::vector<Record>& records) {
  std::string bytes{};
  for (const Record& record : records) bytes += Bytes(record);
  return bytes;
}

// Named fields of a DATABASE.CFG entry.
struct DbConfigFields {
  std::string name{};         // up to 8 characters, no NUL when 8 long
  std::string filePath{};     // download directory
  std::string description{};  // title
  char group = 'A';           // group identifier
  int16_t cdRom = 0;          // 1 = CD-ROM
};

// Returns a DATABASE.CFG entry with the given fields, every other byte zero.
VBBSDbConfig MakeDbConfig(const DbConfigFields& fields);

// Returns a DBGROUP.CFG entry with type letter and group, every other byte zero.
VBBSDbGroup MakeDbGroup(char type, char group);

// Returns an uploadDate text: month letters at 4, two-digit day at 8 and
// two-digit year at 14, e.g. UploadDate("JAN", 5, 95) = "    JAN 05    95".
std::string UploadDate(const std::string& month, int day, int year);

// Named fields of one file of a database. WriteDatabase puts a nonempty
// longDescription into the .BIN file (with one terminating NUL) and points
// binOffset and binLength at it, unless they are given here.
struct FileEntry {
  std::string fileName{};
  std::string description{};
  int32_t fileSize = 0;
  std::string uploadDate{};            // whole field text, see UploadDate
  int16_t status = 0;                  // 0 = listed
  std::string longDescription{};       // "" = none
  std::optional<int32_t> binOffset{};  // overrides the computed offset
  std::optional<int32_t> binLength{};  // overrides the computed length
};

// Returns the .DAT record of entry with binOffset and binLength as given in
// the entry (0 when not given), every other byte zero.
VBBSFileRecord MakeFileRecord(const FileEntry& entry);

// Named fields of a user record; extras are (N, text) pairs for Extra N,
// applied last (Extra35 and above overlap the counters).
struct UserFields {
  std::string alias{};
  std::string realName{};
  std::string street{};
  std::string city{};
  std::string state{};
  std::string zipCode{};
  std::string voicePhone{};
  std::string dataPhone{};
  std::string password{};
  uint8_t screenLines = 0;
  std::array<int16_t, 3> userDate{};
  int16_t securityLevel = 0;
  std::string lastCallDate{};  // YYMMDD
  uint16_t callCount = 0;
  uint16_t uploadCount = 0;
  int32_t uploadKBytes = 0;
  uint16_t downloadCount = 0;
  int32_t downloadKBytes = 0;
  int32_t messagesLeft1 = 0;
  int32_t messagesLeft2 = 0;
  int32_t messagesRead = 0;
  std::vector<std::pair<int, std::string>> extras{};
};

// Returns a user record with the given fields, every other byte zero.
VBBSUserRecord MakeUser(const UserFields& fields);

// Sets Extra n (1..53) of a user record to text (12 bytes, NUL-filled).
void SetUserExtra(VBBSUserRecord* user, int n, const std::string& text);

// Returns a SYSPATHS.CFG record with the two directories, every other byte zero.
VBBSPaths MakePaths(const std::string& dataPath, const std::string& databasePath);

// A VBBS installation in a fresh temporary folder mapped to a DOS drive:
// the main directory and the data and database directories exist (empty).
struct VBBSInstall {
  explicit VBBSInstall(char driveLetter = 'V');

  platform::testing::TempDir root;  // the host folder of the drive
  char drive;                       // the drive letter
  std::string mainDir{};            // "V:\VBBS"
  std::string dataDir{};            // "V:\VBBS\DATA"
  std::string databaseDir{};        // "V:\VBBS\DB"

  // Returns the host path of a DOS path on this drive ("V:\VBBS\X" or "\VBBS\X").
  std::string Host(const std::string& dosPath) const;
  // Returns the host path of a file of the main directory.
  std::string MainFile(const std::string& name) const;
  // Returns the host path of a file of the database directory.
  std::string DatabaseFile(const std::string& name) const;
  // Returns the host path of a file of the data directory.
  std::string DataFile(const std::string& name) const;
};

// Maps the installation's drive in this process (SYSMIG_DRIVE_<letter>).
void MapDrive(const VBBSInstall& vbbs);

// Returns "SYSMIG_DRIVE_<letter>=<host folder>" for a child's environment.
std::string DriveEnv(const VBBSInstall& vbbs);

// Writes SYSPATHS.CFG naming the installation's data and database directories.
void WriteSysPaths(const VBBSInstall& vbbs);

// Writes SYSPATHS.CFG with the given directories.
void WriteSysPaths(const VBBSInstall& vbbs, const std::string& dataPath,
                   const std::string& databasePath);

// Writes DATABASE.CFG with the entries in order.
void WriteDatabaseCfg(const VBBSInstall& vbbs, const std::vector<VBBSDbConfig>& entries);

// Writes DBGROUP.CFG with the entries in order.
void WriteDbGroupCfg(const VBBSInstall& vbbs, const std::vector<VBBSDbGroup>& entries);

// Writes <dbName>.DAT with one record per entry and <dbName>.BIN with their
// long descriptions, in the database directory.
void WriteDatabase(const VBBSInstall& vbbs, const std::string& dbName,
                   const std::vector<FileEntry>& entries);

// Writes USERFILE.DAT in the data directory with the users in order.
void WriteUserFile(const VBBSInstall& vbbs, const std::vector<VBBSUserRecord>& users);

// Writes raw bytes into a file of the main directory (for damaged files).
void WriteMainFile(const VBBSInstall& vbbs, const std::string& name, const std::string& bytes);

// Puts the library back into its program-start state, closing any file it
// holds open, so that in-process tests do not see each other's state.
void ResetVBBSLibrary();

// How a body run by CatchExit ended.
struct ExitResult {
  bool exited = false;  // the body ended the program
  int status = -1;      // the exit status it ended with (low 8 bits)
  std::string out{};    // what it wrote on standard output
  std::string err{};    // what it wrote on the error output
};

// Runs body in this process with the program's end intercepted and both
// outputs captured (and the error pause skipped). When the body ended the
// program, the library is afterwards as right after SetVBBSMainDir: files
// closed, positions reset, main directory and system paths kept.
ExitResult CatchExit(const std::function<void()>& body);

// Expects result to be the end of the program by a failed open of dosPath
// through the library: status 157, the error line with "Opening File: " and
// the path, and "File Open Error :" with the system's reason on the error
// output.
void ExpectOpenFailure(const ExitResult& result, const std::string& dosPath);

// Maps the installation's drive, writes its SYSPATHS.CFG and hands its main
// directory to SetVBBSMainDir.
void StartVBBS(const VBBSInstall& vbbs);

// Test fixture: the library in its program-start state, the error pause
// skipped, and an installation on drive V: started with StartVBBS.
class VBBSTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  VBBSInstall vbbs;
};

}  // namespace vbbsfixture
