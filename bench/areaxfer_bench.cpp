// Speed of the whole file-area conversion: the real areaxfer program
// (/UP=N /UD=N, standard output a pipe) over a generated installation of 20
// databases of 10,000 records, a third of them with a long description,
// against the floor measured in the same run: reading the same .DAT and .BIN
// files once (in blocks as cat reads them) and writing as many bytes as the
// DIR files hold into new files, or over the files of the run before. Each
// run also reports the program's peak memory (through /usr/bin/time when
// present) for 20 databases of 1,000 and of 10,000 records: it must not grow
// with the records.
//
// Inputs that must not make the conversion slow: one .DAT of all-zero
// (unused) records against one of the same size of hidden records (status
// 1), SYSMIG_BENCH_DAT_MB megabytes each (64 when not set; 1024 for the
// figures in README.md), and a DBGROUP.CFG of SYSMIG_BENCH_GROUP_MB
// megabytes (64 when not set) with the group sought first or last, whose
// peak memory must not grow with the file.
//
//   build/bench/areaxfer_bench --benchmark_min_time=2
//   SYSMIG_BENCH_DAT_MB=1024 build/bench/areaxfer_bench --benchmark_filter=Blank
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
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

// One generated installation, kept for all runs.
struct Board {
  vbbsfixture::VBBSInstall vbbs;
  platform::testing::TempDir work;
  std::vector<std::string> inputFiles;  // host paths of every .DAT and .BIN
  int64_t records = 0;                  // in all its databases
};

// Returns the board kept for key, made by make the first time.
template <class Key, class Make>
Board& KeptBoard(const Key& key, Make make) {
  static std::map<Key, std::unique_ptr<Board>> boards;
  std::unique_ptr<Board>& board = boards[key];
  if (!board) {
    board = std::make_unique<Board>();
    vbbsfixture::WriteSysPaths(board->vbbs);
    platform::testing::WriteHostFile(board->vbbs.Host("V:\\PCB\\GEN\\KEEP"), "");
    make(*board);
  }
  return *board;
}

// Writes kDatabases databases of records synthetic entries each, and
// DATABASE.CFG naming them in group A.
void WriteAreas(Board& b, int records) {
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
  b.records = int64_t{records} * kDatabases;
}

// The board of 20 databases of records synthetic entries.
Board& BoardOf(int records) {
  return KeptBoard(records, [records](Board& b) {
    vbbsfixture::WriteDbGroupCfg(b.vbbs, {vbbsfixture::MakeDbGroup('F', 'A')});
    WriteAreas(b, records);
  });
}

ProcessOptions OptionsFor(const Board& board) {
  ProcessOptions options = vbbsfixture::ProgramOptions(board.vbbs, board.work.path());
  options.timeoutSeconds = 300;
  return options;
}

std::vector<std::string> ProgramArgs(const Board& board) {
  return {"/UP=N", "/UD=N", "/VM=" + board.vbbs.mainDir, "/DL=V:\\PCB\\GEN"};
}

// Counts the peak memory of one more run with args, in kilobytes, as
// counter peakKB (when /usr/bin/time is there).
void CountPeakMemory(benchmark::State& state, const ProcessOptions& options,
                     const std::vector<std::string>& programArgs) {
  if (!platform::testing::HostPathExists(kTime)) return;
  std::vector<std::string> args = {"-f", "%M", kAreaxfer};
  for (const std::string& a : programArgs) args.push_back(a);
  ProcessResult r = RunProcess(kTime, args, options);
  state.counters["peakKB"] =
      std::stod(r.err.substr(r.err.find_last_of('\n', r.err.size() - 2) + 1));
}

// Returns the host path of the DIR file of database AREA<d>.
std::string DirFile(const Board& board, int d) {
  return board.vbbs.Host("V:\\PCB\\GEN\\AREA" + std::to_string(d));
}

// Deletes the files of paths without counting the time.
void DeleteUntimed(benchmark::State& state, const std::vector<std::string>& paths) {
  state.PauseTiming();
  for (const std::string& path : paths) std::remove(path.c_str());
  state.ResumeTiming();
}

// Runs the program over board once per iteration; with fresh, the DIR files
// of the run before are deleted first (untimed), so the run creates them
// instead of truncating them.
void RunConversions(benchmark::State& state, const Board& board, bool fresh = false) {
  std::vector<std::string> dirFiles;
  for (int d = 0; d < kDatabases; ++d) dirFiles.push_back(DirFile(board, d));
  for (auto _ : state) {
    if (fresh) DeleteUntimed(state, dirFiles);
    ProcessResult r = RunProcess(kAreaxfer, ProgramArgs(board), OptionsFor(board));
    if (r.status != 0) {
      state.SkipWithError(("areaxfer ended with " + std::to_string(r.status)).c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * board.records);
}

// range(1) = 1: the DIR files are created, 0: rewritten.
void BM_AreaxferProgram(benchmark::State& state) {
  Board& board = BoardOf(static_cast<int>(state.range(0)));
  RunConversions(state, board, state.range(1) != 0);
  CountPeakMemory(state, OptionsFor(board), ProgramArgs(board));
}

// Reads every file of paths whole in blocks of 128 KB, as cat reads them.
void ReadWhole(const std::vector<std::string>& paths) {
  static char buffer[128 * 1024];
  for (const std::string& path : paths) {
    const int handle = platform::FileOpen(path.c_str(), platform::kAccessRead);
    while (platform::FileRead(handle, buffer, sizeof buffer) > 0) {
    }
    platform::FileClose(handle);
  }
}

// The floor: every .DAT and .BIN file of the installation read whole in
// blocks of 128 KB, as cat reads them (without cat's own program start).
void BM_CatFloor(benchmark::State& state) {
  Board& board = BoardOf(static_cast<int>(state.range(0)));
  for (auto _ : state) ReadWhole(board.inputFiles);
  state.SetItemsProcessed(state.iterations() * board.records);
}

// The floor of the whole conversion: the input files read once as cat reads
// them, and as many bytes as each DIR file of the program's run holds
// written in blocks of 64 KB, as dd writes them, into a new file (range(1) =
// 1: the files of the iteration before are deleted first, untimed, as with
// BM_AreaxferProgram) or over the file of the iteration before (0).
void BM_ConversionFloor(benchmark::State& state) {
  Board& board = BoardOf(static_cast<int>(state.range(0)));
  if (!platform::testing::HostPathExists(DirFile(board, 0))) {
    RunProcess(kAreaxfer, ProgramArgs(board), OptionsFor(board));
  }
  std::filesystem::create_directories(board.work / "floor");
  std::vector<std::string> floorFiles;
  for (int d = 0; d < kDatabases; ++d) floorFiles.push_back(board.work / ("floor/" + std::to_string(d)));
  static char block[64 * 1024];
  std::memset(block, 'x', sizeof block);
  for (auto _ : state) {
    if (state.range(1) != 0) DeleteUntimed(state, floorFiles);
    ReadWhole(board.inputFiles);
    for (int d = 0; d < kDatabases; ++d) {
      // Opened as dd opens its output: created, or truncated when there.
      std::FILE* file = std::fopen(floorFiles[static_cast<std::size_t>(d)].c_str(), "wb");
      std::setvbuf(file, nullptr, _IONBF, 0);
      for (uintmax_t left = std::filesystem::file_size(DirFile(board, d)); left > 0;) {
        const std::size_t n = left < sizeof block ? static_cast<std::size_t>(left) : sizeof block;
        std::fwrite(block, 1, n, file);
        left -= n;
      }
      std::fclose(file);
    }
  }
  state.SetItemsProcessed(state.iterations() * board.records);
}
BENCHMARK(BM_ConversionFloor)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// Returns the megabytes set in environment variable name, or 64.
int64_t MegabytesFrom(const char* name) {
  const char* value = std::getenv(name);
  const long long mb = value != nullptr ? std::atoll(value) : 0;
  return mb > 0 ? mb : 64;
}

// Writes count copies of bytes to host file path.
void WriteCopies(std::FILE* file, const std::string& bytes, int64_t count) {
  std::string chunk;
  for (int i = 0; i < 1000; ++i) chunk += bytes;
  for (; count >= 1000; count -= 1000) std::fwrite(chunk.data(), 1, chunk.size(), file);
  std::fwrite(chunk.data(), bytes.size(), static_cast<std::size_t>(count), file);
}

// One database whose .DAT holds SYSMIG_BENCH_DAT_MB megabytes of records
// that are all zero (kind 0) or hidden (kind 1), and no long descriptions.
Board& BlankBoardOf(int kind) {
  return KeptBoard(kind, [kind](Board& b) {
    vbbsfixture::WriteDbGroupCfg(b.vbbs, {vbbsfixture::MakeDbGroup('F', 'A')});
    vbbsfixture::WriteDatabaseCfg(b.vbbs, {vbbsfixture::MakeDbConfig(
                                              {.name = "BLANK", .filePath = "V:\\FILES\\"})});
    vbbsfixture::WriteDatabase(b.vbbs, "BLANK", {});
    VBBSFileRecord record{};
    if (kind == 1) {
      record = vbbsfixture::MakeFileRecord(
          {.fileName = "GONE.ZIP", .description = "a file taken off the listing", .status = 1});
    }
    b.records = MegabytesFrom("SYSMIG_BENCH_DAT_MB") * 1000000 / int64_t{sizeof record};
    b.inputFiles = {b.vbbs.DatabaseFile("BLANK.DAT")};
    std::FILE* dat = std::fopen(b.inputFiles[0].c_str(), "wb");
    WriteCopies(dat, vbbsfixture::Bytes(record), b.records);
    std::fclose(dat);
  });
}

// The conversion of a database of only unused (range(0) = 0) or only hidden
// (1) records; floorMs is the time of reading its .DAT once.
void BM_AreaxferBlankRecords(benchmark::State& state) {
  Board& board = BlankBoardOf(static_cast<int>(state.range(0)));
  RunConversions(state, board);
  const auto start = std::chrono::steady_clock::now();
  ReadWhole(board.inputFiles);
  state.counters["floorMs"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
BENCHMARK(BM_AreaxferBlankRecords)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// 20 databases of 1,000 records and a DBGROUP.CFG of megabytes of entries of
// other groups, with the entry of the databases' group first or last.
Board& GroupBoardOf(int64_t megabytes, bool first) {
  return KeptBoard(std::make_pair(megabytes, first), [megabytes, first](Board& b) {
    WriteAreas(b, 1000);
    const std::string sought = vbbsfixture::Bytes(vbbsfixture::MakeDbGroup('F', 'A'));
    std::FILE* cfg = std::fopen(b.vbbs.Host(b.vbbs.mainDir + "\\DBGROUP.CFG").c_str(), "wb");
    if (first) std::fwrite(sought.data(), 1, sought.size(), cfg);
    WriteCopies(cfg, vbbsfixture::Bytes(vbbsfixture::MakeDbGroup('M', 'x')),
                megabytes * 1000000 / int64_t{sizeof(VBBSDbGroup)});
    if (!first) std::fwrite(sought.data(), 1, sought.size(), cfg);
    std::fclose(cfg);
  });
}

// The conversion with a group file of range(0) megabytes (0: the one entry
// alone), the entry sought first (range(1) = 1) or last (0).
void BM_AreaxferGroupFile(benchmark::State& state) {
  Board& board = GroupBoardOf(state.range(0), state.range(1) != 0);
  RunConversions(state, board);
  CountPeakMemory(state, OptionsFor(board), ProgramArgs(board));
}
BENCHMARK(BM_AreaxferGroupFile)
    ->Args({0, 1})
    ->Args({MegabytesFrom("SYSMIG_BENCH_GROUP_MB"), 1})
    ->Args({MegabytesFrom("SYSMIG_BENCH_GROUP_MB"), 0})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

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
