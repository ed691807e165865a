// The conference record reader over arbitrary conference data and additional
// files and arbitrary conference numbers, each record compared with the bytes
// it must come from.
//
// Input: control bytes, separator, the conference data file (.@@@),
// separator, the additional file (.ADD).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pcboard/buffered_file.h"
#include "pcboard/conference.h"
#include "pcboard/pcb_config.h"
#include "pcboard/pcb_state.h"

namespace {

using fuzzsupport::Check;

// Made once in LLVMFuzzerInitialize and kept for the whole run, so files written for one input are
// still there when the next one starts.
fuzzsupport::ScratchDrive* drive = nullptr;

bool AllZero(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InterceptProgramEnd();
  drive = new fuzzsupport::ScratchDrive('Q');
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // SplitInput returns three parts even for a short input, the missing ones empty, so the indexing
  // below is in range.
  const std::vector<std::string> parts = fuzzsupport::SplitInput(data, size, 3);
  FuzzedDataProvider control(reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
  const bool version15 = control.ConsumeBool();
  const bool withAdd = control.ConsumeBool();
  const int16_t highest = control.ConsumeIntegral<int16_t>();
  // Buffer memory for both files: 64 to 2048 bytes each.
  static const std::size_t kMemory[] = {0, 192, 384, 3072};
  PcbState().fileBufferMemory = kMemory[control.ConsumeIntegralInRange<int>(0, 3)];
  const std::string& main = parts[1];
  const std::string& add = parts[2];

  // Emptying the folder removes a CNAMES.ADD left by an earlier input; without this, an input with
  // withAdd off could still find one.
  drive->Empty("PCB");
  platform::testing::WriteHostFile(drive->Host("PCB/CNAMES.@@@"), main);
  if (withAdd) platform::testing::WriteHostFile(drive->Host("PCB/CNAMES.ADD"), add);

  std::memset(&PcbState().config, 0, sizeof PcbState().config);
  std::strcpy(PcbState().config.Version, version15 ? "15.0" : "14.5");
  std::strcpy(PcbState().config.ConferenceDataFile, "Q:\\PCB\\CNAMES");
  PcbState().config.HighestConference = highest;

  const int status = fuzzsupport::RunToEnd([&] {
    Check(OpenConferenceFiles() == 0, "conference data file opens");
    Check(PcbState().addFileOpen == (version15 && withAdd), "additional file open for 15.0 only");
    // The expected stride between main records: the file's first two bytes, low byte first, but
    // kConferenceMainSize when they are missing or give less. Bytes 0x00 0x04 give 0 + 4 * 256 =
    // 1024.
    uint64_t recordLength = kConferenceMainSize;
    if (main.size() >= 2) {
      const uint64_t header = static_cast<uint8_t>(main[0]) | static_cast<uint8_t>(main[1]) << 8;
      if (header >= kConferenceMainSize) recordLength = header;
    }
    std::vector<uint16_t> numbers;
    while (control.remaining_bytes() > 0 && numbers.size() < 16) {
      // Half the choices stay within 0 to 40, where even a small data file may hold the record;
      // the others range over all 16-bit numbers.
      numbers.push_back(control.ConsumeBool() ? control.ConsumeIntegralInRange<uint16_t>(0, 40)
                                              : control.ConsumeIntegral<uint16_t>());
    }
    for (uint16_t n : numbers) {
      ConferenceRecord record;
      // The nonzero fill exposes bytes the reader leaves untouched, which the zero checks below
      // would otherwise miss.
      std::memset(&record, 0x55, sizeof record);
      const int result = ReadConferenceRecord(n, record);
      // The cast makes a negative highest a large limit: -1 becomes 65535, so no number is beyond
      // it. This test comes first because the result must be 1 even if the file has bytes at that
      // offset.
      if (n > static_cast<uint16_t>(highest)) {
        Check(result == 1 && AllZero(&record, sizeof record), "beyond the highest: nothing");
        continue;
      }
      // Records start after the two length bytes: with a length of 1024, record 3 starts at 2 + 3
      // * 1024 = 3074. Only its first kConferenceMainSize bytes must be present, not the whole
      // stride.
      const uint64_t offset = 2 + n * recordLength;
      const bool mainThere = offset + kConferenceMainSize <= main.size();
      // The additional file has no leading length, so record 0 starts at offset 0 and the stride
      // is fixed.
      const uint64_t addOffset = uint64_t{n} * kConferenceAdditionalStride;
      const bool addThere =
          !PcbState().addFileOpen || addOffset + kConferenceAdditionalSize <= add.size();
      if (!mainThere || !addThere) {
        Check(result == -1, "a record not there in full is -1");
        continue;
      }
      Check(result == 0, "a record there in full is read");
      Check(std::memcmp(&record, main.data() + offset, kConferenceMainSize) == 0,
            "main record from its offset");
      if (PcbState().addFileOpen) {
        Check(std::memcmp(record.AdditionalData, add.data() + addOffset,
                          kConferenceAdditionalSize) == 0,
              "additional record from its offset");
      } else {
        Check(AllZero(record.AdditionalData, sizeof record.AdditionalData),
              "no additional file: zero");
      }
    }
  });
  // Outside the RunToEnd body, so the files are closed even when a program end was thrown midway.
  CloseConferenceFiles();
  // RunToEnd gives -1 for a normal return; a caught exit status is masked to 0 to 255 and so is
  // never negative.
  Check(status < 0, "the reader never ends the program");
  for (int i = 0; i < kHandleCount; ++i)
    Check(PcbState().fileBuffers[i] == nullptr, "file buffer released");
  return 0;
}
