// Speed of the user converter: the real program converting a generated VBBS
// user file, against a floor of reading the user file and writing files of
// the output's size with dd. Each run also reports the program's peak memory
// (through /usr/bin/time when present), which must not grow with the users.
//
//   build/bench/userxfer_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

// Records are built from designated initialisers that name only what matters.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::RunProcess;

using vbbsfixture::kUserxfer;
const char kTime[] = "/usr/bin/time";

// One generated installation per user count, kept for all runs.
struct Board {
  vbbsfixture::VBBSInstall vbbs;
  platform::testing::TempDir out;
};

Board& BoardOf(int users) {
  static std::map<int, std::unique_ptr<Board>> boards;
  std::unique_ptr<Board>& board = boards[users];
  if (!board) {
    board = std::make_unique<Board>();
    vbbsfixture::WriteSysPaths(board->vbbs);
    std::vector<VBBSUserRecord> records;
    records.reserve(static_cast<std::size_t>(users));
    for (int n = 1; n <= users; ++n) {
      std::string number = std::to_string(n);
      VBBSUserRecord user = vbbsfixture::MakeUser({
          .alias = "User" + number,
          .realName = "first last " + number,
          .street = number + " Main Street",
          .city = "Springfield",
          .state = "IL",
          .zipCode = "62701",
          .password = "pw" + number,
          .securityLevel = static_cast<int16_t>(10 + n % 50),
          .lastCallDate = "950615",
          .uploadKBytes = n,
          .downloadKBytes = 3 * n,
          .extras = {{3, "12/31/95"}},
      });
      records.push_back(user);
    }
    vbbsfixture::WriteUserFile(board->vbbs, records);
  }
  return *board;
}

ProcessOptions OptionsFor(const Board& board) {
  ProcessOptions options = vbbsfixture::ProgramOptions(board.vbbs, board.out.path());
  options.input = "y\n";  // USERS exists from the second run on
  return options;
}

std::vector<std::string> ProgramArgs(const Board& board) {
  return {"/VM=" + board.vbbs.mainDir, "/VE=3", "/VF=MM/DD/YY", "/HC=100", "--quiet"};
}

void BM_UserxferProgram(benchmark::State& state) {
  int users = static_cast<int>(state.range(0));
  Board& board = BoardOf(users);
  for (auto _ : state) {
    ProcessResult r = RunProcess(kUserxfer, ProgramArgs(board), OptionsFor(board));
    if (r.status != 0)
      state.SkipWithError(("userxfer ended with " + std::to_string(r.status)).c_str());
  }
  state.SetItemsProcessed(state.iterations() * users);

  // Peak memory of one more run, in kilobytes.
  if (platform::testing::HostPathExists(kTime)) {
    std::vector<std::string> args = {"-f", "%M", kUserxfer};
    for (const std::string& a : ProgramArgs(board)) args.push_back(a);
    ProcessResult r = RunProcess(kTime, args, OptionsFor(board));
    state.counters["peakKB"] =
        std::stod(r.err.substr(r.err.find_last_of('\n', r.err.size() - 2) + 1));
  }
}

// The floor: reading the user file and writing files of the sizes the
// program writes, USERS (400 per user), USERS.INF (118 + 537 per user with
// /HC=100) and the report (about 57 per user), with dd. range(1) = 1 moves
// the data record by record (1048, 400, 537, 57 bytes a block, as the
// converter does), 0 in one block per file.
void BM_CopyFloor(benchmark::State& state) {
  int users = static_cast<int>(state.range(0));
  bool recordSized = state.range(1) != 0;
  Board& board = BoardOf(users);
  const std::string in = board.vbbs.DataFile("USERFILE.DAT");
  struct Output {
    long record;
    long size;
  };
  const Output outputs[] = {{400, 400L * users}, {537, 118 + 537L * users}, {57, 57L * users}};
  ProcessOptions options;
  for (auto _ : state) {
    RunProcess("/usr/bin/dd", {"if=" + in, "of=/dev/null", recordSized ? "bs=1048" : "bs=64M"},
               options);
    int i = 0;
    for (const Output& o : outputs) {
      long block = recordSized ? o.record : o.size;
      RunProcess("/usr/bin/dd",
                 {"if=/dev/zero", "of=" + (board.out / ("FLOOR" + std::to_string(i++))),
                  "bs=" + std::to_string(block), "count=" + std::to_string(o.size / block)},
                 options);
    }
  }
  state.SetItemsProcessed(state.iterations() * users);
}

}  // namespace

BENCHMARK(BM_UserxferProgram)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(32767)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFloor)
    ->ArgsProduct({{1000, 10000, 32767}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
