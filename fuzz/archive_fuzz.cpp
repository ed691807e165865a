// The built-in FILE_ID.DIZ readers over archive bytes: the input is written
// to a file and read by the reader of every row of the format table (ZIP,
// ARJ, LHA, ARC), through the same file calls a run uses, and as a ZIP by
// libarchive alone. Whatever the bytes, a reader must stay inside the
// 2048-byte buffer and give one of its three outcomes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "areaxfer/archive_formats.h"
#include "areaxfer/archive_reader.h"
#include "areaxfer/file_source.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_file.h"
#include "platform/test_support.h"

using namespace areaxfer;  // the harness drives the program library directly

namespace {

using fuzzsupport::Check;

constexpr std::size_t kBufferSize = 2048;

platform::testing::TempDir* work = nullptr;

void ReadAs(const std::string& path, BuiltInReader read) {
  const int handle = platform::FileOpenRegular(path.c_str());
  Check(handle > 0, "the archive file opens");
  // Exactly the buffer's size on the heap: a byte beyond is an ASan report.
  std::unique_ptr<char[]> buffer(new char[kBufferSize]);
  FileSource source(handle);
  const MemberRead result = read(source, {buffer.get(), kBufferSize});
  platform::FileClose(handle);
  Check(result.length <= kBufferSize, "no more than the buffer is read");
  Check(result.outcome == ReadOutcome::kMember || result.length == 0,
        "a length only with a member");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (work == nullptr) work = new platform::testing::TempDir;
  const std::string path = *work / "INPUT.ZIP";
  platform::testing::WriteHostFile(path, std::string(reinterpret_cast<const char*>(data), size));
  ReadAs(path, ReadZipDiz);
  ReadAs(path, ReadLzhDiz);
  const ArchiveFormatRow* last = nullptr;
  for (const ArchiveFormatRow& row : ArchiveFormats()) {
    if (last == nullptr || row.read != last->read) ReadAs(path, row.read);
    last = &row;
  }
  return 0;
}
