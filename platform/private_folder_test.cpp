// Tests of the private folder: how it is made, what it reads and what its
// removal takes with it.
#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/test_support.h"

namespace platform {
namespace {

using testing::ReadHostFile;
using testing::TempDir;
using testing::WriteHostFile;

TEST(PrivateFolderTest, MadeUnpredictableAndPrivate) {
  TempDir parent;
  PrivateFolder first;
  PrivateFolder second;
  ASSERT_EQ(MakePrivateFolder(parent.path().c_str(), &first), 0);
  ASSERT_EQ(MakeHostPrivateFolder(parent.path(), &second), 0);  // by its host path
  EXPECT_NE(first.hostPath, second.hostPath);
  EXPECT_EQ(first.hostPath.rfind(parent.path() + "/sysmig-", 0), 0u);
  struct stat info;
  ASSERT_EQ(lstat(first.hostPath.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  RemovePrivateFolder(&first);
  RemovePrivateFolder(&second);
  EXPECT_TRUE(std::filesystem::is_empty(parent.path()));
  RemovePrivateFolder(&first);  // a second removal does nothing

  // A parent that is a file, or missing: no folder.
  WriteHostFile(parent / "FILE", "x");
  EXPECT_EQ(MakePrivateFolder((parent / "FILE").c_str(), &first), -1);
  EXPECT_EQ(MakePrivateFolder((parent / "MISSING").c_str(), &first), -1);
  EXPECT_EQ(MakeHostPrivateFolder(parent / "MISSING", &first), -1);
  EXPECT_EQ(first.handle, -1);
}

// Reads take plain files only, in any case; links and FIFOs are never
// opened. Emptying and removal delete links without following them.
TEST(PrivateFolderTest, ReadsPlainFilesAndRemovesLinksUnfollowed) {
  TempDir parent;
  TempDir outside;
  WriteHostFile(outside / "secret", "secret");
  PrivateFolder folder;
  ASSERT_EQ(MakePrivateFolder(parent.path().c_str(), &folder), 0);
  WriteHostFile(folder.hostPath + "/file_id.diz", "lower case");
  std::filesystem::create_symlink(outside / "secret", folder.hostPath + "/LINK");
  std::filesystem::create_directory_symlink(outside.path(), folder.hostPath + "/DIRLINK");
  ASSERT_EQ(mkfifo((folder.hostPath + "/FIFO").c_str(), 0600), 0);
  WriteHostFile(folder.hostPath + "/deep/er/FILE", "x");
  chmod((folder.hostPath + "/deep/er").c_str(), 0);  // no way in at first

  char buffer[8];
  EXPECT_EQ(ReadPrivateFile(folder, "FILE_ID.DIZ", buffer, sizeof buffer), 8);
  EXPECT_EQ(std::string(buffer, 8), "lower ca");
  EXPECT_EQ(ReadPrivateFile(folder, "LINK", buffer, sizeof buffer), -1);
  EXPECT_EQ(ReadPrivateFile(folder, "FIFO", buffer, sizeof buffer), -1);
  EXPECT_EQ(ReadPrivateFile(folder, "MISSING", buffer, sizeof buffer), -1);

  EmptyPrivateFolder(folder);
  EXPECT_TRUE(std::filesystem::is_empty(folder.hostPath));
  WriteHostFile(folder.hostPath + "/LEFT", "x");
  RemovePrivateFolder(&folder);
  EXPECT_TRUE(std::filesystem::is_empty(parent.path()));
  EXPECT_EQ(ReadHostFile(outside / "secret"), "secret");
}

}  // namespace
}  // namespace platform
