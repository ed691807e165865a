// The user conversion run in this process over a user file and switches
// from the input: every user through the USERS record conversion, the
// USERS.INF writer, the report lines and the expiration dates of the
// layout the switches give; help, usage requests and dry runs must write no
// file.
//
// Input: switches, one per line, then the separator and USERFILE.DAT.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/console.h"
#include "testing/vbbs_fixture.h"
#include "userxfer/userxfer_run.h"

using namespace userxfer;  // the harness drives the program library directly

namespace {

using fuzzsupport::Check;

vbbsfixture::VBBSInstall* vbbs = nullptr;
std::string runDir;

const char kSettings[] =
    "[ACCTKEEP]\r\nMainVBBSDir=U:\\VBBS\r\nExpiresExtraVar=1\r\nDateFormat=MM/DD/YY\r\n"
    "[USERXFER]\r\nPCBuser=USERS\r\nReport=USERXFER.RPT\r\n";

// A switch is kept when whatever path it gives stays inside the run's own
// drive: no other drive, no host path, no parent directory.
bool SafeSwitch(const std::string& arg) {
  if (arg.find("..") != std::string::npos || arg.find('\0') != std::string::npos) return false;
  if (arg.find('/', 1) != std::string::npos) return false;
  const std::size_t colon = arg.find(':');
  if (colon == std::string::npos) return true;
  // Only the colon of the switch itself ("-PU:", "-Rpt:").
  return (colon == 3 || colon == 4) && arg.find(':', colon + 1) == std::string::npos;
}

std::vector<std::string> Switches(const std::string& text) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= text.size() && args.size() < 8) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string arg = text.substr(start, end - start);
    if (SafeSwitch(arg)) args.push_back(arg);
    start = end + 1;
  }
  return args;
}

// Returns the number of users the run converts from the user file, or -1
// when a record stands cut short at its end.
long UsersIn(const std::string& userFile) {
  long n = 0;
  for (std::size_t at = 0; at < userFile.size(); at += sizeof(VBBSUserRecord), ++n) {
    if (userFile.size() - at < sizeof(VBBSUserRecord)) return -1;
    if (userFile[at] == '\0') break;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InterceptProgramEnd();
  vbbs = new vbbsfixture::VBBSInstall('U');
  vbbsfixture::MapDrive(*vbbs);
  vbbsfixture::WriteSysPaths(*vbbs);
  runDir = vbbs->root.path() + "/RUN";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzzsupport::SplitInput(data, size, 2);
  const std::string& userFile = parts[1];
  std::error_code ignored;
  std::filesystem::remove_all(runDir, ignored);
  std::filesystem::create_directories(runDir, ignored);
  std::filesystem::current_path(runDir);
  platform::testing::WriteHostFile(runDir + "/SYSMIG.INI", kSettings);
  platform::testing::WriteHostFile(vbbs->DataFile("USERFILE.DAT"), userFile);

  std::vector<std::string> args = Switches(parts[0]);
  args.insert(args.begin(), "userxfer");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  static UserxferRun* run = nullptr;
  delete run;
  run = new UserxferRun;
  const std::set<int> before = fuzzsupport::OpenDescriptors();
  vbbsfixture::ResetVBBSLibrary();
  const int status = fuzzsupport::RunToEnd([&] {
    platform::ExitProgram(ConvertUsers(*run, static_cast<int>(args.size()), argv.data()));
  });
  // What the program end's hooks would do before the files are closed: a
  // run the VBBS library ended still holds USERS.INF records and the report.
  platform::ConsoleFlush();
  FlushRunOutputs(*run);
  CloseReport(run->report);
  vbbsfixture::ResetVBBSLibrary();
  fuzzsupport::CloseOpenedSince(before);
  Check(status >= 0, "the run always ends the program");

  // Help, version, usage requests and dry runs write nothing at all.
  const RunOptions options = ReadRunOptions(static_cast<int>(args.size()), argv.data());
  if (options.request != RunRequest::kConvert || options.dryRun) {
    for (const char* name : {"USERS", "USERS.INF", "USERXFER.RPT"}) {
      Check(!platform::testing::HostPathExists(runDir + "/" + name), "a run that writes nothing");
    }
    return 0;
  }
  if (status != 0) return 0;
  const long users = UsersIn(userFile);
  if (users < 0) return 0;
  // The USERS file named by the switches (or USERS): one record per user.
  // Runs that name another USERS file or conference count are not looked at.
  for (const std::string& arg : args) {
    if (arg.size() < 3) continue;
    std::string name = arg.substr(1, 2);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "PU" || name == "HC") return 0;
  }
  const std::string written = platform::testing::ReadHostFile(runDir + "/USERS");
  if (written.size() != static_cast<std::size_t>(users) * sizeof(PcbUserRecord)) {
    std::fprintf(stderr,
                 "input of %zu bytes: %ld users in a user file of %zu bytes, USERS of %zu bytes\n",
                 size, users, userFile.size(), written.size());
    fuzzsupport::Fail("one USERS record per user");
  }
  // USERS.INF: the headers, then per user its fixed part, the conference
  // area of conferences 0 to 39 and the application data.
  const std::string inf = platform::testing::ReadHostFile(runDir + "/USERS.INF");
  Check(inf.size() == kInfHeadersSize + static_cast<std::size_t>(users) *
                                            (sizeof(InfUserStatic) + 10 + sizeof(InfUserApps)),
        "one USERS.INF record per user");
  uint32_t counted = 0;
  for (uint32_t count : run->securityCounts) counted += count;
  Check(counted == static_cast<uint32_t>(users), "every user counted once by level");
  for (long n = 0; n < users; ++n) {
    PcbUserRecord pcb;
    std::memcpy(&pcb, written.data() + n * sizeof pcb, sizeof pcb);
    VBBSUserRecord user;
    std::memcpy(&user, userFile.data() + n * sizeof user, sizeof user);
    const int32_t number = pcb.infRecordNumber;
    Check(number == n + 1, "record number of the user");
    Check(pcb.deleteFlag == 'N' && pcb.expertMode == 'N', "fixed flags");
    const int level = user.securityLevel;
    Check(pcb.securityLevel == std::min(std::max(level, 0), 255), "security level held to 0-255");
    for (char c : pcb.name) Check(!(c >= 'a' && c <= 'z'), "name in capitals");
  }
  return 0;
}
