// No input can hang a run: a FIFO in the place of any file areaxfer reads
// is refused at once, as that file is when it cannot be opened, and the run
// ends within seconds the way each layer reports such a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "areaxfer/board_fixture.h"

namespace areaxfer {

namespace {

using boardfixture::ProcessOptions;
using boardfixture::ProcessResult;
using boardfixture::RunProcess;
using boardfixture::WriteHostFile;

class FifoInput : public boardfixture::Board {
 protected:
  // Puts a FIFO in the place of the file at hostPath; returns its bytes.
  static std::string MakeFifo(const std::string& hostPath) {
    const std::string bytes = boardfixture::ReadHostFile(hostPath);
    std::remove(hostPath.c_str());
    EXPECT_EQ(mkfifo(hostPath.c_str(), 0600), 0) << hostPath;
    return bytes;
  }
};

TEST_F(FifoInput, EachInputAsAFifoEndsTheRunAtOnceAsAnUnreadableFile) {
  // MORE's file has a long description, so that its .BIN is read too.
  vbbsfixture::WriteDatabase(vbbs_, "MORE",
                             {{.fileName = "D.TXT",
                               .description = "text",
                               .uploadDate = vbbsfixture::UploadDate("JAN", 5, 95),
                               .longDescription = "told at length"}});
  WriteHostFile(work_ / "SYSMIG.INI", "[AREAXFER]\r\n");
  struct Case {
    std::string file;  // host path
    int status;
    const char* message;  // on the standard output, or the error output
  } const cases[] = {
      {work_ / "SYSMIG.INI", 0, "no SYSMIG.INI found"},
      {vbbs_.MainFile("SYSPATHS.CFG"), 157, "Opening File:  V:\\VBBS\\SYSPATHS.CFG"},
      {vbbs_.MainFile("DATABASE.CFG"), 157, "Opening File:  V:\\VBBS\\DATABASE.CFG"},
      {vbbs_.MainFile("DBGROUP.CFG"), 157, "GetDBType: Opening File:  V:\\VBBS\\DBGROUP.CFG"},
      {vbbs_.DatabaseFile("FILES.DAT"), 157, "V:\\VBBS\\DB\\FILES.DAT"},
      {vbbs_.DatabaseFile("MORE.BIN"), 155, "V:\\VBBS\\DB\\MORE.BIN"},
      {Pcb("PCBOARD.DAT"), 99, "PCBOARD.DAT"},
      // Conference files that cannot be read end the run with 5, the
      // conference named.
      {Pcb("CNAMES.@@@"), 5, "Unable to get PCBoard configuration info"},
      {Pcb("CNAMES.ADD"), 0, "VBBS To PCBoard file database conversion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = MakeFifo(c.file);
    ProcessOptions options = Options();
    options.timeoutSeconds = 10;
    const ProcessResult result = RunProcess(vbbsfixture::kAreaxfer, Switches(), options);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_NE((result.out + result.err).find(c.message), std::string::npos)
        << result.out << result.err;
    std::remove(c.file.c_str());
    WriteHostFile(c.file, bytes);
    WriteHostFile(Pcb("DIR.LST"), boardfixture::OldRecord());
    WriteHostFile(Pcb("DLPATH.LST"), boardfixture::kOldLine);
  }
}

}  // namespace

}  // namespace areaxfer
