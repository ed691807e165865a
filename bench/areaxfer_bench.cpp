// Speed of the whole file-area conversion, each run timed side by side with
// its floor in the same iteration, so a load that comes and goes on the
// machine weighs on both:
//
// - BM_AreaxferProgram/<records>/<fresh>: the real areaxfer program (/UP=N
//   /UD=N, standard output a pipe) over a generated installation of 20
//   databases of <records> records, a third of them with a long
//   description. The floor (floorMs) reads the same .DAT and .BIN files once,
//   in blocks as cat reads them, and writes as many bytes as the DIR files
//   hold in blocks of 64 KB, as dd writes them: into new files (fresh = 1:
//   the DIR files and the floor's files of the iteration before are deleted
//   first, untimed) or over the files of the iteration before (0). Also the
//   program's peak memory (peakKB, through /usr/bin/time) and its system
//   calls (through strace -f -c), in all and per record and database.
// - BM_AreaxferBlankRecords: one .DAT of all-zero (unused) records and one
//   of the same size of hidden records (status 1), SYSMIG_BENCH_DAT_MB
//   megabytes each (64 when not set; 1024 for the figures in README.md),
//   converted in turn; the time is the all-zero run's, hiddenMs the hidden
//   one's, readMs that of reading the .DAT once.
// - BM_AreaxferGroupFile/<megabytes>/<first>: a DBGROUP.CFG of
//   SYSMIG_BENCH_GROUP_MB megabytes (64 when not set) of other groups' entries
//   with the group sought first or last, and the peak memory of the run
//   against that of the same board with the one entry alone (onlyEntryPeakKB).
//
// - BM_AreaxferMapRun: 50 conferences of one database of 800 records each,
//   converted by one run with a map against one run per conference (see
//   its comment below).
//
//   build/bench/areaxfer_bench --benchmark_min_time=2
//   SYSMIG_BENCH_DAT_MB=1024 build/bench/areaxfer_bench --benchmark_filter=Blank
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/synthetic_database.h"
#include "platform/dos_file.h"
#include "platform/test_support.h"
#include "testing/pcb_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::RunProcess;

using vbbsfixture::kAreaxfer;
const char kTime[] = "/usr/bin/time";
const char kStrace[] = "/usr/bin/strace";
constexpr int kDatabases = 20;

// One generated installation, kept for all runs.
struct Board {
  vbbsfixture::VBBSInstall vbbs;
  platform::testing::TempDir work;
  std::vector<std::string> inputFiles;  // host paths of every .DAT and .BIN
  int64_t records = 0;                  // in all its databases
  int databases = 0;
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
  b.databases = kDatabases;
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

// Returns args with the program's path and arguments for board after them.
std::vector<std::string> WrappedArgs(std::vector<std::string> args, const Board& board) {
  args.push_back(kAreaxfer);
  for (const std::string& a : ProgramArgs(board)) args.push_back(a);
  return args;
}

// Returns the peak memory of one more run over board, in kilobytes (0
// without /usr/bin/time).
double PeakMemoryKB(const Board& board) {
  if (!platform::testing::HostPathExists(kTime)) return 0;
  ProcessResult r = RunProcess(kTime, WrappedArgs({"-f", "%M"}, board), OptionsFor(board));
  return std::stod(r.err.substr(r.err.find_last_of('\n', r.err.size() - 2) + 1));
}

// Counts the system calls of one more run over board (all its processes,
// through strace -f -c) as counters syscalls, syscallsPerRecord and
// syscallsPerDatabase; nothing without strace.
void CountSystemCalls(benchmark::State& state, const Board& board) {
  if (!platform::testing::HostPathExists(kStrace)) return;
  const std::string summary = board.work / "strace.txt";
  RunProcess(kStrace, WrappedArgs({"-f", "-c", "-o", summary}, board), OptionsFor(board));
  // The last line: "100.00  seconds  usecs/call  calls  [errors]  total".
  std::istringstream lines(platform::testing::ReadHostFile(summary));
  std::string line;
  double calls = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string percent, seconds, perCall, count;
    if (line.find("total") != std::string::npos &&
        fields >> percent >> seconds >> perCall >> count) {
      calls = std::stod(count);
    }
  }
  state.counters["syscalls"] = calls;
  state.counters["syscallsPerRecord"] = calls / static_cast<double>(board.records);
  state.counters["syscallsPerDatabase"] = calls / board.databases;
}

// Returns the host path of the DIR file of database AREA<d>.
std::string DirFile(const Board& board, int d) {
  return board.vbbs.Host("V:\\PCB\\GEN\\AREA" + std::to_string(d));
}

void DeleteFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) std::remove(path.c_str());
}

// Returns the seconds that f takes.
template <class F>
double Seconds(F f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the program over board once; a failed run stops the benchmark.
void Convert(benchmark::State& state, const Board& board) {
  ProcessResult r = RunProcess(kAreaxfer, ProgramArgs(board), OptionsFor(board));
  if (r.status != 0)
    state.SkipWithError(("areaxfer ended with " + std::to_string(r.status)).c_str());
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

// Writes sizes[i] bytes into paths[i] in blocks of 64 KB, opened as dd opens
// its output: created, or truncated when there.
void WriteAsDd(const std::vector<std::string>& paths, const std::vector<uintmax_t>& sizes) {
  static char block[64 * 1024];
  std::memset(block, 'x', sizeof block);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::FILE* file = std::fopen(paths[i].c_str(), "wb");
    std::setvbuf(file, nullptr, _IONBF, 0);
    for (uintmax_t left = sizes[i]; left > 0;) {
      const std::size_t n = left < sizeof block ? static_cast<std::size_t>(left) : sizeof block;
      std::fwrite(block, 1, n, file);
      left -= n;
    }
    std::fclose(file);
  }
}

// range(0) records a database; range(1) = 1: the DIR files are created,
// 0: rewritten. The time is the program's; floorMs and ratio (program time
// over floor time, iteration by iteration) compare it with the floor.
void BM_AreaxferProgram(benchmark::State& state) {
  Board& board = BoardOf(static_cast<int>(state.range(0)));
  const bool fresh = state.range(1) != 0;
  std::vector<std::string> dirFiles;
  std::vector<std::string> floorFiles;
  std::filesystem::create_directories(board.work / "floor");
  for (int d = 0; d < kDatabases; ++d) {
    dirFiles.push_back(DirFile(board, d));
    floorFiles.push_back(board.work / ("floor/" + std::to_string(d)));
  }
  Convert(state, board);  // the DIR files whose sizes the floor writes
  std::vector<uintmax_t> sizes;
  for (const std::string& path : dirFiles) sizes.push_back(std::filesystem::file_size(path));
  double floorSeconds = 0;
  double ratios = 0;
  for (auto _ : state) {
    if (fresh) DeleteFiles(dirFiles);
    const double program = Seconds([&] { Convert(state, board); });
    if (fresh) DeleteFiles(floorFiles);
    const double floor = Seconds([&] {
      ReadWhole(board.inputFiles);
      WriteAsDd(floorFiles, sizes);
    });
    state.SetIterationTime(program);
    floorSeconds += floor;
    ratios += program / floor;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["floorMs"] = floorSeconds * 1000 / n;
  state.counters["ratio"] = ratios / n;
  state.SetItemsProcessed(state.iterations() * board.records);
  state.counters["peakKB"] = PeakMemoryKB(board);
  CountSystemCalls(state, board);
}
BENCHMARK(BM_AreaxferProgram)
    ->ArgsProduct({{1000, 10000}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor of reading alone: every .DAT and .BIN file of the installation
// read whole in blocks of 128 KB, as cat reads them.
void BM_CatFloor(benchmark::State& state) {
  Board& board = BoardOf(static_cast<int>(state.range(0)));
  for (auto _ : state) ReadWhole(board.inputFiles);
  state.SetItemsProcessed(state.iterations() * board.records);
}
BENCHMARK(BM_CatFloor)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Returns the megabytes set in environment variable name, or 64.
int64_t MegabytesFrom(const char* name) {
  const char* value = std::getenv(name);
  const long long mb = value != nullptr ? std::atoll(value) : 0;
  return mb > 0 ? mb : 64;
}

// Writes count copies of bytes to file.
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
    vbbsfixture::WriteDatabaseCfg(
        b.vbbs, {vbbsfixture::MakeDbConfig({.name = "BLANK", .filePath = "V:\\FILES\\"})});
    vbbsfixture::WriteDatabase(b.vbbs, "BLANK", {});
    VBBSFileRecord record{};
    if (kind == 1) {
      record = vbbsfixture::MakeFileRecord(
          {.fileName = "GONE.ZIP", .description = "a file taken off the listing", .status = 1});
    }
    b.records = MegabytesFrom("SYSMIG_BENCH_DAT_MB") * 1000000 / int64_t{sizeof record};
    b.databases = 1;
    b.inputFiles = {b.vbbs.DatabaseFile("BLANK.DAT")};
    std::FILE* dat = std::fopen(b.inputFiles[0].c_str(), "wb");
    WriteCopies(dat, vbbsfixture::Bytes(record), b.records);
    std::fclose(dat);
  });
}

// The all-zero database and the hidden one converted in turn, iteration by
// iteration: the time is the all-zero run's, hiddenMs the hidden run's,
// ratio the first over the second, readMs that of reading the .DAT once.
void BM_AreaxferBlankRecords(benchmark::State& state) {
  Board& zero = BlankBoardOf(0);
  Board& hidden = BlankBoardOf(1);
  double hiddenSeconds = 0;
  double readSeconds = 0;
  double ratios = 0;
  for (auto _ : state) {
    const double zeroRun = Seconds([&] { Convert(state, zero); });
    const double hiddenRun = Seconds([&] { Convert(state, hidden); });
    readSeconds += Seconds([&] { ReadWhole(zero.inputFiles); });
    state.SetIterationTime(zeroRun);
    hiddenSeconds += hiddenRun;
    ratios += zeroRun / hiddenRun;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["hiddenMs"] = hiddenSeconds * 1000 / n;
  state.counters["readMs"] = readSeconds * 1000 / n;
  state.counters["ratio"] = ratios / n;
  state.SetItemsProcessed(state.iterations() * zero.records);
  state.counters["peakKB"] = PeakMemoryKB(zero);
}
BENCHMARK(BM_AreaxferBlankRecords)->UseManualTime()->Unit(benchmark::kMillisecond);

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
// alone), the entry sought first (range(1) = 1) or last (0); peakKB against
// onlyEntryPeakKB, the peak of the board whose group file is the one entry.
void BM_AreaxferGroupFile(benchmark::State& state) {
  Board& board = GroupBoardOf(state.range(0), state.range(1) != 0);
  for (auto _ : state) Convert(state, board);
  state.SetItemsProcessed(state.iterations() * board.records);
  state.counters["peakKB"] = PeakMemoryKB(board);
  state.counters["onlyEntryPeakKB"] = PeakMemoryKB(GroupBoardOf(0, true));
}
BENCHMARK(BM_AreaxferGroupFile)
    ->Args({0, 1})
    ->Args({MegabytesFrom("SYSMIG_BENCH_GROUP_MB"), 1})
    ->Args({MegabytesFrom("SYSMIG_BENCH_GROUP_MB"), 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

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

// ---------------------------------------------------------------------------
// The whole board in one run: 50 conferences, each with one database of 800
// records (40,000 files), every conference with a directory list and a
// download path list already. BM_AreaxferMapRun times one run by a map
// (--map, --answer=A) against the same work done as one run per conference
// (/DIR=<database> /FC=<conference>, both questions answered A), in the same
// iteration: the time is the map run's, perConferenceMs the 50 runs', and
// speedup the second over the first. The conference files are put back as
// they were before each of the two, untimed, so that every run does the same.
// ---------------------------------------------------------------------------
namespace {

constexpr int kMapConferences = 50;
constexpr int kMapRecords = 800;

// Returns the conference file name of conference c ("C:\PCB\C07\DIR.LST").
std::string ConferenceFile(int c, const char* name) {
  char folder[8];
  std::snprintf(folder, sizeof folder, "C%02d", c);
  return std::string("C:\\PCB\\") + folder + "\\" + name;
}

// The board of the map runs; PCBoard lies on the same drive as VBBS, mapped
// as C: too.
struct MapBenchBoard {
  MapBenchBoard() {
    vbbsfixture::WriteSysPaths(board.vbbs);
    vbbsfixture::WriteDbGroupCfg(board.vbbs, {vbbsfixture::MakeDbGroup('F', 'A')});
    std::vector<VBBSDbConfig> configs;
    std::vector<std::string> records;
    std::string map = "# one database a conference\n";
    for (int c = 0; c < kMapConferences; ++c) {
      const std::string name = "AREA" + std::to_string(c);
      configs.push_back(vbbsfixture::MakeDbConfig(
          {.name = name, .filePath = "V:\\FILES\\" + name + "\\", .description = "Area " + name}));
      vbbsfixture::WriteDatabase(board.vbbs, name, bench::SyntheticEntries(kMapRecords));
      records.push_back(pcbfixture::MainRecord(ConferenceFile(c, "DIR.LST"),
                                               ConferenceFile(c, "DLPATH.LST"), 'x'));
      map += name + " " + std::to_string(c) + "\n";
    }
    vbbsfixture::WriteDatabaseCfg(board.vbbs, configs);
    pcbfixture::Installation pcb;
    pcb.highestConference = kMapConferences - 1;
    pcb.conferenceData = pcbfixture::ConferenceData(records);
    pcb.Write(board.vbbs.root.path());
    platform::testing::WriteHostFile(board.vbbs.Host("V:\\PCB\\GEN\\KEEP"), "");
    platform::testing::WriteHostFile(board.work / "AREAS.MAP", map);
    board.records = int64_t{kMapRecords} * kMapConferences;
    board.databases = kMapConferences;
    ResetConferenceFiles();
  }

  // Puts every conference's directory list and download path list back as
  // they were: one record and one line each.
  void ResetConferenceFiles() const {
    for (int c = 0; c < kMapConferences; ++c) {
      platform::testing::WriteHostFile(board.vbbs.Host(ConferenceFile(c, "DIR.LST")),
                                       std::string(95, 'r') + '\x01');
      platform::testing::WriteHostFile(board.vbbs.Host(ConferenceFile(c, "DLPATH.LST")),
                                       "C:\\OLD\\\r\n");
    }
  }

  ProcessOptions Options(const std::string& keys) const {
    ProcessOptions options = OptionsFor(board);
    options.env.push_back("SYSMIG_DRIVE_C=" + board.vbbs.root.path());
    options.input = keys;
    return options;
  }

  // Runs areaxfer with the board's switches and args; a failed run stops
  // the benchmark.
  void Run(benchmark::State& state, const std::vector<std::string>& args,
           const std::string& keys = "") const {
    std::vector<std::string> all = {"/VM=" + board.vbbs.mainDir, "/PD=C:\\PCB\\PCBOARD.DAT",
                                    "/DL=C:\\PCB\\GEN", "/UD=N"};
    all.insert(all.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(kAreaxfer, all, Options(keys));
    if (r.status != 0) {
      state.SkipWithError(
          ("areaxfer ended with " + std::to_string(r.status) + ": " + r.err).c_str());
    }
  }

  Board board;
};

void BM_AreaxferMapRun(benchmark::State& state) {
  static const MapBenchBoard b;
  double perConferenceSeconds = 0;
  double speedups = 0;
  for (auto _ : state) {
    b.ResetConferenceFiles();
    const double mapRun = Seconds([&] { b.Run(state, {"--map", "AREAS.MAP", "--answer=A"}); });
    b.ResetConferenceFiles();
    const double perConference = Seconds([&] {
      for (int c = 0; c < kMapConferences; ++c) {
        b.Run(state, {"/DIR=AREA" + std::to_string(c), "/FC=" + std::to_string(c)}, "AA");
      }
    });
    state.SetIterationTime(mapRun);
    perConferenceSeconds += perConference;
    speedups += perConference / mapRun;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["perConferenceMs"] = perConferenceSeconds * 1000 / n;
  state.counters["speedup"] = speedups / n;
  state.SetItemsProcessed(state.iterations() * b.board.records);
}
BENCHMARK(BM_AreaxferMapRun)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
