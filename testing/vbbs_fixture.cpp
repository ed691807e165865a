// Test helpers that build VBBS installations from literals.
#include "testing/vbbs_fixture.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "vbbsdata/vbbs_state.h"

namespace vbbsfixture {

// Text of width or more characters fills the whole field and leaves no terminating NUL:
// "ABCDEFGHIJ" in 8 bytes becomes "ABCDEFGH", and memset then gets a length of 0.
void SetText(char* field, std::size_t width, const std::string& text, char fill) {
  std::size_t n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, fill, width - n);
}

VBBSDbConfig MakeDbConfig(const DbConfigFields& fields) {
  // The braces zero the members not set below. Bytes copies the record's raw memory into the file,
  // so members left unset would otherwise put indeterminate bytes there.
  VBBSDbConfig entry{};
  SetText(entry.name, fields.name);
  SetText(entry.filePath, fields.filePath);
  SetText(entry.description, fields.description);
  entry.group = fields.group;
  entry.cdRom = fields.cdRom;
  return entry;
}

VBBSDbGroup MakeDbGroup(char type, char group) {
  VBBSDbGroup entry{};
  entry.type = type;
  entry.group = group;
  return entry;
}

std::string UploadDate(const std::string& month, int day, int year) {
  char text[32];
  // The month is padded or cut to exactly three characters, so that day and year keep their
  // columns. The remainders keep two digits: 1995 and 95 both print as 95.
  std::snprintf(text, sizeof text, "    %-3.3s %02d    %02d", month.c_str(), day % 100, year % 100);
  return text;
}

VBBSFileRecord MakeFileRecord(const FileEntry& entry) {
  VBBSFileRecord record{};
  SetText(record.fileName, entry.fileName);
  SetText(record.description, entry.description);
  SetText(record.uploadDate, entry.uploadDate);
  record.fileSize = entry.fileSize;
  record.status = entry.status;
  // WriteDatabase has filled in both values by now for an entry with a long description; a record
  // without one points at offset 0 with length 0.
  record.binOffset = entry.binOffset.value_or(0);
  record.binLength = entry.binLength.value_or(0);
  return record;
}

void SetUserExtra(VBBSUserRecord* user, int n, const std::string& text) {
  long offset = VBBSUserExtraOffset(n);
  // A negative offset means that the record has no Extra n; the user is then left unchanged.
  if (offset < 0) return;
  SetText(reinterpret_cast<char*>(user) + offset, kVBBSExtraSize, text);
}

VBBSUserRecord MakeUser(const UserFields& fields) {
  VBBSUserRecord user{};
  SetText(user.alias, fields.alias);
  SetText(user.realName, fields.realName);
  SetText(user.street, fields.street);
  SetText(user.city, fields.city);
  SetText(user.state, fields.state);
  SetText(user.zipCode, fields.zipCode);
  SetText(user.voicePhone, fields.voicePhone);
  SetText(user.dataPhone, fields.dataPhone);
  SetText(user.password, fields.password);
  user.screenLines = fields.screenLines;
  for (int i = 0; i < 3; ++i) user.userDate[i] = fields.userDate[i];
  user.securityLevel = fields.securityLevel;
  SetText(user.lastCallDate, fields.lastCallDate);
  user.callCount = fields.callCount;
  user.uploadCount = fields.uploadCount;
  user.uploadKBytes = fields.uploadKBytes;
  user.downloadCount = fields.downloadCount;
  user.downloadKBytes = fields.downloadKBytes;
  user.messagesLeft1 = fields.messagesLeft1;
  user.messagesLeft2 = fields.messagesLeft2;
  user.messagesRead = fields.messagesRead;
  // The pairs are applied in order, so a later pair for the same n replaces an earlier one.
  for (const auto& [n, text] : fields.extras) SetUserExtra(&user, n, text);
  return user;
}

VBBSPaths MakePaths(const std::string& dataPath, const std::string& databasePath) {
  VBBSPaths paths{};
  SetText(paths.dataPath, dataPath);
  SetText(paths.databasePath, databasePath);
  return paths;
}

// Members are initialized in the order of their declaration: root exists before the body asks Host
// for paths, and mainDir before the two directories derived from it.
VBBSInstall::VBBSInstall(char driveLetter)
    : drive(driveLetter),
      mainDir(std::string(1, driveLetter) + ":\\VBBS"),
      dataDir(mainDir + "\\DATA"),
      databaseDir(mainDir + "\\DB") {
  // An empty placeholder file in each directory brings the directory into being, and the main
  // directory with it as their parent.
  platform::testing::WriteHostFile(Host(dataDir) + "/.keep", "");
  platform::testing::WriteHostFile(Host(databaseDir) + "/.keep", "");
}

std::string VBBSInstall::Host(const std::string& dosPath) const {
  // Drops the drive prefix, so "V:\VBBS\X" and "\VBBS\X" both end as "/VBBS/X" below the root
  // folder.
  std::string rest = dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath.substr(2) : dosPath;
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  // A path without a leading separator is taken from the root of the drive: "V:VBBS" becomes
  // "/VBBS".
  if (rest.empty() || rest[0] != '/') rest = "/" + rest;
  return root.path() + rest;
}

std::string VBBSInstall::MainFile(const std::string& name) const {
  return Host(mainDir) + "/" + name;
}

std::string VBBSInstall::DatabaseFile(const std::string& name) const {
  return Host(databaseDir) + "/" + name;
}

std::string VBBSInstall::DataFile(const std::string& name) const {
  return Host(dataDir) + "/" + name;
}

void MapDrive(const VBBSInstall& vbbs) {
  // The variable's name must stay the same as the one DriveEnv builds, so that this process and a
  // child find the drive alike.
  std::string name = std::string("SYSMIG_DRIVE_") + vbbs.drive;
  platform::SetEnv(name.c_str(), vbbs.root.path().c_str());
}

std::string DriveEnv(const VBBSInstall& vbbs) {
  return std::string("SYSMIG_DRIVE_") + vbbs.drive + "=" + vbbs.root.path();
}

void WriteSysPaths(const VBBSInstall& vbbs) { WriteSysPaths(vbbs, vbbs.dataDir, vbbs.databaseDir); }

void WriteSysPaths(const VBBSInstall& vbbs, const std::string& dataPath,
                   const std::string& databasePath) {
  WriteMainFile(vbbs, "SYSPATHS.CFG", Bytes(MakePaths(dataPath, databasePath)));
}

void WriteDatabaseCfg(const VBBSInstall& vbbs, const std::vector<VBBSDbConfig>& entries) {
  WriteMainFile(vbbs, "DATABASE.CFG", Bytes(entries));
}

void WriteDbGroupCfg(const VBBSInstall& vbbs, const std::vector<VBBSDbGroup>& entries) {
  WriteMainFile(vbbs, "DBGROUP.CFG", Bytes(entries));
}

void WriteDatabase(const VBBSInstall& vbbs, const std::string& dbName,
                   const std::vector<FileEntry>& entries) {
  std::string dat;
  std::string bin;
  for (const FileEntry& entry : entries) {
    // Works on a copy, since the offset and length are filled in per entry and the caller's
    // entries are const.
    FileEntry placed = entry;
    if (!entry.longDescription.empty()) {
      // The offset is taken before the text is appended. Descriptions "AB" and "CDE" get offsets 0
      // and 3 and lengths 3 and 4, the NUL included. An offset or length given in the entry
      // changes only the record: the text is still appended, so the offsets computed for later
      // entries stay right.
      if (!placed.binOffset) placed.binOffset = static_cast<int32_t>(bin.size());
      if (!placed.binLength)
        placed.binLength = static_cast<int32_t>(entry.longDescription.size() + 1);
      bin += entry.longDescription;
      bin += '\0';
    }
    dat += Bytes(MakeFileRecord(placed));
  }
  platform::testing::WriteHostFile(vbbs.DatabaseFile(dbName + ".DAT"), dat);
  // The .BIN file is written even when no entry has a long description; it is then empty.
  platform::testing::WriteHostFile(vbbs.DatabaseFile(dbName + ".BIN"), bin);
}

void WriteUserFile(const VBBSInstall& vbbs, const std::vector<VBBSUserRecord>& users) {
  platform::testing::WriteHostFile(vbbs.DataFile("USERFILE.DAT"), Bytes(users));
}

void WriteMainFile(const VBBSInstall& vbbs, const std::string& name, const std::string& bytes) {
  platform::testing::WriteHostFile(vbbs.MainFile(name), bytes);
}

void ResetVBBSLibrary() {
  VBBSLibraryState& state = VBBSState();
  // A handle of 0 counts as not open. The current and the last handle can be the same file, which
  // must be closed only once.
  if (state.currentHandle != 0) platform::FileClose(state.currentHandle);
  if (state.lastHandle != 0 && state.lastHandle != state.currentHandle) {
    platform::FileClose(state.lastHandle);
  }
  if (state.binHandle != 0) platform::FileClose(state.binHandle);
  // Comes after the closing, because it wipes the handles that the calls above need.
  state = VBBSLibraryState{};
}

namespace {

// A type private to this file, so that CatchExit can tell the intercepted end of the program from
// an exception of the body itself.
struct ProgramEnded {
  int status;
};

// Throwing keeps control from returning to the code that asked for the exit, and unwinds the stack
// up to CatchExit.
[[noreturn]] void ThrowProgramEnded(int status) { throw ProgramEnded{status}; }

}  // namespace

ExitResult CatchExit(const std::function<void()>& body) {
  ExitResult result;
  platform::UseSimulatedClock(platform::NowSeconds());  // pauses take no time
  platform::SetExitInterceptorForTesting(ThrowProgramEnded);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  try {
    body();
  } catch (const ProgramEnded& ended) {
    result.exited = true;
    // Keeps the low 8 bits, as a parent process would see them: -99 becomes 157.
    result.status = ended.status & 0xFF;
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    // Both captures and the interceptor are taken down before the exception goes on; a capture
    // left running would make the next CaptureStdout abort the test program.
    platform::SetExitInterceptorForTesting(nullptr);
    throw;
  }
  // Output still buffered by the console has to reach standard output before the capture is read,
  // or it would be missing from result.out.
  platform::ConsoleFlush();
  result.out = ::testing::internal::GetCapturedStdout();
  result.err = ::testing::internal::GetCapturedStderr();
  platform::SetExitInterceptorForTesting(nullptr);
  // A body that returned normally leaves the library's state as it is, so a test can go on from
  // there.
  if (result.exited) {
    // As a program started again with the same main directory.
    VBBSLibraryState& state = VBBSState();
    // These values are copied out first because ResetVBBSLibrary replaces the whole state.
    std::string mainDir = state.mainDir;
    VBBSPaths paths = state.paths;
    int16_t pathsLoaded = state.pathsLoaded;
    ResetVBBSLibrary();
    state.mainDir = mainDir;
    state.paths = paths;
    state.pathsLoaded = pathsLoaded;
  }
  return result;
}

void ExpectOpenFailure(const ExitResult& result, const std::string& dosPath) {
  EXPECT_TRUE(result.exited);
  // 157 is the low byte of the -99 named in the error line below (256 - 99).
  EXPECT_EQ(result.status, 157);
  EXPECT_EQ(result.out, "\n *** Error -99, Opening File:  " + dosPath + " *** \n");
  const std::string heading = "File Open Error :\n: ";
  // rfind from position 0 can match only at the start, so this checks for a prefix.
  EXPECT_EQ(result.err.rfind(heading, 0), 0u) << result.err;
  // Beyond the heading there must be at least two characters: one of the reason and the final
  // newline.
  EXPECT_GT(result.err.size(), heading.size() + 1) << "no reason given";
  EXPECT_EQ(result.err.empty() ? '\0' : result.err.back(), '\n');
}

void StartVBBS(const VBBSInstall& vbbs) {
  // The mapping and SYSPATHS.CFG come first, so that both are in place when the library is handed
  // a DOS path on this drive.
  MapDrive(vbbs);
  WriteSysPaths(vbbs);
  SetVBBSMainDir(vbbs.mainDir.c_str());
}

void VBBSTest::SetUp() {
  // Handles left open by an earlier test are closed before the library is pointed at this test's
  // own installation.
  ResetVBBSLibrary();
  platform::UseSimulatedClock(platform::NowSeconds());  // pauses take no time
  StartVBBS(vbbs);
}

// Runs before the fixture is destroyed, so the library's files are closed before the temporary
// folder of vbbs goes away.
void VBBSTest::TearDown() { ResetVBBSLibrary(); }

}  // namespace vbbsfixture
