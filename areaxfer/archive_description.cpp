// Descriptions from the FILE_ID.DIZ inside archives: the scratch directory
// and the outside archivers that extract the member into it.
#include "areaxfer/archive_description.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/system.h"
#include "settings/helpers.h"
#include "vbbsdata/vbbsdata.h"

// Where the archiver stand-ins lie, relative to the folder of the running
// program (the build tree keeps the same layout as an installation).
#ifndef SYSMIG_ARCHIVERS_DIR
#define SYSMIG_ARCHIVERS_DIR "../libexec/sysmig/archivers"
#endif

namespace {

constexpr int16_t kNoMember = -7;
constexpr int16_t kNoArchiver = -8;
constexpr int16_t kNoArchive = kArchiveNotFound;
constexpr int16_t kTempNotCreated = 8;
constexpr std::size_t kLoadBufferSize = 2048;
constexpr std::size_t kSettingSize = 64;
constexpr std::size_t kArchivePathSize = 260;

constexpr const char* kDizName = "FILE_ID.DIZ";
constexpr const char* kSdiName = "DESC.SDI";
constexpr const char* kOutputName = "XFERTMP";

// What SetUpScratchDirectory remembers for the rest of the run.
struct ScratchState {
  char temp[kSettingSize] = {};
  char mainVBBSDir[kSettingSize] = {};
  bool ready = false;    // the scratch directory stands: archivers may run
  bool created = false;  // this run made it
};

ScratchState scratch;

// The archivers that extract members.
enum class Archiver { kNone, kPkunzip, kArj, kLharc, kPkxarc };

void CopySetting(char* out, const char* value) {
  std::size_t n = 0;
  for (; n < kSettingSize - 1 && value[n] != '\0'; ++n) out[n] = value[n];
  out[n] = '\0';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Returns the length of the drive part of a DOS path: 2 for "X:...", else 0.
std::size_t DriveLength(const char* path) {
  return (path[0] != '\0' && path[1] == ':') ? 2 : 0;
}

// Returns the extension of a DOS path, dot included, or "" when its file
// name has none: from the last '.' after the last separator.
const char* Extension(const char* path) {
  const char* name = path + DriveLength(path);
  for (const char* p = name; *p != '\0'; ++p) {
    if (IsSeparator(*p)) name = p + 1;
  }
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr ? dot : name + std::strlen(name);
}

// The scratch file path TEMP\name. TEMP is taken whole, blanks included, so
// that the files lie in the very directory that was made.
std::string ScratchPath(const char* name) {
  std::string path = scratch.temp;
  if (path.empty() || !IsSeparator(path.back())) path += '\\';
  return path + name;
}

void DeleteScratchFiles() {
  for (const char* name : {kDizName, kSdiName, kOutputName}) {
    platform::FileDelete(ScratchPath(name).c_str());
  }
}

// Returns true when a file (not a directory) exists at the DOS path.
bool FileExists(const char* path) {
  return platform::PathExists(path) && !platform::IsDirectory(path);
}

// Compares the path's extension with an upper-case one over 4 characters
// (the dot and three letters), without regard to case.
bool HasExtension(const char* path, const char* extension) {
  const char* ext = Extension(path);
  for (std::size_t i = 0; i < 4; ++i) {
    if (UpperAscii(ext[i]) != extension[i]) return false;
    if (ext[i] == '\0') break;
  }
  return true;
}

// Chooses the archiver by the extension, and for an .EXE by the signature
// of the self-extracting archive (ZIP first).
Archiver ChooseArchiver(const char* path) {
  if (HasExtension(path, ".ZIP")) return Archiver::kPkunzip;
  if (HasExtension(path, ".ARJ")) return Archiver::kArj;
  if (HasExtension(path, ".LZH")) return Archiver::kLharc;
  if (HasExtension(path, ".ARC")) return Archiver::kPkxarc;
  if (HasExtension(path, ".EXE")) {
    if (IsZipSelfExtractor(path) == 0) return Archiver::kPkunzip;
    if (IsArjSelfExtractor(path) == 0) return Archiver::kArj;
  }
  return Archiver::kNone;
}

const char* ProgramName(Archiver archiver) {
  switch (archiver) {
    case Archiver::kPkunzip: return "PKUNZIP";
    case Archiver::kArj: return "ARJ";
    case Archiver::kLharc: return "LHARC";
    case Archiver::kPkxarc: return "PKXARC";
    case Archiver::kNone: break;
  }
  return "";
}

// Returns the host path of the archiver: a program of exactly that name on
// PATH (an operator's own), else the stand-in shipped with this program. A
// program found under the lower-case name is a host archiver with another
// command line (the Linux arj), so it is not taken.
std::string FindArchiver(const char* name) {
  const std::string executableDir = platform::ExecutableDirectory();
  const std::string standIns =
      executableDir.empty() ? std::string() : executableDir + "/" + SYSMIG_ARCHIVERS_DIR;
  std::vector<std::string> extraDirs;
  if (!standIns.empty()) extraDirs.push_back(standIns);
  std::string found = platform::FindProgram(name, extraDirs);
  const std::size_t slash = found.rfind('/');
  const std::string base = slash == std::string::npos ? found : found.substr(slash + 1);
  if (base == name) return found;
  return standIns.empty() ? std::string() : standIns + "/" + name;
}

// The archivers found so far, each with the PATH it was looked up under
// (looked up again when PATH changes).
struct FoundArchiver {
  std::string searchPath;
  std::string program;
  bool known = false;
};

FoundArchiver foundArchivers[5];

const std::string& ArchiverProgram(Archiver archiver) {
  FoundArchiver& found = foundArchivers[static_cast<int>(archiver)];
  const char* path = platform::GetEnv("PATH");
  const std::string searchPath = path != nullptr ? path : "";
  if (!found.known || found.searchPath != searchPath) {
    found.program = FindArchiver(ProgramName(archiver));
    found.searchPath = searchPath;
    found.known = true;
  }
  return found.program;
}

// A host path handed to an archiver never begins with '-', so that it is
// never taken for an option.
std::string ArgumentPath(const std::string& hostPath) {
  return (!hostPath.empty() && hostPath[0] == '-') ? "./" + hostPath : hostPath;
}

// Builds the argument vector of the archiver's command line:
//   PKUNZIP <archive> FILE_ID.DIZ DESC.SDI <scratch>
//   ARJ e <archive> <scratch> FILE_ID.DIZ DESC.SDI
//   LHARC x <archive> <scratch> FILE_ID.DIZ DESC.SDI
//   PKXARC -e <archive> <scratch> FILE_ID.DIZ DESC.SDI
std::vector<std::string> Arguments(Archiver archiver, const std::string& archive,
                                   const std::string& scratchDir) {
  switch (archiver) {
    case Archiver::kPkunzip: return {archive, kDizName, kSdiName, scratchDir};
    case Archiver::kArj: return {"e", archive, scratchDir, kDizName, kSdiName};
    case Archiver::kLharc: return {"x", archive, scratchDir, kDizName, kSdiName};
    case Archiver::kPkxarc: return {"-e", archive, scratchDir, kDizName, kSdiName};
    case Archiver::kNone: break;
  }
  return {};
}

// Runs the archiver on the archive (DOS path) with its output in XFERTMP.
// The result of the run is not looked at: the member tells.
void RunArchiver(Archiver archiver, const char* archivePath) {
  std::string archiveHost;
  std::string scratchHost;
  std::string outputHost;
  if (platform::MapDosPath(archivePath, &archiveHost) != 0 ||
      platform::MapDosPath(scratch.temp, &scratchHost) != 0 ||
      platform::MapDosPath(ScratchPath(kOutputName).c_str(), &outputHost) != 0) {
    return;
  }
  const std::string& program = ArchiverProgram(archiver);
  if (program.empty()) return;
  platform::RunProgram(
      program, Arguments(archiver, ArgumentPath(archiveHost), ArgumentPath(scratchHost)), outputHost);
}

// Reads at most kLoadBufferSize bytes of the extracted member into buffer.
// Returns the bytes read, or -7 when the member cannot be opened.
int16_t ReadMember(char* buffer) {
  const int handle = platform::FileOpen(ScratchPath(kDizName).c_str(),
                                        platform::kAccessRead | platform::kShareDenyNone);
  if (handle < 0) return kNoMember;
  std::size_t total = 0;
  while (total < kLoadBufferSize) {
    const long got = platform::FileRead(handle, buffer + total, kLoadBufferSize - total);
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  platform::FileClose(handle);
  return static_cast<int16_t>(total);
}

}  // namespace

void SetUpScratchDirectory(const ConverterSettings& settings) {
  CopySetting(scratch.temp, settings.TEMP);
  CopySetting(scratch.mainVBBSDir, settings.MainVBBSDir);
  scratch.ready = false;
  scratch.created = false;
  if (settings.UseDIZ[0] != 'Y' && settings.UseDIZ[0] != 'y') return;
  if (!platform::PathExists(scratch.temp)) {
    if (platform::DirMake(scratch.temp) != 0) {
      ReportVBBSError(kTempNotCreated, "TEMP directory could not be created", scratch.temp);
    }
    scratch.created = true;
  }
  scratch.ready = true;
}

void RemoveScratchDirectory() {
  if (!scratch.created) return;
  platform::DirRemove(scratch.temp);
  scratch.created = false;
  scratch.ready = false;
}

int16_t ExtractArchiveDescription(const char* archivePath, char* buffer) {
  // Without a scratch directory set up there is no place to delete in.
  if (!scratch.ready) return kNoMember;
  DeleteScratchFiles();

  // A missing archive is looked for once more on the drive of MainVBBSDir.
  std::string path = archivePath;
  if (!FileExists(path.c_str())) {
    path = std::string(scratch.mainVBBSDir, DriveLength(scratch.mainVBBSDir)) +
           (archivePath + DriveLength(archivePath));
    if (!FileExists(path.c_str())) return kNoArchive;
  }

  const Archiver archiver = ChooseArchiver(path.c_str());
  if (archiver == Archiver::kNone) return kNoArchiver;

  RunArchiver(archiver, path.c_str());
  const int16_t result = ReadMember(buffer);
  DeleteScratchFiles();
  return result;
}

int16_t ExtractFileDescription(const char* directory, const char* fileName, char* buffer) {
  // The name as MakeFilePath takes it: up to its first blank.
  const std::size_t nameLength = std::strcspn(fileName, " ");
  const char* separator = std::strpbrk(fileName, "\\/:");
  if (separator != nullptr && static_cast<std::size_t>(separator - fileName) < nameLength) {
    return kNoArchiver;
  }
  const int length = MakeFilePathLength(directory, fileName);
  if (length < 0 || static_cast<std::size_t>(length) >= kArchivePathSize) return kNoArchiver;
  char archivePath[kArchivePathSize];
  if (MakeFilePath(directory, fileName, archivePath) != 0) return kNoArchiver;
  return ExtractArchiveDescription(archivePath, buffer);
}
