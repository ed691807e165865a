// The conversion of a large file database into a DIR file, against the
// floor of merely reading the same .DAT and .BIN files.
//
//   build/bench/dir_file_bench --benchmark_min_time=2 > /dev/null
// (the conversion writes its "Converting" lines to standard output; the
// figures go to the error output when standard output is redirected:
// use --benchmark_out=<file> to keep them).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "areaxfer/converter_settings.h"
#include "areaxfer/dir_file.h"
#include "bench/synthetic_database.h"
#include "platform/dos_file.h"
#include "testing/vbbs_fixture.h"
#include "vbbsdata/vbbsdata.h"

using namespace areaxfer;  // the harness drives the program library directly

namespace {

constexpr int kRecords = 20000;

// One installation for the whole run: database BIG with kRecords files, a
// third of them with a long description of about 400 characters.
struct BigInstall {
  BigInstall() {
    vbbsfixture::MapDrive(vbbs);
    vbbsfixture::WriteSysPaths(vbbs);
    vbbsfixture::WriteDbGroupCfg(vbbs, {vbbsfixture::MakeDbGroup('F', 'A')});
    vbbsfixture::WriteDatabaseCfg(
        vbbs, {vbbsfixture::MakeDbConfig(
                  {.name = "BIG", .filePath = "V:\\FILES\\", .description = "A big area"})});
    vbbsfixture::WriteDatabase(vbbs, "BIG", bench::SyntheticEntries(kRecords));
    MakeDirListPath();

    std::strcpy(settings.MainVBBSDir, "V:\\VBBS");
    std::strcpy(settings.UseDIZ, "N");
    std::strcpy(settings.UpdatePCBDir, "N");
    std::strcpy(settings.DirListPath, "V:\\PCB\\GEN");
    settings.skipCdFlag = true;
    settings.limit = 32767;
    settings.sortValue = 1;
  }

  void MakeDirListPath() {
    platform::DirMake("V:\\PCB");
    platform::DirMake("V:\\PCB\\GEN");
  }

  vbbsfixture::VBBSInstall vbbs;
  std::unique_ptr<AreaxferRun> run = std::make_unique<AreaxferRun>();
  ConverterSettings& settings = run->settings;
};

BigInstall& Install() {
  static auto* install = new BigInstall();
  return *install;
}

void BM_ConvertDatabase(benchmark::State& state) {
  BigInstall& install = Install();
  for (auto _ : state) {
    SetVBBSMainDir(install.vbbs.mainDir.c_str());
    ConvertFileDatabases(*install.run);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ConvertDatabase)->Unit(benchmark::kMillisecond);

// The floor: reading BIG.DAT and BIG.BIN whole, as cat would.
void BM_ReadInputFloor(benchmark::State& state) {
  Install();
  static char buffer[64 * 1024];
  for (auto _ : state) {
    for (const char* path : {"V:\\VBBS\\DB\\BIG.DAT", "V:\\VBBS\\DB\\BIG.BIN"}) {
      const int handle = platform::FileOpen(path, platform::kAccessRead | platform::kShareDenyNone);
      while (platform::FileRead(handle, buffer, sizeof buffer) > 0) {
      }
      platform::FileClose(handle);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadInputFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
