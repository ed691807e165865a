// The whole DIR conversion over a VBBS installation made from the input:
// DATABASE.CFG, DBGROUP.CFG and, for the first databases it names, their
// .DAT records and .BIN long descriptions. The control bytes also turn
// FILE_ID.DIZ extraction (there are no archives: the run reads only what
// the input gives) and the conference update (a directory list and a
// download path list) on. A run the VBBS library ends is finished as the
// program's exit hook finishes it, and its DIR file must hold exactly the
// files converted before the end.
//
// Input: control bytes, then DATABASE.CFG, DBGROUP.CFG and pairs of .DAT and
// .BIN files, all parted by the separator.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "areaxfer/archive_description.h"
#include "areaxfer/areaxfer_run.h"
#include "areaxfer/converter_settings.h"
#include "areaxfer/dir_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/console.h"
#include "testing/vbbs_fixture.h"
#include "vbbsdata/vbbsdata.h"

using namespace areaxfer;  // the harness drives the program library directly

namespace {

using fuzzsupport::Check;

constexpr std::size_t kDatabaseFiles = 4;  // databases whose .DAT and .BIN the input gives

vbbsfixture::VBBSInstall* vbbs = nullptr;

// Returns the database name of entry i of a DATABASE.CFG text, or "" when
// there is none or it cannot be a host file name.
std::string DatabaseName(const std::string& cfg, std::size_t i) {
  const std::size_t at = i * sizeof(VBBSDbConfig);
  if (at + sizeof(VBBSDbConfig) > cfg.size()) return "";
  std::string name = cfg.substr(at, 8);
  name = name.substr(0, name.find('\0'));
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos) {
    return "";
  }
  return name;
}

// The characters a listing must keep from a description: all but blanks,
// line breaks and end-of-file characters, the first one in capitals.
std::string Kept(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '\r' && c != '\n' && c != '\x1A') kept += c;
  }
  if (!kept.empty() && kept[0] >= 'a' && kept[0] <= 'z') kept[0] = static_cast<char>(kept[0] - 32);
  return kept;
}

// The text of a fixed field up to its NUL, trailing blanks dropped.
std::string Trimmed(const char* field, std::size_t width) {
  std::string text(field, strnlen(field, width));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// One file as its DIR file lists it: the name column and the description
// lines, or as the database's records say it must be listed.
struct Listed {
  std::string name;         // the 12 name columns
  std::string description;  // kept characters of the description
  std::size_t lines = 0;    // description lines
};

// The files a database's .DAT and .BIN give, in order; false when the check
// does not apply to all of them (records cut short, descriptions past the
// end of the .BIN, names that hold line breaks): files then holds those up
// to the first such record.
bool ExpectedListing(const std::string& dat, const std::string& bin, std::vector<Listed>* files) {
  for (std::size_t at = 0; at + sizeof(VBBSFileRecord) <= dat.size();
       at += sizeof(VBBSFileRecord)) {
    VBBSFileRecord record;
    std::memcpy(&record, dat.data() + at, sizeof record);
    const int16_t status = record.status;
    const bool unused = Trimmed(record.description, sizeof record.description).empty() &&
                        Trimmed(record.fileName, sizeof record.fileName).empty();
    if (status != 0 || unused) continue;
    std::string name(record.fileName, strnlen(record.fileName, 12));
    if (name.find_first_of("\r\n") != std::string::npos) return false;
    // A control character of a file name is written as '_'.
    for (char& c : name) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    }
    name.resize(12, ' ');
    const std::string shortText = Trimmed(record.description, sizeof record.description);
    std::string longText;
    const int32_t binLength = record.binLength;
    const int32_t binOffset = record.binOffset;
    if (binLength > 1) {
      const std::size_t start = shortText.empty() ? 0 : shortText.size() + 1;
      const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(binLength) - 1,
                                                       kDescriptionBufferSize - 1 - start);
      if (binOffset < 0) return false;
      if (static_cast<std::size_t>(binOffset) < bin.size()) {
        if (binOffset + length > bin.size()) return false;
        longText = bin.substr(static_cast<std::size_t>(binOffset), length);
        longText = longText.substr(0, longText.find('\0'));
      }
    }
    files->push_back({name, Kept(shortText + longText)});
  }
  return dat.size() % sizeof(VBBSFileRecord) == 0;
}

// Checks that listed holds the expected files in order, each with the
// characters of its description (cut only after 59 continuation lines).
void CheckListedAsExpected(const std::vector<Listed>& listed, const std::vector<Listed>& expected) {
  for (std::size_t f = 0; f < listed.size() && f < expected.size(); ++f) {
    Check(listed[f].name == expected[f].name, "file name in columns 1-12");
    const std::string& got = listed[f].description;
    const std::string& want = expected[f].description;
    Check(want.compare(0, got.size(), got) == 0, "description as the records give it");
    if (listed[f].lines <= kMaxContinuationLines) Check(got == want, "whole description listed");
  }
}

// The DIR file paths of a directory list's records.
std::vector<std::string> ListedDirFiles(const std::string& list) {
  std::vector<std::string> paths;
  for (std::size_t at = 0; at + 96 <= list.size(); at += 96) {
    std::string path = list.substr(at, 30);
    paths.push_back(path.substr(0, path.find_last_not_of(' ') + 1));
  }
  return paths;
}

// The files a DIR file lists.
std::vector<Listed> Listing(const std::string& dir) {
  std::vector<Listed> files;
  std::size_t at = 0;
  for (int heading = 0; heading < 5 && at < dir.size(); ++heading) at = dir.find("\r\n", at) + 2;
  std::string text;
  while (at < dir.size()) {
    const std::size_t end = dir.find("\r\n", at);
    const std::string line = dir.substr(at, end - at);
    at = end + 2;
    if (line.rfind(std::string(31, ' ') + "| ", 0) == 0) {
      text += line.substr(33);
    } else {
      if (!files.empty()) files.back().description = Kept(text);
      files.push_back({line.substr(0, 12), ""});
      text = line.size() >= 44 ? line.substr(line.size() - 44) : line;
    }
    ++files.back().lines;
  }
  if (!files.empty()) files.back().description = Kept(text);
  return files;
}

// Copies up to most characters of text into a settings field.
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InterceptProgramEnd();
  vbbs = new vbbsfixture::VBBSInstall('V');
  vbbsfixture::MapDrive(*vbbs);
  vbbsfixture::WriteSysPaths(*vbbs);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts =
      fuzzsupport::SplitInput(data, size, 3 + 2 * kDatabaseFiles);
  FuzzedDataProvider control(reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());

  const std::string genDir = vbbs->root.path() + "/PCB/GEN";
  const std::string dbDir = vbbs->Host(vbbs->databaseDir);
  const std::string dirList = vbbs->root.path() + "/PCB/DIR.LST";
  const std::string dlPathList = vbbs->root.path() + "/PCB/DLPATH.LST";
  const std::string temp = vbbs->root.path() + "/TEMP";
  for (const std::string& dir : {genDir, dbDir}) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directories(dir, ignored);
  }
  for (const std::string& path : {dirList, dlPathList, temp}) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  vbbsfixture::WriteMainFile(*vbbs, "DATABASE.CFG", parts[1]);
  vbbsfixture::WriteMainFile(*vbbs, "DBGROUP.CFG", parts[2]);
  for (std::size_t i = 0; i < kDatabaseFiles; ++i) {
    const std::string name = DatabaseName(parts[1], i);
    if (name.empty()) continue;
    platform::testing::WriteHostFile(dbDir + "/" + name + ".DAT", parts[3 + 2 * i]);
    platform::testing::WriteHostFile(dbDir + "/" + name + ".BIN", parts[4 + 2 * i]);
  }

  // A fresh run record for every input (the record holds the journal, which
  // is not copied); the one before is dropped.
  static std::unique_ptr<AreaxferRun> run;
  run = std::make_unique<AreaxferRun>();
  ConverterSettings& settings = run->settings;
  Put(settings.MainVBBSDir, "V:\\VBBS");
  Put(settings.UseDIZ, "N");
  Put(settings.UpdatePCBDir, "N");
  Put(settings.DirListPath, "V:\\PCB\\GEN");
  Put(settings.TEMP, "V:\\TEMP");
  settings.skipCdFlag = control.ConsumeBool();
  Put(settings.SkipCDs, settings.skipCdFlag ? "Y" : "N");
  settings.limit = control.ConsumeBool() ? control.ConsumeIntegralInRange<int16_t>(-1, 6) : 32767;
  settings.sortValue = 1;
  if (control.ConsumeBool()) Put(settings.DirFilter, control.ConsumeRandomLengthString(8));
  if (control.ConsumeBool()) Put(settings.DriveFilter, control.ConsumeRandomLengthString(2));
  const bool useDiz = control.ConsumeBool();
  if (useDiz) Put(settings.UseDIZ, "Y");
  const bool update = control.ConsumeBool();
  if (update) {
    Put(settings.UpdatePCBDir, "Y");
    Put(run->conference.dirListFile, "V:\\PCB\\DIR.LST");
    Put(run->conference.dlPathListFile, "V:\\PCB\\DLPATH.LST");
    run->conference.downloadPaths = true;
  }

  const std::set<int> before = fuzzsupport::OpenDescriptors();
  vbbsfixture::ResetVBBSLibrary();
  const int status = fuzzsupport::RunToEnd([&] {
    SetVBBSMainDir(vbbs->mainDir.c_str());
    if (useDiz) {
      SetUpScratchDirectory(settings);
      run->scratchSetUp = true;
    }
    ConvertFileDatabases(*run);
  });
  // What the DIR file being written at a fatal end holds before the end is
  // finished as the exit hook finishes it.
  const std::string endedIn = run->dir.handle >= 0 ? run->dir.path : "";
  const int32_t listedBeforeTheEnd = run->dir.listed;
  FinishRun(*run);
  Check(!platform::testing::HostPathExists(temp), "the scratch directory the run made is gone");
  platform::ConsoleFlush();
  vbbsfixture::ResetVBBSLibrary();
  const int leaked = fuzzsupport::CloseOpenedSince(before);
  // A run that returned has closed every file it opened.
  if (status < 0) Check(leaked == 0, "no file left open after a finished conversion");
  Check(status != 90 && status != 98, "the converter calls the VBBS readers in order");

  // What was written is a DIR file, also after a fatal end: its heading box,
  // then file lines each followed by at most 59 continuation lines of 77
  // characters.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(genDir, error)) {
    const std::string dir = platform::testing::ReadHostFile(entry.path().string());
    Check(dir.rfind("\r\n\xC9", 0) == 0, "DIR file begins with its heading");
    Check(dir.size() >= 2 && dir.compare(dir.size() - 2, 2, "\r\n") == 0, "last line ended");
    int continuations = 0;
    for (std::size_t at = 0; at < dir.size();) {
      std::size_t end = dir.find("\r\n", at);
      if (end == std::string::npos) end = dir.size();
      const std::string line = dir.substr(at, end - at);
      at = end + 2;
      if (line.rfind(std::string(31, ' ') + "| ", 0) != 0) {
        continuations = 0;
        continue;
      }
      Check(line.size() == 77, "continuation line of 77 characters");
      Check(++continuations <= kMaxContinuationLines, "at most 59 continuation lines");
    }
  }

  // With the conference update on, every DIR file written has its whole
  // directory list record and download path line, and nothing else is
  // listed.
  std::size_t dirFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(genDir, error)) {
    (void)entry;
    ++dirFiles;
  }
  if (update) {
    const std::string list = platform::testing::ReadHostFile(dirList);
    const std::string lines = platform::testing::ReadHostFile(dlPathList);
    Check(list.size() % 96 == 0, "whole directory list records");
    Check(lines.empty() || lines.compare(lines.size() - 2, 2, "\r\n") == 0, "whole lines");
    Check(list.size() / 96 == dirFiles, "one directory list record per DIR file");
    std::size_t lineCount = 0;
    for (std::size_t at = lines.find("\r\n"); at != std::string::npos;
         at = lines.find("\r\n", at + 2)) {
      ++lineCount;
    }
    Check(lineCount == dirFiles, "one download path line per DIR file");
    for (const std::string& path : ListedDirFiles(list)) {
      Check(path.rfind("V:\\PCB\\GEN\\", 0) == 0, "record of a DIR file in DirListPath");
      Check(platform::testing::HostPathExists(genDir + "/" + path.substr(11)),
            "a listed DIR file was written");
    }
  }

  // After a fatal end the DIR file being written holds exactly the files
  // listed before it, the first files of its database.
  if (status >= 0 && !endedIn.empty()) {
    const std::string file = endedIn.substr(endedIn.rfind('\\') + 1);
    const std::vector<Listed> listed =
        Listing(platform::testing::ReadHostFile(genDir + "/" + file));
    Check(listed.size() == static_cast<std::size_t>(listedBeforeTheEnd),
          "the DIR file holds every file converted before the end");
    for (std::size_t i = 0; i < kDatabaseFiles; ++i) {
      if (DatabaseName(parts[1], i) != file) continue;
      std::vector<Listed> expected;
      ExpectedListing(parts[3 + 2 * i], parts[4 + 2 * i], &expected);
      CheckListedAsExpected(listed, expected);
      break;
    }
  }

  // Every file the records list stands in its DIR file, in order, with the
  // characters of its description (cut only after 59 continuation lines).
  if (status >= 0) return 0;
  std::vector<std::string> names;  // the DIR file names, up to the first blank
  for (std::size_t i = 0; i * sizeof(VBBSDbConfig) < parts[1].size(); ++i) {
    std::string name = parts[1].substr(i * sizeof(VBBSDbConfig), 8);
    name = name.substr(0, name.find('\0'));
    if (name.empty()) break;
    name = name.substr(0, name.find(' '));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  for (std::size_t i = 0; i < kDatabaseFiles; ++i) {
    const std::string name = DatabaseName(parts[1], i);
    if (name.empty() || name.find(' ') != std::string::npos) continue;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::count(names.begin(), names.end(), upper) != 1) continue;
    if (!platform::testing::HostPathExists(genDir + "/" + name)) continue;
    std::vector<Listed> expected;
    if (!ExpectedListing(parts[3 + 2 * i], parts[4 + 2 * i], &expected)) continue;
    const std::vector<Listed> listed =
        Listing(platform::testing::ReadHostFile(genDir + "/" + name));
    Check(listed.size() == expected.size(), "every listed file has its file line");
    CheckListedAsExpected(listed, expected);
  }
  return 0;
}
