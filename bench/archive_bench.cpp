// FILE_ID.DIZ extraction over a few thousand small archives, against the
// floor of this design: a shell loop that runs the same unzip command
// directly, once per archive.
//
//   build/bench/archive_bench
//
// Each iteration goes through every archive once; items per second are
// archives per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "areaxfer/archive_description.h"
#include "areaxfer/converter_settings.h"
#include "platform/system.h"
#include "platform/test_support.h"

namespace {

constexpr int kArchives = 2000;

// Drive V: with kArchives copies of a real upload (a 2.4 KB ZIP holding a
// 168-byte FILE_ID.DIZ) in V:\FILES and the scratch directory V:\TEMP.
struct Uploads {
  Uploads() {
    platform::SetEnv("SYSMIG_DRIVE_V", root.path().c_str());
    const std::string zip = platform::testing::ReadHostFile(
        SYSMIG_SOURCE_DIR "/testdata/realdata/archives/ARCH11.ZIP");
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
  }

  platform::testing::TempDir root;
  std::vector<std::string> dosPaths;
  ConverterSettings settings;
};

Uploads& TheUploads() {
  static Uploads uploads;
  return uploads;
}

void BM_ExtractArchiveDescription(benchmark::State& state) {
  Uploads& uploads = TheUploads();
  char buffer[2048];
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& path : uploads.dosPaths) {
      const int16_t n = ExtractArchiveDescription(path.c_str(), buffer);
      if (n != 168) {
        state.SkipWithError("FILE_ID.DIZ not extracted");
        return;
      }
      bytes += n;
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kArchives);
}

// Runs the shell loop body once for each archive in one shell, with the
// folder of the archives as $0 and the scratch directory as $1.
void RunShellLoop(benchmark::State& state, const std::string& body) {
  Uploads& uploads = TheUploads();
  const std::string loop = "for f in \"$0\"/*.ZIP; do " + body + " > \"$1/XFERTMP\" 2>&1; done; exit 0";
  const std::vector<std::string> args = {"-c", loop, uploads.root / "FILES", uploads.root / "TEMP"};
  for (auto _ : state) {
    if (platform::RunProgram("/bin/sh", args, "/dev/null") != 0) {
      state.SkipWithError("shell loop failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kArchives);
}

// The floor: one shell runs unzip for each archive with the stand-in's
// options and the same redirection of its output.
void BM_UnzipShellLoop(benchmark::State& state) {
  RunShellLoop(state,
               "unzip -o -j -C -qq \"$f\" FILE_ID.DIZ DESC.SDI '*/FILE_ID.DIZ' '*/DESC.SDI' -d \"$1\"");
}

// The stand-in alone, run by a shell loop: what areaxfer adds on top of it
// is the difference to BM_ExtractArchiveDescription.
void BM_StandInShellLoop(benchmark::State& state) {
  RunShellLoop(state, "'" + platform::ExecutableDirectory() +
                          "/../libexec/sysmig/archivers/PKUNZIP' \"$f\" FILE_ID.DIZ DESC.SDI \"$1\"");
}

// Wall-clock time: the work is done by the child processes.
BENCHMARK(BM_ExtractArchiveDescription)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UnzipShellLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StandInShellLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
