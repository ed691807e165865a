// FILE_ID.DIZ extraction, format by format: each built-in reader beside the
// host archiver on the same archives, copies of real uploads.
//
//   build/bench/archive_bench
//
// - BM_BuiltIn/<format>: ExtractArchiveDescription (no archiver on PATH)
//   over kCopies copies of the format's upload, each once an iteration.
// - BM_HostArchiver/<format>: the same copies, one shell loop running the
//   host archiver (unzip, arj, lha, nomarch) once for each to extract
//   FILE_ID.DIZ, its screen output into XFERTMP: one process per archive.
// - BM_BuiltInRoad/<n>: n reads of copies of ARCH11.ZIP in one process,
//   with the peak memory after them (maxRssKB): it must stay flat.
//
// Items per second are archives per second.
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

constexpr int kCopies = 500;

// One real upload for each reader, with the length of its FILE_ID.DIZ and
// the host archiver's command for "$f" into the folder "$1".
struct Format {
  const char* name;     // the benchmark's label
  const char* archive;  // the real upload
  const char* ext;
  int16_t dizLength;
  const char* host;
};

constexpr Format kFormats[] = {
    // Implode and Deflate members: libarchive reads FILE_ID.DIZ.
    {"ZIP libarchive (ARCH11)", "ARCH11.ZIP", "ZIP", 168,
     "unzip -o -j -C -qq \"$f\" FILE_ID.DIZ -d \"$1\""},
    // A Shrunk FILE_ID.DIZ: the program's own ZIP decoders.
    {"ZIP Shrink (ZN3MSGS)", "ZN3MSGS.ZIP", "ZIP", 291,
     "unzip -o -j -C -qq \"$f\" FILE_ID.DIZ -d \"$1\""},
    {"ARJ (PSSA411)", "PSSA411.ARJ", "ARJ", 327, "arj e -y \"$f\" \"$1/\" FILE_ID.DIZ"},
    {"LHA liblhasa (NM_112)", "NM_112.LZH", "LZH", 96, "lha -xqfiw=\"$1\" \"$f\" file_id.diz"},
    {"ARC (QWKLAY13)", "QWKLAY13.ARC", "ARC", 339, "(cd \"$1\" && nomarch -U \"$f\" FILE_ID.DIZ)"},
};

// Drive V: with kCopies copies of each format's upload in V:\F<format>, the
// scratch directory V:\TEMP and no archiver on PATH.
struct Uploads {
  Uploads() {
    platform::SetEnv("SYSMIG_DRIVE_V", root.path().c_str());
    for (std::size_t f = 0; f < std::size(kFormats); ++f) {
      const std::string bytes = platform::testing::ReadHostFile(
          std::string(SYSMIG_SOURCE_DIR) + "/testdata/realdata/archives/" + kFormats[f].archive);
      dosPaths.emplace_back();
      for (int i = 0; i < kCopies; ++i) {
        const std::string name = "FILE" + std::to_string(i) + "." + kFormats[f].ext;
        platform::testing::WriteHostFile(root / ("F" + std::to_string(f) + "/" + name), bytes);
        dosPaths.back().push_back("V:\\F" + std::to_string(f) + "\\" + name);
      }
    }
    std::memset(&settings, 0, sizeof settings);
    std::strcpy(settings.MainVBBSDir, "V:\\VBBS");
    std::strcpy(settings.UseDIZ, "Y");
    std::strcpy(settings.TEMP, "V:\\TEMP");
    SetUpScratchDirectory(settings);
    const char* path = platform::GetEnv("PATH");
    savedPath = path != nullptr ? path : "";
    platform::testing::WriteHostFile(emptyBin / ".keep", "");
  }

  platform::testing::TempDir root;
  platform::testing::TempDir emptyBin;
  std::vector<std::vector<std::string>> dosPaths;  // by format
  ConverterSettings settings;
  std::string savedPath;
};

Uploads& TheUploads() {
  static Uploads uploads;
  return uploads;
}

// Extracts count archives of format f once per iteration, inside the
// program; stops with an error unless each gives its FILE_ID.DIZ.
void ExtractAll(benchmark::State& state, std::size_t f, int count) {
  Uploads& uploads = TheUploads();
  platform::SetEnv("PATH", uploads.emptyBin.path().c_str());
  char buffer[2048];
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const int16_t n = ExtractArchiveDescription(uploads.dosPaths[f][i % kCopies].c_str(), buffer);
      if (n != kFormats[f].dizLength) {
        state.SkipWithError("FILE_ID.DIZ not extracted");
        break;
      }
    }
  }
  platform::SetEnv("PATH", uploads.savedPath.c_str());
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_BuiltIn(benchmark::State& state) {
  const auto f = static_cast<std::size_t>(state.range(0));
  state.SetLabel(kFormats[f].name);
  ExtractAll(state, f, kCopies);
}

// The built-in reader over range(0) copies of ARCH11.ZIP.
void BM_BuiltInRoad(benchmark::State& state) {
  ExtractAll(state, 0, static_cast<int>(state.range(0)));
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["maxRssKB"] = static_cast<double>(usage.ru_maxrss);
}

// One shell runs the host archiver of format range(0) for each copy, with
// the folder of the copies as $0 and a scratch folder as $1.
void BM_HostArchiver(benchmark::State& state) {
  const auto f = static_cast<std::size_t>(state.range(0));
  state.SetLabel(kFormats[f].name);
  Uploads& uploads = TheUploads();
  platform::testing::TempDir scratch;
  const std::string loop = "for f in \"$0\"/*; do " + std::string(kFormats[f].host) +
                           " > \"$1/XFERTMP\" 2>&1; rm -f \"$1\"/*; done; exit 0";
  const std::vector<std::string> args = {"-c", loop, uploads.root / ("F" + std::to_string(f)),
                                         scratch.path()};
  for (auto _ : state) {
    if (platform::RunProgram("/bin/sh", args, "/dev/null") != 0) {
      state.SkipWithError("shell loop failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kCopies);
}

// Wall-clock time: on the host archivers' road the work is done by child
// processes.
BENCHMARK(BM_BuiltIn)
    ->DenseRange(0, std::size(kFormats) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HostArchiver)
    ->DenseRange(0, std::size(kFormats) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_BuiltInRoad)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
