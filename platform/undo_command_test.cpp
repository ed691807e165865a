#include "platform/undo_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/test_support.h"

namespace platform {
namespace {

using testing::TempDir;
using testing::WriteHostFile;

// A file moved aside by the journal is made anew under the name it had: the
// last component takes the host's spelling of an existing file.
TEST(SameCaseDosPathTest, TheLastComponentTakesTheHostSpelling) {
  TempDir dir;
  WriteHostFile(dir / "gen/dir1", "");
  WriteHostFile(dir / "gen/USERS", "");
  setenv("SYSMIG_DRIVE_Q", dir.path().c_str(), 1);
  struct Case {
    const char* dosPath;
    const char* expected;
  } const cases[] = {
      {"Q:\\GEN\\DIR1", "Q:\\GEN\\dir1"},      // another case on the host
      {"Q:\\gen\\USERS", "Q:\\gen\\USERS"},    // spelled as it is
      {"Q:\\GEN\\NEW", "Q:\\GEN\\NEW"},        // not there: as given
      {"Q:/GEN/Dir1", "Q:/GEN/dir1"},          // either separator
      {"X:\\UNMAPPED\\A", "X:\\UNMAPPED\\A"},  // no such drive
  };
  for (const Case& c : cases) EXPECT_EQ(SameCaseDosPath(c.dosPath), c.expected) << c.dosPath;
  unsetenv("SYSMIG_DRIVE_Q");
}

}  // namespace
}  // namespace platform
