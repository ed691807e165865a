// Tests of the DOS path joining.
#include "settings/helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MakeFilePathTest, JoinsDirectoryAndName) {
  struct {
    const char* dir;
    const char* name;
    const char* out;
  } cases[] = {
      {"C:\\VBBS", "DATABASE.CFG", "C:\\VBBS\\DATABASE.CFG"},
      {"C:\\VBBS\\", "DATABASE.CFG", "C:\\VBBS\\DATABASE.CFG"},
      {"", "DATABASE.CFG", "\\DATABASE.CFG"},
      {"C:\\MY DIR", "X.DAT", "C:\\MY\\X.DAT"},
      {"C:\\", "X.DAT", "C:\\X.DAT"},
      {"C:", "X.DAT", "C:\\X.DAT"},
      {"D:/VBBS/", "X.DAT", "D:/VBBS/\\X.DAT"},  // only a backslash counts as the end
      {"C:\\FILES", "FILE.ZIP EXTRA", "C:\\FILES\\FILE.ZIP"},
      {" C:\\LEADING", "X", "\\X"},  // the directory ends at its first blank
  };
  for (const auto& c : cases) {
    // Building a std::string from dir needs a non-null pointer, so a row with a null dir cannot go
    // in this table.
    SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
    char out[80];
    // With no NUL in the buffer beforehand, a join that forgot its terminator would run on into
    // the x's and fail the string comparison.
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(MakeFilePath(c.dir, c.name, out), 0);
    EXPECT_STREQ(out, c.out);
    // The terminator is not counted: "C:\MY DIR" with "X.DAT" gives 5 + 1 + 5 = 11, so a buffer
    // needs 12 bytes.
    EXPECT_EQ(MakeFilePathLength(c.dir, c.name), static_cast<int>(std::strlen(c.out)));
  }
}

TEST(MakeFilePathTest, RefusesBadNamesAndMissingOutput) {
  char out[16] = "untouched";
  EXPECT_EQ(MakeFilePath("C:\\VBBS", " FILE", out), -1);
  EXPECT_EQ(MakeFilePath("C:\\VBBS", "", out), -1);
  // Both refusals return before the first write to out.
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(MakeFilePath("C:\\VBBS", "FILE", nullptr), -2);
  EXPECT_EQ(MakeFilePath("C:\\VBBS", " FILE", nullptr), -1);  // the name is checked first
  EXPECT_EQ(MakeFilePathLength("C:\\VBBS", " FILE"), -1);
  EXPECT_EQ(MakeFilePathLength("C:\\VBBS", ""), -1);
}

}  // namespace
