// Tests of the library start-up: the PCB switches, the search for
// PCBOARD.DAT and the node directory, break handling and the small helpers.
#include "pcboard/pcb_startup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "pcboard/console_fixture.h"
#include "pcboard/pcb_config.h"
#include "pcboard/pcb_state.h"
#include "platform/console.h"
#include "platform/system.h"
#include "platform/test_support.h"

namespace {

using pcbfixture::ExitCalled;
using pcbfixture::ScreenRow;
using pcbfixture::ThrowOnExit;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::WriteHostFile;

// Sets or, for nullptr, removes an environment variable for this process.
void SetVariable(const char* name, const char* value) {
  // A null value has to remove the variable, because an unset variable and an empty one are
  // different inputs to the code under test.
  if (value != nullptr) {
    platform::SetEnv(name, value);
  } else {
    unsetenv(name);
  }
}

// A PCBOARD.DAT of 198 lines: line 1 the version, the serial port lines 52,
// 53, 158 and 159 as given, every other line 0.
std::string PcboardDat(const std::string& version) {
  std::string text;
  // Lines are numbered from 1, as in the description of the file, so the port lines can be
  // compared with their numbers directly. Each ends in CR LF.
  for (int line = 1; line <= 198; ++line) {
    const char* value = line == 1     ? version.c_str()
                        : line == 52  ? "COM4:"
                        : line == 53  ? "2400"
                        : line == 158 ? "5"
                        : line == 159 ? "2E8"
                                      : "0";
    text += std::string(value) + "\r\n";
  }
  return text;
}

// ------------------------------------------------------------ PCB switches

TEST(PcbSwitchesTest, PortSwitchesOverrideTheConfiguration) {
  // The rows show which fields each switch touches. /COM1: and /COM2: bring their own IRQ and
  // base, while /COM3: and /COM5: change only the name, so IRQ 7 and base 2E8h stay from the start
  // values. /PORTn sets both to 0. A /COM switch without its colon, or in lower case, changes
  // nothing. /BASE:zz has no hexadecimal digit and gives 0, the baud rate saturates at 2147483647,
  // and a long port name is cut to 7 characters.
  const struct {
    const char* pcb;
    const char* port;
    int irq;
    unsigned base;
    int32_t baud;
  } cases[] = {
      // Start: COM4:, IRQ 7, base 2E8h, 38,400 baud.
      {"/COM2: /BAUD:19200", "COM2:", 3, 0x2F8, 19200},
      {"/COM1:", "COM1:", 4, 0x3F8, 38400},
      {"/COM3: /IRQ:5 /BASE:3e8", "COM3:", 5, 0x3E8, 38400},
      {"/COM3: /BASE:3E8 /BAUD:2400", "COM3:", 7, 0x3E8, 2400},
      {"/BASE:3E8 /COM5:", "COM5:", 7, 0x3E8, 38400},
      {"/COM5: /BASE:zz", "COM5:", 7, 0, 38400},
      {"/COM5: /BASE:2F8h", "COM5:", 7, 0x2F8, 38400},
      {"/COM1 /PORT2", "PORT2", 0, 0, 38400},
      {"/COMX /COM2:", "COM2:", 3, 0x2F8, 38400},
      {"/PORT12 /BAUD:115200", "PORT12", 0, 0, 115200},
      {"/COM1", "COM4:", 7, 0x2E8, 38400},
      {"/com2:", "COM4:", 7, 0x2E8, 38400},
      {"/NMT", "COM4:", 7, 0x2E8, 38400},
      {"", "COM4:", 7, 0x2E8, 38400},
      {"/BAUD:99999999999", "COM4:", 7, 0x2E8, 2147483647},
      {"/PORT123456789", "PORT123", 0, 0, 38400},
  };
  for (const auto& c : cases) {
    // Each row begins from a fresh configuration, since the state is process-wide and a port set
    // by one row would otherwise show up in the next.
    PcbState().config = PcbConfig{};
    strcpy(PcbState().config.ComPortName, "COM4:");
    PcbState().config.ComIrq = 7;
    PcbState().config.ComBaseAddress = 0x2E8;
    PcbState().config.ComBaudRate = 38400;
    std::string pcb = c.pcb;
    ParsePcbSwitches(pcb.c_str());
    EXPECT_EQ(pcb, c.pcb);  // the value itself is never altered
    EXPECT_STREQ(PcbState().config.ComPortName, c.port) << c.pcb;
    EXPECT_EQ(PcbState().config.ComIrq, c.irq) << c.pcb;
    EXPECT_EQ(PcbState().config.ComBaseAddress, c.base) << c.pcb;
    EXPECT_EQ(PcbState().config.ComBaudRate, c.baud) << c.pcb;
  }
}

TEST(PcbSwitchesTest, NmtAnywhereInTheValue) {
  // The switch is matched as a plain, case-sensitive substring: it counts even inside "x/NMTy",
  // but "/nmt" does not.
  const struct {
    const char* pcb;
    bool set;
  } cases[] = {
      {"/NMT", true},   {"/COM2: /NMT /BAUD:2400", true},
      {"x/NMTy", true}, {"/nmt", false},
      {"/NM", false},   {"", false},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so that a true left by an earlier row cannot pass for the result of
    // this one.
    PcbState().noMultitaskerProbe = false;
    ParseNmtSwitch(c.pcb);
    EXPECT_EQ(PcbState().noMultitaskerProbe, c.set) << c.pcb;
  }
}

// ------------------------------------------------------ finding PCBOARD.DAT

// PCBOARD.DAT is looked for in the test's working directory first, which
// has none; the path given names a file on drive C:.
class LocateTest : public ::testing::Test {
 protected:
  // Drive C: is mapped to the temporary directory, so the DOS path C:\PCB\PCBOARD.DAT names the
  // file written here. The interceptor turns a program end into an ExitCalled exception, which
  // lets a test check the exit code and carry on.
  void SetUp() override {
    platform::SetEnv("SYSMIG_DRIVE_C", drive.path().c_str());
    WriteHostFile(drive / "PCB/PCBOARD.DAT", "15.0\r\n");
    platform::SetExitInterceptorForTesting(ThrowOnExit);
  }
  // The interceptor and the environment belong to the whole process, so both are put back before
  // the next test runs.
  void TearDown() override {
    platform::SetExitInterceptorForTesting(nullptr);
    for (const char* name : {"PCBDRIVE", "PCBDIR"}) SetVariable(name, nullptr);
  }
  platform::testing::TempDir drive;
};

TEST_F(LocateTest, NodeDirectoryFromDriveAndDirectory) {
  // 71 characters, too many for nodeDirectory with its 66 bytes. The expected result is "C:" (2) +
  // the first 62 characters + a backslash = 65 characters, which leaves one byte for the
  // terminator.
  std::string longDir = "\\" + std::string(70, 'D');
  // The directory counts only together with a drive: PCBDIR alone gives an empty node directory.
  // PCBDRIVE alone gives "C:" without a backslash, and a backslash already at the end of PCBDIR is
  // not doubled.
  const struct {
    const char* drive;
    const char* dir;
    std::string node;
  } cases[] = {
      {"C:", "\\PCB", "C:\\PCB\\"}, {"C:", "\\PCB\\", "C:\\PCB\\"},
      {"C:", nullptr, "C:"},        {nullptr, "\\PCB", ""},
      {nullptr, nullptr, ""},       {"C:", longDir.c_str(), "C:" + longDir.substr(0, 62) + "\\"},
  };
  for (const auto& c : cases) {
    SetVariable("PCBDRIVE", c.drive);
    SetVariable("PCBDIR", c.dir);
    LocatePcboardDat("C:\\PCB\\PCBOARD.DAT");
    EXPECT_EQ(PcbState().pcboardDatPath, "C:\\PCB\\PCBOARD.DAT");
    EXPECT_EQ(std::string(PcbState().nodeDirectory), c.node)
        << (c.drive ? c.drive : "-") << " " << (c.dir ? c.dir : "-");
  }
}

TEST_F(LocateTest, MissingPcboardDatEndsWithCode99) {
  // Three ways to have no usable path: a file that does not exist, no path at all and an empty
  // one.
  const char* const values[] = {"C:\\PCB\\NOFILE.DAT", nullptr, ""};
  for (const char* value : values) {
    SetVariable("PCBDRIVE", "C:");
    SetVariable("PCBDIR", "\\PCB");
    // Fills the first two rows, so that the checks below can tell a cleared screen from one that
    // was merely written over.
    for (int cell = 0; cell < 2 * kScreenColumns; ++cell) PcbState().screen[cell] = 'x';
    ::testing::internal::CaptureStdout();
    // The exception leaves LocatePcboardDat at the point where the program would have ended; the
    // failure is reached only if the call returns.
    try {
      LocatePcboardDat(value);
      ADD_FAILURE() << "went on without PCBOARD.DAT";
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.status, 99);
    }
    // Fetched after the catch, so capturing stops whether or not the call threw.
    std::string out = ::testing::internal::GetCapturedStdout();
    // A cleared screen with the message alone at the top left, bright white.
    EXPECT_EQ(ScreenRow(0), "Can't find pcboard.dat");
    EXPECT_EQ(PcbState().screen[0] >> 8, 0x0F);
    EXPECT_EQ(ScreenRow(1), "");
    EXPECT_EQ(out, "Can't find pcboard.dat\n");
  }
}

// Uses no fixture and therefore no interceptor: the child process of the death test really ends,
// and its exit status is checked.
TEST(LocateDeathTest, MissingPcboardDatExitStatus) {
  EXPECT_EXIT(LocatePcboardDat("Z:\\NOWHERE\\PCBOARD.DAT"), ::testing::ExitedWithCode(99), "");
}

// ------------------------------------------------------------ break handling

TEST(BreakHandlersDeathTest, CtrlCAndCtrlBreakNeverEndTheProgram) {
  // The default action of either signal would kill the child, so exit code 7 proves that all three
  // raises were absorbed, including the one after the handlers were installed again. The handlers
  // are set in the child only and leave the test process as it was.
  EXPECT_EXIT(
      {
        InstallBreakHandlers();
        std::raise(SIGINT);
        std::raise(SIGQUIT);
        ReinstallBreakHandlers();
        std::raise(SIGINT);
        platform::ExitProgram(7);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST(BreakHandlersDeathTest, RestoredBreakHandlingEndsTheProgramAgain) {
  // The reverse proof: if the handler were still in place after the restore, the child would reach
  // ExitProgram and end with code 7 instead of by the signal.
  EXPECT_EXIT(
      {
        InstallBreakHandlers();
        RestoreBreakHandlers();
        std::raise(SIGINT);
        platform::ExitProgram(7);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

// --------------------------------------------- the whole start-up, in a child

// Runs the start-up probe, which calls InitPcbEnvironment with the path in
// PCBCORE_INIT_DAT and prints what it set up.
class InitTest : public ::testing::Test {
 protected:
  // The README makes the WORK directory exist without a PCBOARD.DAT in it, so a test that wants
  // one there has to write it.
  void SetUp() override {
    WriteHostFile(drive / "PCB/PCBOARD.DAT", PcboardDat("PCBoard 14.5 other"));
    WriteHostFile(drive / "WORK/README", "");
  }
  // A process of its own gives each run fresh library state and a real exit status, and lets the
  // working directory and environment differ from those of the test.
  ProcessResult Run(const std::string& workDir, std::vector<std::string> env) {
    ProcessOptions options;
    options.workingDirectory = workDir;
    env.push_back("SYSMIG_DRIVE_C=" + drive.path());
    options.env = env;
    return platform::testing::RunProcess(SYSMIG_BINARY_DIR "/pcboard/pcb_startup_probe", {},
                                         options);
  }
  platform::testing::TempDir drive;
};

TEST_F(InitTest, PcboardDatInTheWorkingDirectoryWins) {
  // The lower-case host name is found as well, and is reported under its DOS name PCBOARD.DAT.
  WriteHostFile(drive / "WORK/pcboard.dat", "15.0 here\r\n");
  ProcessResult result =
      Run(drive / "WORK", {"PCBCORE_INIT_DAT=C:\\PCB\\PCBOARD.DAT", "PCBDRIVE=C:", "PCBDIR=\\PCB"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // The node directory stays empty although PCBDRIVE and PCBDIR are set, because the file came
  // from the current directory.
  EXPECT_NE(result.out.find("version=[15.0 here] dat=[PCBOARD.DAT] node=[]"), std::string::npos)
      << result.out;
  // A file of one line: the port fields stay empty.
  EXPECT_NE(result.out.find("comspec=[COMMAND.COM] port=[] irq=0 base=0 baud=0 nmt=0 break=0"),
            std::string::npos)
      << result.out;
}

TEST_F(InitTest, PcboardDatFromTheGivenPathWithPortSwitches) {
  // 80 characters against the 66 bytes of comspecPath: 65 of them and the terminator fit.
  std::string comspec(80, 'S');
  ProcessResult result =
      Run(drive / "WORK", {"PCBCORE_INIT_DAT=C:\\PCB\\PCBOARD.DAT", "PCBDRIVE=C:", "PCBDIR=\\PCB",
                           "PCB=/NMT /COM2: /BAUD:19200", "COMSPEC=" + comspec});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(
      result.out.find("version=[PCBoard 14.5 other] dat=[C:\\PCB\\PCBOARD.DAT] node=[C:\\PCB\\]"),
      std::string::npos)
      << result.out;
  // The file says COM4:, IRQ 5, base 2E8 and 2400 baud. Seeing the values of the switches instead
  // shows that they are applied after the file is loaded.
  EXPECT_NE(result.out.find("comspec=[" + comspec.substr(0, 65) +
                            "] port=[COM2:] irq=3 base=2F8 baud=19200 nmt=1"),
            std::string::npos)
      << result.out;
}

TEST_F(InitTest, PortLinesOfPcboardDatWithoutSwitches) {
  ProcessResult result = Run(drive / "WORK", {"PCBCORE_INIT_DAT=C:\\PCB\\PCBOARD.DAT"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("node=[]"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("port=[COM4:] irq=5 base=2E8 baud=2400 nmt=0"), std::string::npos)
      << result.out;
}

TEST_F(InitTest, NoPcboardDatAnywhere) {
  // PCBDAT in the environment is not consulted: the path is the caller's.
  ProcessResult result =
      Run(drive / "WORK", {"PCBCORE_INIT_DAT=C:\\PCB\\MISSING.DAT", "PCBDAT=C:\\PCB\\PCBOARD.DAT",
                           "PCBDRIVE=C:", "PCBDIR=\\PCB"});
  EXPECT_EQ(result.status, 99);
  EXPECT_NE(result.out.find("Can't find pcboard.dat\n"), std::string::npos) << result.out;
  // That line belongs to the wrong-version message, so its absence tells the two endings with code
  // 99 apart.
  EXPECT_EQ(result.out.find("Exiting to DOS!"), std::string::npos) << result.out;
}

TEST_F(InitTest, WrongVersionIsFatal) {
  WriteHostFile(drive / "WORK/PCBOARD.DAT", "PCBoard 12.0\r\n");
  // No path is passed, but the file in the working directory is found first, so the run fails on
  // the version and not on the search.
  ProcessResult result = Run(drive / "WORK", {});
  EXPECT_EQ(result.status, 99);
  EXPECT_NE(result.out.find("Wrong version of PCBOARD.DAT file\nExiting to DOS!\n"),
            std::string::npos)
      << result.out;
}

}  // namespace
