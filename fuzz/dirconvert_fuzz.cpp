// The whole DIR conversion over a VBBS installation made from the input:
// DATABASE.CFG, DBGROUP.CFG and, for the first databases it names, their
// .DAT records and .BIN long descriptions. FILE_ID.DIZ and the conference
// update are off, so the run reads only what the input gives.
//
// Input: control bytes, then DATABASE.CFG, DBGROUP.CFG and pairs of .DAT and
// .BIN files, all parted by the separator.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "areaxfer/converter_settings.h"
#include "areaxfer/dir_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/console.h"
#include "vbbsdata/vbbs_fixture.h"
#include "vbbsdata/vbbsdata.h"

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
  for (const std::string& dir : {genDir, dbDir}) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directories(dir, ignored);
  }
  vbbsfixture::WriteMainFile(*vbbs, "DATABASE.CFG", parts[1]);
  vbbsfixture::WriteMainFile(*vbbs, "DBGROUP.CFG", parts[2]);
  for (std::size_t i = 0; i < kDatabaseFiles; ++i) {
    const std::string name = DatabaseName(parts[1], i);
    if (name.empty()) continue;
    platform::testing::WriteHostFile(dbDir + "/" + name + ".DAT", parts[3 + 2 * i]);
    platform::testing::WriteHostFile(dbDir + "/" + name + ".BIN", parts[4 + 2 * i]);
  }

  ConverterSettings settings;
  std::memset(&settings, 0, sizeof settings);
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

  static char loadBuffer[kDescriptionBufferSize];
  const std::set<int> before = fuzzsupport::OpenDescriptors();
  vbbsfixture::ResetVBBSLibrary();
  const int status = fuzzsupport::RunToEnd([&] {
    SetVBBSMainDir(vbbs->mainDir.c_str());
    ConvertFileDatabases(settings, loadBuffer);
  });
  platform::ConsoleFlush();
  vbbsfixture::ResetVBBSLibrary();
  const int leaked = fuzzsupport::CloseOpenedSince(before);
  // A run that returned has closed every file it opened.
  if (status < 0) Check(leaked == 0, "no file left open after a finished conversion");
  Check(status != 90 && status != 98, "the converter calls the VBBS readers in order");

  // What was written is a DIR file: its heading box, then file lines each
  // followed by at most 59 continuation lines of 77 characters.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(genDir, error)) {
    const std::string dir = platform::testing::ReadHostFile(entry.path().string());
    if (status >= 0) continue;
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
  return 0;
}
