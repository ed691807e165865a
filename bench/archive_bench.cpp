// FILE_ID.DIZ extraction over 2,000 copies of a small real ZIP: the built-in
// reader (the road a ZIP takes when no operator's PKUNZIP is on PATH)
// beside the stand-in road (the stand-ins put on PATH, as an operator's own
// archivers would be) and the floor of one outside archiver per file, a
// shell loop running unzip directly.
//
//   build/bench/archive_bench
//
// Each iteration goes through every archive once; items per second are
// archives per second. BM_BuiltInRoad also reports the process's peak
// memory (maxRssKB) after 500, 2,000 and 8,000 archives: it must stay flat.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "areaxfer/archive_description.h"
#include "areaxfer/converter_settings.h"
#include "platform/system.h"
#include "platform/test_support.h"

using namespace areaxfer;  // the harness drives the program library directly

namespace {

constexpr int kArchives = 2000;
const std::string kStandIns = SYSMIG_BINARY_DIR "/libexec/sysmig/archivers";

// Drive V: with kArchives copies of a real upload (a 2.3 KB ZIP holding a
// 168-byte deflated FILE_ID.DIZ) in V:\FILES and the scratch directory V:\TEMP.
struct Uploads {
  Uploads() {
    platform::SetEnv("SYSMIG_DRIVE_V", root.path().c_str());
    const std::string zip =
        platform::testing::ReadHostFile(SYSMIG_SOURCE_DIR "/testdata/realdata/archives/ARCH11.ZIP");
    for (int i = 0; i < kArchives; ++i) {
      const std::string name = "FILE" + std::to_string(i) + ".ZIP";
      platform::testing::WriteHostFile(root / ("FILES/" + name), zip);
      dosPaths.push_back("V:\\FILES\\" + name);
    }
    std::memset(&settings, 0, sizeof settings);
    std::strcpy(settings.MainVBBSDir, "V:\\VBBS");
    std::strcpy(settings.UseDIZ, "Y");
    std::strcpy(settings.TEMP, "V:\\TEMP");
    SetUpScratchDirectory(settings);
    const char* path = platform::GetEnv("PATH");
    savedPath = path != nullptr ? path : "";
  }

  platform::testing::TempDir root;
  std::vector<std::string> dosPaths;
  ConverterSettings settings;
  std::string savedPath;
};

Uploads& TheUploads() {
  static Uploads uploads;
  return uploads;
}

// Extracts every archive once per iteration; stops with an error unless
// each gives its 168 bytes.
void ExtractAll(benchmark::State& state, int count) {
  Uploads& uploads = TheUploads();
  char buffer[2048];
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const int16_t n = ExtractArchiveDescription(uploads.dosPaths[i % kArchives].c_str(), buffer);
      if (n != 168) {
        state.SkipWithError("FILE_ID.DIZ not extracted");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// The built-in reader; range(0) archives per iteration.
void BM_BuiltInRoad(benchmark::State& state) {
  Uploads& uploads = TheUploads();
  platform::SetEnv("PATH", uploads.savedPath.c_str());
  ExtractAll(state, static_cast<int>(state.range(0)));
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["maxRssKB"] = static_cast<double>(usage.ru_maxrss);
}

// The stand-in PKUNZIP over unzip, run as an operator's own archiver.
void BM_StandInRoad(benchmark::State& state) {
  Uploads& uploads = TheUploads();
  platform::SetEnv("PATH", (kStandIns + ":" + uploads.savedPath).c_str());
  ExtractAll(state, kArchives);
  platform::SetEnv("PATH", uploads.savedPath.c_str());
}

// Runs the shell loop body once for each archive in one shell, with the
// folder of the archives as $0 and a scratch folder as $1.
void RunShellLoop(benchmark::State& state, const std::string& body) {
  Uploads& uploads = TheUploads();
  platform::testing::TempDir scratch;
  const std::string loop =
      "for f in \"$0\"/*.ZIP; do " + body + " > \"$1/XFERTMP\" 2>&1; done; exit 0";
  const std::vector<std::string> args = {"-c", loop, uploads.root / "FILES", scratch.path()};
  for (auto _ : state) {
    if (platform::RunProgram("/bin/sh", args, "/dev/null") != 0) {
      state.SkipWithError("shell loop failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kArchives);
}

// The floor of one outside archiver per file: one shell runs unzip for each
// archive with the stand-in's options and the same redirection.
void BM_UnzipShellLoop(benchmark::State& state) {
  RunShellLoop(state, "unzip -o -j -C -qq \"$f\" FILE_ID.DIZ DESC.SDI -d \"$1\"");
}

// Wall-clock time: on the outside roads the work is done by child processes.
BENCHMARK(BM_BuiltInRoad)
    ->Arg(500)
    ->Arg(kArchives)
    ->Arg(4 * kArchives)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StandInRoad)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_UnzipShellLoop)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
