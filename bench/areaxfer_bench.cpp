// Speed of the whole file-area conversion: the real areaxfer program
// (/UP=N /UD=N, standard output a pipe) over a generated installation of 20
// databases of 10,000 records, a third of them with a long description,
// against the floor of reading the same .DAT and .BIN files with cat in the
// same run (read in blocks as cat reads them). Each run also reports the program's peak memory (through
// /usr/bin/time when present) for 20 databases of 1,000 and of 10,000
// records: it must not grow with the records.
//
//   build/bench/areaxfer_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/synthetic_database.h"
#include "platform/dos_file.h"
#include "platform/test_support.h"
#include "vbbsdata/program_fixture.h"
#include "vbbsdata/vbbs_fixture.h"

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::RunProcess;

using vbbsfixture::kAreaxfer;
const char kTime[] = "/usr/bin/time";
constexpr int kDatabases = 20;

// One generated installation per record count, kept for all runs.
struct Board {
  vbbsfixture::VBBSInstall vbbs;
  platform::testing::TempDir work;
  std::vector<std::string> inputFiles;  // host paths of every .DAT and .BIN
};

Board& BoardOf(int records) {
  static std::map<int, std::unique_ptr<Board>> boards;
  std::unique_ptr<Board>& board = boards[records];
  if (board) return *board;
  board = std::make_unique<Board>();
  Board& b = *board;
  vbbsfixture::WriteSysPaths(b.vbbs);
  vbbsfixture::WriteDbGroupCfg(b.vbbs, {vbbsfixture::MakeDbGroup('F', 'A')});
  std::vector<VBBSDbConfig> configs;
  for (int d = 0; d < kDatabases; ++d) {
    const std::string name = "AREA" + std::to_string(d);
    configs.push_back(vbbsfixture::MakeDbConfig(
        {.name = name, .filePath = "V:\\FILES\\" + name + "\\", .description = "Area " + name}));
    vbbsfixture::WriteDatabase(b.vbbs, name, bench::SyntheticEntries(records));
    b.inputFiles.push_back(b.vbbs.DatabaseFile(name + ".DAT"));
    b.inputFiles.push_back(b.vbbs.DatabaseFile(name + ".BIN"));
  }
  vbbsfixture::WriteDatabaseCfg(b.vbbs, configs);
  platform::testing::WriteHostFile(b.vbbs.Host("V:\\PCB\\GEN\\KEEP"), "");
  return b;
}

ProcessOptions OptionsFor(const Board& board) {
  ProcessOptions options = vbbsfixture::ProgramOptions(board.vbbs, board.work.path());
  options.timeoutSeconds = 300;
  return options;
}

std::vector<std::string> ProgramArgs(const Board& board) {
  return {"/UP=N", "/UD=N", "/VM=" + board.vbbs.mainDir, "/DL=V:\\PCB\\GEN"};
}

// range(1) = 1: the DIR files of the run before are deleted first (untimed),
// so the run creates them instead of truncating them.
void BM_AreaxferProgram(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const bool fresh = state.range(1) != 0;
  Board& board = BoardOf(records);
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      for (int d = 0; d < kDatabases; ++d) {
        std::remove(board.vbbs.Host("V:\\PCB\\GEN\\AREA" + std::to_string(d)).c_str());
      }
      state.ResumeTiming();
    }
    ProcessResult r = RunProcess(kAreaxfer, ProgramArgs(board), OptionsFor(board));
    if (r.status != 0) {
      state.SkipWithError(("areaxfer ended with " + std::to_string(r.status)).c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * records * kDatabases);

  // Peak memory of one more run, in kilobytes.
  if (platform::testing::HostPathExists(kTime)) {
    std::vector<std::string> args = {"-f", "%M", kAreaxfer};
    for (const std::string& a : ProgramArgs(board)) args.push_back(a);
    ProcessResult r = RunProcess(kTime, args, OptionsFor(board));
    state.counters["peakKB"] =
        std::stod(r.err.substr(r.err.find_last_of('\n', r.err.size() - 2) + 1));
  }
}

// The floor: every .DAT and .BIN file of the installation read whole in
// blocks of 128 KB, as cat reads them (without cat's own program start).
void BM_CatFloor(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  Board& board = BoardOf(records);
  static char buffer[128 * 1024];
  for (auto _ : state) {
    for (const std::string& path : board.inputFiles) {
      const int handle = platform::FileOpen(path.c_str(), platform::kAccessRead);
      while (platform::FileRead(handle, buffer, sizeof buffer) > 0) {
      }
      platform::FileClose(handle);
    }
  }
  state.SetItemsProcessed(state.iterations() * records * kDatabases);
}

}  // namespace

BENCHMARK(BM_AreaxferProgram)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatFloor)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// ---------------------------------------------------------------------------
// FILE_ID.DIZ descriptions in a whole run (UseDIZ on): the real areaxfer
// over one database of 5,000 listed files, each a copy of one of the real
// ZIP uploads that the built-in reader decodes (ARCH11, BBSLIST1, VBD_301A,
// CPMREAD), no archiver on PATH. Peak memory through /usr/bin/time for 1,000
// and 5,000 files: it must not grow with the archives.
// ---------------------------------------------------------------------------
namespace {

constexpr const char* kDizZips[] = {"ARCH11.ZIP", "BBSLIST1.ZIP", "VBD_301A.ZIP", "CPMREAD.ZIP"};

Board& DizBoardOf(int files) {
  static std::map<int, std::unique_ptr<Board>> boards;
  std::unique_ptr<Board>& board = boards[files];
  if (board) return *board;
  board = std::make_unique<Board>();
  Board& b = *board;
  vbbsfixture::WriteSysPaths(b.vbbs);
  vbbsfixture::WriteDbGroupCfg(b.vbbs, {vbbsfixture::MakeDbGroup('F', 'A')});
  vbbsfixture::WriteDatabaseCfg(
      b.vbbs, {vbbsfixture::MakeDbConfig(
                  {.name = "UPLOADS", .filePath = "V:\\FILES\\", .description = "Uploads"})});
  std::vector<std::string> zips;
  for (const char* name : kDizZips) {
    zips.push_back(platform::testing::ReadHostFile(std::string(SYSMIG_SOURCE_DIR) +
                                                   "/testdata/realdata/archives/" + name));
  }
  std::vector<vbbsfixture::FileEntry> entries;
  for (int i = 0; i < files; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    platform::testing::WriteHostFile(b.vbbs.Host("V:\\FILES\\" + name), zips[i % zips.size()]);
    entries.push_back({.fileName = name,
                       .description = "The VBBS description",
                       .fileSize = 2303,
                       .uploadDate = vbbsfixture::UploadDate("JAN", 5, 95)});
  }
  vbbsfixture::WriteDatabase(b.vbbs, "UPLOADS", entries);
  platform::testing::WriteHostFile(b.vbbs.Host("V:\\PCB\\GEN\\KEEP"), "");
  platform::testing::WriteHostFile(b.work / "bin/.keep", "");
  return b;
}

std::vector<std::string> DizProgramArgs(const Board& board) {
  return {"/UP=N", "/UD=Y", "/TEMP=V:\\TEMP", "/VM=" + board.vbbs.mainDir, "/DL=V:\\PCB\\GEN"};
}

// No host archiver on PATH: every archive goes through the built-in reader.
ProcessOptions DizOptionsFor(const Board& board) {
  ProcessOptions options = OptionsFor(board);
  options.env.push_back("PATH=" + (board.work / "bin"));
  return options;
}

void BM_AreaxferWithDiz(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  Board& board = DizBoardOf(files);
  for (auto _ : state) {
    ProcessResult r = RunProcess(kAreaxfer, DizProgramArgs(board), DizOptionsFor(board));
    if (r.status != 0) {
      state.SkipWithError(("areaxfer ended with " + std::to_string(r.status)).c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * files);
  if (platform::testing::HostPathExists(kTime)) {
    std::vector<std::string> args = {"-f", "%M", kAreaxfer};
    for (const std::string& a : DizProgramArgs(board)) args.push_back(a);
    ProcessResult r = RunProcess(kTime, args, DizOptionsFor(board));
    state.counters["peakKB"] =
        std::stod(r.err.substr(r.err.find_last_of('\n', r.err.size() - 2) + 1));
  }
}

}  // namespace

BENCHMARK(BM_AreaxferWithDiz)->Arg(1000)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);
