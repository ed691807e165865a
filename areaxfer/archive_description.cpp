// Descriptions from the FILE_ID.DIZ inside archives: the format table's
// built-in readers, an operator's own archivers, and the private folder
// inside the scratch directory where those work.
#include "areaxfer/archive_description.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "areaxfer/archive_formats.h"
#include "areaxfer/file_source.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/private_folder.h"
#include "platform/system.h"
#include "settings/helpers.h"
#include "settings/text_tools.h"
#include "vbbsdata/vbbsdata.h"

namespace areaxfer {

namespace {

constexpr int16_t kTempNotCreated = 8;
constexpr std::size_t kSettingSize = 64;
constexpr std::size_t kArchivePathSize = 260;

// The bounds of one outside archiver run: a FILE_ID.DIZ counts for 2048
// bytes only, and no archive takes a minute to give it.
constexpr int64_t kArchiverMaxFileBytes = 4 * 1024 * 1024;
constexpr int kArchiverTimeoutMilliseconds = 60 * 1000;

constexpr const char* kOutputName = "XFERTMP";

// What SetUpScratchDirectory sets up for the rest of the run.
struct ScratchState {
  char temp[kSettingSize] = {};
  char mainVBBSDir[kSettingSize] = {};
  bool ready = false;              // descriptions may be extracted
  bool created = false;            // this run made TEMP
  platform::PrivateFolder folder;  // inside TEMP: where outside archivers work
  int timeoutMilliseconds = kArchiverTimeoutMilliseconds;
};

ScratchState scratch;

void CopySetting(char* out, const char* value) { texttools::CopyBounded(out, value, kSettingSize); }

// Returns the length of the drive part of a DOS path: 2 for "X:...", else 0.
std::size_t DriveLength(const char* path) { return (path[0] != '\0' && path[1] == ':') ? 2 : 0; }

// Returns the host path of an operator's own archiver: a program of exactly
// that name on PATH, or "". A program found under the lower-case name is a
// host archiver with another command line (the Linux arj), so it is not
// taken.
std::string FindOperatorArchiver(const char* name) {
  const std::string found = platform::FindProgram(name, {});
  const std::size_t slash = found.rfind('/');
  const std::string base = slash == std::string::npos ? found : found.substr(slash + 1);
  return base == name ? found : std::string();
}

// The operator's archivers found so far, each with the PATH it was looked
// up under (looked up again when PATH changes).
struct FoundArchiver {
  std::string searchPath;
  std::string operatorProgram;
  bool known = false;
};

// One for each row of the format table.
std::vector<FoundArchiver> foundArchivers;

const FoundArchiver& ArchiverPrograms(const ArchiveFormatRow& row) {
  const std::span<const ArchiveFormatRow> formats = ArchiveFormats();
  foundArchivers.resize(formats.size());
  FoundArchiver& found = foundArchivers[static_cast<std::size_t>(&row - formats.data())];
  const char* path = platform::GetEnv("PATH");
  const std::string searchPath = path != nullptr ? path : "";
  if (!found.known || found.searchPath != searchPath) {
    found.operatorProgram = FindOperatorArchiver(row.program);
    found.searchPath = searchPath;
    found.known = true;
  }
  return found;
}

// A host path handed to an archiver never begins with '-', so that it is
// never taken for an option.
std::string ArgumentPath(const std::string& hostPath) {
  return (!hostPath.empty() && hostPath[0] == '-') ? "./" + hostPath : hostPath;
}

// Runs an operator's archiver on the archive (its host path) in the private
// folder, its output in XFERTMP there, and reads the FILE_ID.DIZ it left.
// The archiver's status only tells why there is none: returns kMember with
// the bytes read; without a regular FILE_ID.DIZ kUndecodable when the
// archiver failed (a status other than 0) or ran out of time, else
// kNoMember (also when the run was interrupted).
MemberRead ExtractWithArchiver(const std::string& program, const ArchiveFormatRow& row,
                               const std::string& archiveHost, DizBuffer buffer) {
  const platform::PrivateFolder& folder = scratch.folder;
  // A run that is ending (an interrupt is pending) starts no archiver.
  if (folder.handle < 0 || platform::PendingInterrupt() != 0) return {ReadOutcome::kNoMember, 0};
  platform::EmptyPrivateFolder(folder);
  platform::ProgramBounds bounds;
  bounds.maxFileBytes = kArchiverMaxFileBytes;
  bounds.timeoutMilliseconds = scratch.timeoutMilliseconds;
  // Work files of the archiver stay in the folder too.
  bounds.environment = {"TMPDIR=" + folder.hostPath};
  const int status = platform::RunBoundedProgram(
      program, ArchiverArguments(row, ArgumentPath(archiveHost), ArgumentPath(folder.hostPath)),
      folder.hostPath + "/" + kOutputName, bounds);
  long got = -1;
  const bool interrupted = platform::PendingInterrupt() != 0;
  if (status != platform::kProgramTimedOut && !interrupted) {
    got = platform::ReadPrivateFile(folder, kDizMemberName.data(), buffer.data(), buffer.size());
  }
  platform::EmptyPrivateFolder(folder);
  if (got < 0) {
    const bool failed = !interrupted && status != 0;
    return {failed ? ReadOutcome::kUndecodable : ReadOutcome::kNoMember, 0};
  }
  return {ReadOutcome::kMember, static_cast<std::size_t>(got)};
}

// Returns the DOS-era code of a result: the length read, -7 no FILE_ID.DIZ,
// -8 no archiver, -9 no archive.
int16_t DosCode(DizResult result) {
  switch (result.outcome) {
    case DizOutcome::kRead: return static_cast<int16_t>(result.length);
    case DizOutcome::kNoMember: return -7;
    case DizOutcome::kUnreadable: return -7;
    case DizOutcome::kNoArchiver: return -8;
    case DizOutcome::kArchiveMissing: return -9;
  }
  return -7;
}

// Returns true when the text holds a character that shows: not a blank, a
// NUL, a control character, DEL or CP437's non-breaking space.
bool HasPrintable(std::span<const char> text) {
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if ((c > 0x20 && c < 0x7F) || (c >= 0x80 && c < 0xFF)) return true;
  }
  return false;
}

// Takes FILE_ID.DIZ from the archive open as source (at archiveHost): an
// operator's own program of the row's DOS name wins, else the row's
// built-in reader reads it. Returns kMember with the bytes read, kNoMember,
// or kUndecodable when the built-in reader cannot read the archive.
MemberRead ExtractMember(const ArchiveFormatRow& row, const std::string& archiveHost,
                         ByteSource& source, DizBuffer buffer) {
  const FoundArchiver& programs = ArchiverPrograms(row);
  if (!programs.operatorProgram.empty()) {
    return ExtractWithArchiver(programs.operatorProgram, row, archiveHost, buffer);
  }
  return row.read(source, buffer);
}

// An archive open for the look for its FILE_ID.DIZ: the handle (closed with
// it) and the host path the DOS path mapped to.
struct OpenArchive {
  OpenArchive() = default;
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;
  ~OpenArchive() {
    if (handle > 0) platform::FileClose(handle);
  }
  int handle = -1;
  std::string host;
};

// Opens the archive at the DOS path, mapped once, as a regular file (a
// FIFO or a device is never waited on), else on the drive of MainVBBSDir.
// Returns the DOS path it was found at, or "" when neither opens.
std::string OpenArchiveFile(const char* archivePath, OpenArchive* archive) {
  archive->handle = platform::FileOpenRegular(archivePath, &archive->host);
  if (archive->handle > 0) return archivePath;
  const std::string other = std::string(scratch.mainVBBSDir, DriveLength(scratch.mainVBBSDir)) +
                            (archivePath + DriveLength(archivePath));
  archive->handle = platform::FileOpenRegular(other.c_str(), &archive->host);
  return archive->handle > 0 ? other : std::string();
}

}  // namespace

void SetUpScratchDirectory(const ConverterSettings& settings) {
  platform::RemovePrivateFolder(&scratch.folder);
  CopySetting(scratch.temp, settings.TEMP);
  CopySetting(scratch.mainVBBSDir, settings.MainVBBSDir);
  scratch.ready = false;
  scratch.created = false;
  if (settings.UseDIZ[0] != 'Y' && settings.UseDIZ[0] != 'y') return;
  // The private folder, and TEMP when this run made it, go at any end.
  platform::AddExitHook(RemoveScratchDirectory);
  if (!platform::PathExists(scratch.temp)) {
    // Another run may make it a moment before: then that folder serves, and
    // the last run to leave it empty removes it.
    if (platform::DirMake(scratch.temp) != 0 && !platform::IsDirectory(scratch.temp)) {
      ReportVBBSError(kTempNotCreated, "TEMP directory could not be created", scratch.temp);
    }
    scratch.created = true;
  }
  // Without the private folder (TEMP is a file, or not writable) only the
  // built-in reader serves.
  platform::MakePrivateFolder(scratch.temp, &scratch.folder);
  scratch.ready = true;
}

void RemoveScratchDirectory() {
  platform::RemovePrivateFolder(&scratch.folder);
  scratch.ready = false;
  if (!scratch.created) return;
  platform::DirRemove(scratch.temp);
  scratch.created = false;
}

void SetArchiverTimeoutForTesting(int milliseconds) {
  scratch.timeoutMilliseconds = milliseconds > 0 ? milliseconds : kArchiverTimeoutMilliseconds;
}

DizResult ReadArchiveDescription(const char* archivePath, DizBuffer buffer) {
  if (!scratch.ready) return {DizOutcome::kNoMember};

  // A missing archive is looked for once more on the drive of MainVBBSDir.
  // Only a regular file is an archive: a FIFO or a device is never opened
  // for reading. An archive there that cannot be opened (no permission) is
  // no missing one.
  OpenArchive archive;
  const std::string path = OpenArchiveFile(archivePath, &archive);
  if (path.empty()) {
    return {platform::IsRegularFile(archivePath) ? DizOutcome::kUnreadable
                                                 : DizOutcome::kArchiveMissing};
  }
  FileSource source(archive.handle);
  const ArchiveFormatRow* row = FindArchiveFormat(path.c_str(), source);
  if (row == nullptr) return {DizOutcome::kNoArchiver};

  const MemberRead read = ExtractMember(*row, archive.host, source, buffer);
  if (read.outcome == ReadOutcome::kUndecodable) return {DizOutcome::kUnreadable};
  if (read.outcome != ReadOutcome::kMember) return {DizOutcome::kNoMember};
  // A member of blanks, NULs and control characters only describes nothing;
  // the listing keeps the first 2047 bytes as its text, so they must show.
  const std::size_t kept = std::min(read.length, buffer.size() - 1);
  if (!HasPrintable(buffer.first(kept))) return {DizOutcome::kNoMember, 0, DizMiss::kBlank};
  return {DizOutcome::kRead, read.length};
}

int16_t ExtractArchiveDescription(const char* archivePath, char* buffer) {
  return DosCode(ReadArchiveDescription(archivePath, DizBuffer(buffer, kDizBufferSize)));
}

DizResult ExtractFileDescription(const char* directory, const char* fileName, DizBuffer buffer) {
  // The name as MakeFilePath takes it: up to its first blank.
  const std::size_t nameLength = std::strcspn(fileName, " ");
  const char* separator = std::strpbrk(fileName, "\\/:");
  if (separator != nullptr && static_cast<std::size_t>(separator - fileName) < nameLength) {
    return {DizOutcome::kNoArchiver};
  }
  const int length = MakeFilePathLength(directory, fileName);
  if (length < 0 || static_cast<std::size_t>(length) >= kArchivePathSize) {
    return {DizOutcome::kNoArchiver};
  }
  char archivePath[kArchivePathSize];
  if (MakeFilePath(directory, fileName, archivePath) != 0) return {DizOutcome::kNoArchiver};
  return ReadArchiveDescription(archivePath, buffer);
}

}  // namespace areaxfer
